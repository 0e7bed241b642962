// OmbView ("View"): the 2D map view. It owns the visible area, the
// coordinate system the map is drawn in, the drawable it draws into and the
// layers, and runs the update cycle: on the thread that calls update it
// asks every layer, bottom first, for its presentation of the area and
// draws it, then draws the selected features again on top.
//
// A view draws in WGS 84 web Mercator unless given another system.
//
// A view never draws on its own initiative. Background work announces
// itself through dataReadyEvent; the application then calls update.
//
// Thread safety: any thread may set the area (center, width, scale,
// rotation, area, area mode, Crs) while another updates; the area lock
// guards it. Updates are serialized by a lock that is tried without
// waiting: an update asked for while another runs returns at once without
// drawing. Selection changes may come from any thread. Everything else
// (layers, drawable, events) belongs to the application's updating thread.
#pragma once

#include <oecore/attr/attributeset.h>
#include <oecore/core/event.h>
#include <oecore/core/performancecounter.h>
#include <oecore/core/refvec.h>
#include <oecore/core/resourceobject.h>
#include <oecore/core/vec.h>
#include <oecore/draw/drawable.h>
#include <oecore/geometry/id.h>
#include <oecore/linalg/rect.h>
#include <oecore/linalg/transform2.h>
#include <oecore/sg/presobject.h>
#include <oecore/view/layer.h>
#include <oecore/view/progressiveupdatehandler.h>
#include <oecore/view/sunposition.h>
#include <oecore/view/tool.h>
#include <oecore/view/updateregion.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class OmbFeature;

enum class OmbViewAreaMode : int { AdjustToDrawable = 0, Exact = 1 };
OMB_DESCRIBE_ENUM(OmbViewAreaMode, "ViewAreaMode", {{"AdjustToDrawable", 0}, {"Exact", 1}})
enum class OmbViewStartPosition : int { Manual = 0, CenterOfData = 1, ExtentOfData = 2 };
OMB_DESCRIBE_ENUM(OmbViewStartPosition, "ViewStartPosition", {{"Manual", 0}, {"CenterOfData", 1}, {"ExtentOfData", 2}})
enum class OmbRenderingHint : int { None = 0, MovingMap = 1 };
OMB_DESCRIBE_ENUM(OmbRenderingHint, "RenderingHint", {{"None", 0}, {"MovingMap", 1}})
enum class OmbSelectMode : int { Replace = 0, Add = 1 };
OMB_DESCRIBE_ENUM(OmbSelectMode, "SelectMode", {{"Replace", 0}, {"Add", 1}})

// What a view is built from; fields left empty take their defaults.
struct OmbViewParams {
    OmbString name;
    // The area wins over center and size; of the sizes, scale wins over
    // nominal scale, which wins over width.
    std::optional<OmbRect> area;
    OmbPoint center{0, 0};
    double scale = 0;
    double nominalScale = 0;
    double width = 1;
    double rotation = 0;
    OmbViewAreaMode areaMode = OmbViewAreaMode::AdjustToDrawable;
    OmbViewStartPosition startPosition = OmbViewStartPosition::Manual;
    OmbRenderingHint renderingHint = OmbRenderingHint::None;
    bool updateEnabled = true;
    bool partialUpdateEnabled = true;
    OmbRef<OmbCrs> crs;
    std::vector<OmbRef<OmbLayer>> layers;
    OmbRef<OmbSunPosition> sunPosition;
    OmbRef<OmbAttributeSet> userProperties;
    OmbRef<OmbAttributeSet> updateAttributes;
};

class OmbView : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using Layers = OmbRefVec<OmbLayer, 0, OmbRefVecNotifierDummy, OmbRefVecSharing<OmbLayer>>;

    // The visible area: an unrotated rectangle in view Crs units, turned by
    // rotation degrees about its centre, fitted to a drawable's size.
    class GeoArea {
    public:
        explicit GeoArea(const OmbView& owner) : owner_(&owner) {}
        GeoArea(const GeoArea& other, const OmbView& owner);

        const OmbRect& rect() const noexcept { return rect_; }
        // Centre and size; the height follows the drawable's aspect in
        // AdjustToDrawable mode. Values that are not finite are ignored, here
        // and by every setter below.
        void rect(const OmbPoint& center, double width, double height);
        // The whole rectangle stays visible; rectangles of negative size are
        // ignored.
        void rect(const OmbRect& r);
        const OmbRect& bounds() const noexcept { return bounds_; }
        OmbPoint center() const { return rect_.center(); }
        void center(const OmbPoint& c) { rect(c, rect_.width(), rect_.height()); }
        double width() const noexcept { return rect_.width(); }
        void width(double w);
        double rotation() const noexcept { return rotation_; }
        void rotation(double degrees);
        OmbViewAreaMode areaMode() const noexcept { return areaMode_; }
        void areaMode(OmbViewAreaMode mode) { areaMode_ = mode; }
        int drawableWidth() const noexcept { return drawableWidth_; }
        int drawableHeight() const noexcept { return drawableHeight_; }
        // Re-applies the area about its centre when the size changed.
        void drawableDim(int width, int height);
        // World to pixel, y down.
        const OmbTransform2& viewTransform() const noexcept { return transform_; }

        // The scale denominator (1:50 000 gives 50000) from the ground size
        // at the centre, or from the system's nominal metres per unit; 0
        // without a drawable size.
        double scale() const;
        double nominalScale() const;
        // Sets the width that gives the scale; values not above 0 are
        // ignored. A degenerate area is first reset to 100 x 100 units.
        void scale(double s);
        void nominalScale(double s);

        // A pixel rectangle in Crs units, within the bounds.
        OmbRect subrect(int x, int y, int width, int height) const;

        // Set whenever the rectangle changes; exchanged for false.
        bool takeChanged() noexcept { return changed_.exchange(false); }

    private:
        void setScale(double s, bool nominal);
        void recompute();
        double aspect(double width, double height) const;

        const OmbView* owner_;
        OmbRect rect_{0, 0, 1, 1};
        double rotation_ = 0;
        OmbRect bounds_{0, 0, 1, 1};
        int drawableWidth_ = 0;
        int drawableHeight_ = 0;
        OmbViewAreaMode areaMode_ = OmbViewAreaMode::AdjustToDrawable;
        OmbTransform2 transform_;
        std::atomic<bool> changed_{false};
    };

    OmbView();
    OmbView(const OmbViewParams& params, const OmbRef<OmbDrawable>& drawable, bool is3d = false);
    OmbView(const OmbRef<OmbDrawable>& drawable, bool is3d = false);
    // A view of the same area with copies of the layers (their operators
    // copied, data sets and visualizers shared) and the same drawable.
    OmbView(const OmbView& other);
    ~OmbView() override;
    OmbView* clone() const override { return new OmbView(*this); }

    // --- coordinate system and drawable ---------------------------------
    const OmbRef<OmbCrs>& crs() const;
    // Moves the view into another system keeping the centre and the ground
    // size of the area; returns the ratio of old to new metres per unit,
    // negative when a centre had to be replaced by the projected origin,
    // 1 for the same system. OmbXArgument for null.
    virtual double crs(const OmbRef<OmbCrs>& crs);
    // The system the map is drawn in: the view's, or one laid out about the
    // area when the area crosses the border of a world that wraps around.
    OmbRef<OmbCrs> recenteredCrs() const;
    const OmbRef<OmbDrawable>& drawable() const noexcept { return drawable_; }
    virtual void drawable(const OmbRef<OmbDrawable>& drawable);
    const OmbRef<Layers>& layers() const noexcept { return layers_; }
    // Takes the layers over; OmbXSharingViolation ("Layer") when one
    // belongs elsewhere.
    void layers(const OmbRef<Layers>& layers);

    // --- area (all under the area lock) ---------------------------------
    virtual void area(const OmbRect& rect);
    virtual OmbRect area() const;
    OmbPoint center() const;
    void center(const OmbPoint& c);
    double width() const;
    void width(double w);
    double scale() const;
    void scale(double s);
    double nominalScale() const;
    void nominalScale(double s);
    double rotation() const;
    void rotation(double degrees);
    OmbViewAreaMode areaMode() const;
    void areaMode(OmbViewAreaMode mode);
    const OmbRef<OmbSunPosition>& sunPosition() const noexcept { return sunPosition_; }
    void sunPosition(const OmbRef<OmbSunPosition>& sun);
    // A copy of the area as the next update sees it.
    virtual GeoArea getUpdateArea() const;
    OmbTransform2 getViewTransform() const;

    // --- updates ---------------------------------------------------------
    // Draws the whole view. Without force, a drawable with an invalidate
    // function is only invalidated; an external drawable raises
    // externalUpdateNeededEvent.
    virtual void update(bool force = false);
    // Redraws a pixel rectangle (the whole view where partial drawing is
    // not possible).
    virtual void update(const OmbRect& pixels, bool force);
    // The pixel rectangle by its corners.
    void update(int x1, int y1, int x2, int y2, bool force);
    // Redraws where the region's features changed: each data set's dirty
    // rectangles in the drawing system, grown by the margins of the layers
    // that draw it, as a few pixel rectangles (rectangles that touch are
    // drawn as one). Data sets that no longer exist, or that no layer
    // draws, are passed over.
    virtual void update(const OmbRef<OmbUpdateRegion>& region, bool force);
    // For external drawables: draws now. OmbXExternalDrawableRequired for
    // any other drawable.
    virtual void externalUpdate(bool force = true);
    // Shows the last frame again when the drawable can, else updates.
    virtual void refresh();
    bool updateEnabled() const noexcept { return updateEnabled_; }
    void updateEnabled(bool on) { updateEnabled_ = on; }
    bool partialUpdateEnabled() const noexcept { return partialUpdateEnabled_; }
    void partialUpdateEnabled(bool on);
    OmbRenderingHint renderingHint() const noexcept { return renderingHint_; }
    void renderingHint(OmbRenderingHint hint) { renderingHint_ = hint; }
    OmbViewStartPosition startPosition() const noexcept { return startPosition_; }
    void startPosition(OmbViewStartPosition position) { startPosition_ = position; }
    // Applies a start position now: the data's centre or extent.
    virtual void initializeViewPosition(OmbViewStartPosition position);
    // Raises areaChangedEvent when the area changed since the last update.
    void sendPendingAreaChanged();

    // --- pixels and hit testing ------------------------------------------
    // The point of the ground under a pixel: in 2D the pixel in Crs units.
    virtual OmbPoint groundAt(const OmbPoint& pixel) const { return pixelToCrs(pixel); }
    // The ground's height at a point; a 2D view knows none (NaN).
    virtual double elevation(const OmbPoint& point) const;
    virtual OmbPoint pixelToCrs(const OmbPoint& pixel) const;
    virtual OmbPoint crsToPixel(const OmbPoint& point) const;
    OmbPoint pixelToCrs(int x, int y) const { return pixelToCrs(OmbPoint(x, y)); }
    OmbPoint crsToPixel(double x, double y) const { return crsToPixel(OmbPoint(x, y)); }
    // The presentation objects of selectable layers meeting a pixel
    // rectangle, topmost first.
    virtual std::vector<OmbRef<OmbPresentationObject>> whatsIn(const OmbRect& pixels);
    std::vector<OmbRef<OmbPresentationObject>> whatsIn(int x1, int y1, int x2, int y2);
    // Those within tolerance pixels of a pixel.
    std::vector<OmbRef<OmbPresentationObject>> whatsAt(const OmbPoint& pixel, int tolerance);
    std::vector<OmbRef<OmbPresentationObject>> whatsAt(int x, int y, int tolerance);

    // --- data -------------------------------------------------------------
    // The bounds of every data set the layers reach, in the view's system.
    OmbRect getBoundsOfDataSets() const;
    static OmbRect getBoundsOfDataSets(const OmbRef<OmbCrs>& crs, const OmbRef<OmbLayer>& layer);
    // An area that shows the features whole, at the drawable's aspect.
    OmbRect areaForFeature(const OmbFeature& feature) const;
    OmbRect areaForFeatures(const std::vector<OmbRef<OmbFeature>>& features) const;
    // Drops the layers' caches (deep) at the next update.
    void flushCache();

    // --- selection --------------------------------------------------------
    void select(OmbId id, OmbSelectMode mode);
    void select(const std::vector<OmbId>& ids, OmbSelectMode mode);
    void deselect(OmbId id);
    void deselect(const std::vector<OmbId>& ids);
    void deselectAll();
    std::vector<OmbId> getSelectedIds() const;

    // --- the rest ---------------------------------------------------------
    bool is3d() const noexcept { return is3d_; }
    std::uint64_t iid() const noexcept { return iid_; }
    std::uint64_t viewId() const noexcept { return iid_; }
    const OmbPerformanceCounter& performanceCounter() const noexcept { return counter_; }
    OmbProgressiveUpdateHandler& progressiveUpdateHandler() { return *progress_; }
    const OmbRef<OmbAttributeSet>& userProperties() const noexcept { return userProperties_; }
    void userProperties(const OmbRef<OmbAttributeSet>& properties);
    // Given to every update's layers; never null.
    const OmbRef<OmbAttributeSet>& updateAttributes() const noexcept { return updateAttributes_; }
    void updateAttributes(const OmbRef<OmbAttributeSet>& attributes);
    // The interaction tool told of area changes and asked to draw after
    // each update; held weakly.
    void tool(const OmbRef<OmbTool>& tool) { tool_ = OmbWRef<OmbTool>(tool); }
    OmbRef<OmbTool> tool() const { return tool_.strong(); }
    // Called by the progressive update handler from a background thread.
    void sendDataReady();

    // Builds the view from parameters (the constructors and the reader).
    void construct(const OmbViewParams& params, const OmbRef<OmbDrawable>& drawable, bool is3d);
    // What the reader collected from a View element; construct() applies
    // it once the element is read.
    OmbViewParams& readParams() { return readParams_; }

    static OmbEventHandler<OmbView, OmbNoEventArgs> updatingEvent;
    static OmbEventHandler<OmbView, OmbNoEventArgs> updatedEvent;
    static OmbEventHandler<OmbView, OmbNoEventArgs> customDrawBackgroundEvent;
    static OmbEventHandler<OmbView, OmbNoEventArgs> customDrawEvent;
    static OmbEventHandler<OmbView, OmbNoEventArgs> dataReadyEvent;
    static OmbEventHandler<OmbView, OmbBusyEventArgs> busyEvent;
    static OmbEventHandler<OmbView, OmbNoEventArgs> idleEvent;
    static OmbEventHandler<OmbView, OmbNoEventArgs> areaChangedEvent;
    static OmbEventHandler<OmbView, OmbNoEventArgs> selectionChangedEvent;
    static OmbEventHandler<OmbView, OmbNoEventArgs> externalUpdateNeededEvent;

protected:
    virtual void beforeUpdateDone() {}
    virtual void afterUpdateDone() {}
    virtual void initLayerInfo(OmbLayerInfo& info, const OmbRect& area, const OmbRect& bounds, const OmbRect* pixels,
                               bool whatsAt) const;

private:
    // One run of the update cycle: drawing (with events) or collecting
    // presentation objects, for the whole view or a pixel rectangle.
    struct Pass;
    // Draws, or with found collects what the layers present there.
    void updateInternal(const OmbRect* pixels, std::vector<OmbRef<OmbPresentationObject>>* found);
    bool prepareArea(const OmbRect* pixels);
    void beginDrawing(const OmbLayerInfo& info, const OmbRect* pixels);
    void runLayers(const Pass& pass);
    void afterUpdate(bool drawing);
    void drawForced(const OmbRect* pixels);
    // The update rectangle in Crs units, recentering the drawing system
    // when the area left the world it lays out.
    OmbRect calculateAreasToUpdate(const OmbRect* pixels, OmbRect& bounds);
    void sendAreaChanged();
    void updateRegion(std::uint64_t dataSetId, const std::vector<OmbUpdateRegion::DirtyRect>& dirty, bool force);
    // A feature's bounds in the view's system; the area that shows a
    // rectangle whole.
    OmbRect featureBounds(const OmbFeature& feature) const;
    OmbRect fittedArea(const OmbRect& rect) const;
    void changeSelection(const std::vector<OmbId>& add, const std::vector<OmbId>& remove, bool clear);
    void checkMemoryFragmentation() const;

    mutable std::recursive_mutex areaLock_;
    GeoArea area_;
    OmbRef<OmbCrs> crs_;
    OmbRef<OmbCrs> recenteredCrs_;
    OmbRef<OmbDrawable> drawable_;
    OmbRef<Layers> layers_;
    mutable std::mutex selectionLock_;
    OmbRef<OmbVec<OmbId>> selection_;
    bool updateEnabled_ = true;
    bool partialUpdateEnabled_ = true;
    OmbRenderingHint renderingHint_ = OmbRenderingHint::None;
    OmbViewStartPosition startPosition_ = OmbViewStartPosition::Manual;
    bool startPositionPending_ = false;
    double pendingScale_ = 0;
    double pendingNominalScale_ = 0;
    int cachedWidth_ = 0;
    int cachedHeight_ = 0;
    bool is3d_ = false;
    bool areaChangedNotifications_ = true;
    std::mutex updateLock_;
    std::unique_ptr<OmbProgressiveUpdateHandler> progress_;
    OmbWRef<OmbTool> tool_;
    std::uint64_t iid_;
    OmbPerformanceCounter counter_;
    OmbRef<OmbSunPosition> sunPosition_;
    OmbRef<OmbAttributeSet> userProperties_;
    OmbRef<OmbAttributeSet> updateAttributes_;
    OmbViewParams readParams_;
};

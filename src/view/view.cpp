/*
 * Keeps a map view: its layers, drawable, coordinate system, visible area with scale and rotation,
 * selection, and the events it raises. Reading from a description only stores values in
 * readParams; afterRead then applies them together through construct, which the non-copy
 * constructors also use. The area and CRS are guarded by a recursive lock and the selection by its
 * own mutex. The layer collection and the user properties are claimed on assignment and released
 * in the destructor. Changing the CRS keeps the area's center and ground size by moving the center
 * through long/lat into the new system.
 */
#include <oecore/config/classdescription.h>
#include <oecore/config/valueparsers.h>
#include <oecore/core/exception.h>
#include <oecore/geometry/feature.h>
#include <oecore/view/view.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>

OMB_DEFINE_ENGINE_CLASS(OmbView, OmbResourceObject, "View", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbView)

OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::updatingEvent;
OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::updatedEvent;
OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::customDrawBackgroundEvent;
OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::customDrawEvent;
OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::dataReadyEvent;
OmbEventHandler<OmbView, OmbBusyEventArgs> OmbView::busyEvent;
OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::idleEvent;
OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::areaChangedEvent;
OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::selectionChangedEvent;
OmbEventHandler<OmbView, OmbNoEventArgs> OmbView::externalUpdateNeededEvent;

namespace {

// "x1,y1,..." as exactly count finite numbers; OmbXIllegalArgument naming
// the property otherwise.
std::vector<double> numbers(const OmbString& text, std::size_t count, const char* property) {
    // E.g. Area "0,0,10" gives three numbers where four are needed and throws.
    std::vector<double> values;
    if (!parseNumberList(text, values) || values.size() != count)
        OMB_THROW(IllegalArgument, OmbString(property) + ": \"" + text + "\" is not " +
                                       OmbString(std::to_string(count)) + " numbers separated by commas");
    return values;
}

OmbString numbersText(std::initializer_list<double> values) { return numberListText(values); }

// Each view takes its own instance id from this counter; being atomic, it gives distinct ids to
// views made on different threads, and copies take a new one too.
std::atomic<std::uint64_t> nextViewIid{1};

// A projected point of one system into another through long/lat and the
// datum change; false where it has no finite image there.
bool moveInto(const OmbCrs& from, const OmbCrs& to, OmbPoint& p) {
    // Any OmbException along the way counts as having no image. A point outside the target
    // system's valid range is rejected before it is projected.
    try {
        from.unproject(p);
        from.changeDatumTo(*to.geodeticDatum(), p);
        if (!to.isValid(p)) return false;
        to.project(p);
    } catch (const OmbException&) {
        return false;
    }
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

OMB_DESCRIBE_CLASS(OmbView) {
    using V = OmbView;
    // Reading collects the construction parameters; construct() applies
    // them once everything is read. Saving writes the area as it is now.
    d.property<OmbString>(
        "Area",
        [](const V& v) {
            // Saving writes the area as it stands now, whichever of center, scale or width
            // produced it.
            const OmbRect r = v.area();
            return numbersText({r.xmin, r.ymin, r.xmax, r.ymax});
        },
        [](V& v, const OmbString& text) {
            const std::vector<double> n = numbers(text, 4, "Area");
            v.readParams().area = OmbRect(n[0], n[1], n[2], n[3]);
        });
    d.property<OmbViewAreaMode>(
        "AreaMode", [](const V& v) { return v.areaMode(); },
        [](V& v, OmbViewAreaMode m) { v.readParams().areaMode = m; }, OmbViewAreaMode::AdjustToDrawable);
    // Center, NominalScale, Scale and Width are only read. Their getters give fixed values, so a
    // saved view keeps its extent through Area alone.
    d.property<OmbString>(
        "Center", [](const V&) { return OmbString(); },
        [](V& v, const OmbString& text) {
            const std::vector<double> n = numbers(text, 2, "Center");
            v.readParams().center = OmbPoint(n[0], n[1]);
        });
    d.object<OmbCrs>(
        "Crs", [](const V& v) { return v.crs(); }, [](V& v, const OmbRef<OmbCrs>& c) { v.readParams().crs = c; });
    d.object<OmbDrawable>(
        "Drawable", [](const V& v) { return v.drawable(); },
        [](V& v, const OmbRef<OmbDrawable>& drawable) { v.drawable(drawable); });
    d.collection<OmbView::Layers>(
        "Layers", "LayerCollection", [](const V& v) { return v.layers(); },
        [](V& v, const OmbRef<OmbView::Layers>& layers) { v.layers(layers); });
    d.property<double>(
        "NominalScale", [](const V&) { return 0.0; }, [](V& v, double s) { v.readParams().nominalScale = s; }, 0.0);
    d.property<bool>(
        "PartialUpdateEnabled", [](const V& v) { return v.partialUpdateEnabled(); },
        [](V& v, bool on) { v.readParams().partialUpdateEnabled = on; }, true);
    d.property<OmbRenderingHint>(
        "RenderingHint", [](const V& v) { return v.renderingHint(); },
        [](V& v, OmbRenderingHint h) { v.readParams().renderingHint = h; }, OmbRenderingHint::None);
    d.property<double>(
        "Rotation", [](const V& v) { return v.rotation(); }, [](V& v, double r) { v.readParams().rotation = r; }, 0.0);
    d.property<double>(
        "Scale", [](const V&) { return 0.0; }, [](V& v, double s) { v.readParams().scale = s; }, 0.0);
    d.property<OmbViewStartPosition>(
        "StartPosition", [](const V& v) { return v.startPosition(); },
        [](V& v, OmbViewStartPosition p) { v.readParams().startPosition = p; }, OmbViewStartPosition::Manual);
    d.object<OmbSunPosition>(
        "SunPosition", [](const V& v) { return v.sunPosition(); },
        [](V& v, const OmbRef<OmbSunPosition>& s) { v.readParams().sunPosition = s; });
    d.object<OmbAttributeSet>(
        "UpdateAttributes",
        [](const V& v) { return v.updateAttributes()->size() ? v.updateAttributes() : OmbRef<OmbAttributeSet>(); },
        [](V& v, const OmbRef<OmbAttributeSet>& a) { v.readParams().updateAttributes = a; });
    d.property<bool>(
        "UpdateEnabled", [](const V& v) { return v.updateEnabled(); },
        [](V& v, bool on) { v.readParams().updateEnabled = on; }, true);
    d.object<OmbAttributeSet>(
        "UserProperties",
        [](const V& v) { return v.userProperties()->size() ? v.userProperties() : OmbRef<OmbAttributeSet>(); },
        [](V& v, const OmbRef<OmbAttributeSet>& p) { v.readParams().userProperties = p; });
    d.property<double>(
        "Width", [](const V&) { return 1.0; }, [](V& v, double w) { v.readParams().width = w; }, 1.0);
    d.afterRead([](V& v) {
        // The layers and the drawable are in place already.
        OmbViewParams params = v.readParams();
        // The name read into the object is carried over because construct sets a name only from a
        // non-empty params.name. A view read this way is always 2D.
        params.name = v.name();
        v.construct(params, v.drawable(), false);
    });
}

// Every view starts with an empty layer collection, empty property sets, its own progress handler,
// and web Mercator as both the CRS and the recentered CRS.
OmbView::OmbView() : area_(*this), iid_(nextViewIid++) {
    layers(OmbRef<Layers>(new Layers));
    userProperties({});
    updateAttributes({});
    progress_ = std::make_unique<OmbProgressiveUpdateHandler>(*this);
    crs_ = recenteredCrs_ = OmbCrs::wgs84MercatorWeb();
}

OmbView::OmbView(const OmbViewParams& params, const OmbRef<OmbDrawable>& drawable, bool is3d) : OmbView() {
    construct(params, drawable, is3d);
}

OmbView::OmbView(const OmbRef<OmbDrawable>& drawable, bool is3d) : OmbView() {
    construct(OmbViewParams(), drawable, is3d);
}

// The drawable and the sun position are shared with the original. Layers, property sets and the
// selection are cloned, and the copy gets a new instance id and progress handler.
OmbView::OmbView(const OmbView& other)
    : OmbResourceObject(other),
      area_(other.getUpdateArea(), *this),
      crs_(other.crs()),
      recenteredCrs_(other.recenteredCrs()),
      drawable_(other.drawable_),
      updateEnabled_(other.updateEnabled_),
      partialUpdateEnabled_(other.partialUpdateEnabled_),
      renderingHint_(other.renderingHint_),
      startPosition_(other.startPosition_),
      startPositionPending_(other.startPositionPending_),
      pendingScale_(other.pendingScale_),
      pendingNominalScale_(other.pendingNominalScale_),
      is3d_(other.is3d_),
      iid_(nextViewIid++),
      sunPosition_(other.sunPosition_) {
    // The Copy object stays alive while all the layers are cloned; null layers are left out.
    const OmbOperatorMap::Copy copying;
    OmbRef<Layers> copies(new Layers);
    for (const OmbRef<OmbLayer>& layer : *other.layers_)
        if (layer) copies->add(OmbRef<OmbLayer>(static_cast<OmbLayer*>(layer->clone())));
    layers(copies);
    userProperties(OmbRef<OmbAttributeSet>(other.userProperties_->clone()));
    updateAttributes(OmbRef<OmbAttributeSet>(other.updateAttributes_->clone()));
    {
        // The source's selection is read under its lock, since another thread may replace it
        // meanwhile.
        const std::lock_guard<std::mutex> guard(other.selectionLock_);
        if (other.selection_) selection_ = OmbRef<OmbVec<OmbId>>(other.selection_->clone());
    }
    progress_ = std::make_unique<OmbProgressiveUpdateHandler>(*this);
}

OmbView::~OmbView() {
    // Releases the claims taken by layers() and userProperties(); update attributes take none.
    if (layers_) layers_->releaseOwnership();
    if (userProperties_) userProperties_->releaseOwnership();
}

// An empty name, an empty layer list and null property sets keep the current values. The start
// position becomes pending again and pending scales are cleared before the area is set up.
void OmbView::construct(const OmbViewParams& params, const OmbRef<OmbDrawable>& drawable, bool is3d) {
    if (!params.name.empty()) name(params.name);
    if (!params.layers.empty()) {
        OmbRef<Layers> taken(new Layers);
        for (const OmbRef<OmbLayer>& layer : params.layers) taken->add(layer);
        layers(taken);
    }
    drawable_ = drawable;
    is3d_ = is3d;
    renderingHint_ = params.renderingHint;
    updateEnabled_ = params.updateEnabled;
    partialUpdateEnabled_ = params.partialUpdateEnabled;
    startPositionPending_ = true;
    pendingScale_ = pendingNominalScale_ = 0;
    startPosition_ = params.startPosition;
    if (params.userProperties) userProperties(params.userProperties);
    if (params.updateAttributes) updateAttributes(params.updateAttributes);
    sunPosition_ = params.sunPosition;
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    if (params.crs) crs_ = recenteredCrs_ = params.crs;
    area_.areaMode(params.areaMode);
    // The drawable's size is set before any scale, so the scales below refer to its pixels.
    if (drawable_) area_.drawableDim(drawable_->width(), drawable_->height());
    // An explicit area wins. Otherwise the center is set, then a scale, or else a nominal scale,
    // or else a width. A scale or nominal scale given here is also kept pending.
    if (params.area) {
        area_.rect(*params.area);
    } else {
        area_.center(params.center);
        if (params.scale > 0) {
            area_.scale(params.scale);
            pendingScale_ = params.scale;
        } else if (params.nominalScale > 0) {
            area_.nominalScale(params.nominalScale);
            pendingNominalScale_ = params.nominalScale;
        } else {
            area_.width(params.width);
        }
    }
    area_.rotation(params.rotation);
    // The drawable redraws fully exactly when partial updates are off.
    if (drawable_) drawable_->fullRedraw(!partialUpdateEnabled_);
}

// --- coordinate system and drawable -------------------------------------------

const OmbRef<OmbCrs>& OmbView::crs() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return crs_;
}

OmbRef<OmbCrs> OmbView::recenteredCrs() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return recenteredCrs_;
}

// Keeps the ground width and height of the area. E.g. 1000 units at 2 m per unit is 2000 m, which
// becomes 4000 units where the new system has 0.5 m per unit. The return value is the ratio of the
// old meters-per-unit length to the new one, 4 in that case. It is negative when either system had
// to fall back to its projected origin. A null CRS throws, and the same or an equal system returns
// 1 and changes nothing.
double OmbView::crs(const OmbRef<OmbCrs>& crs) {
    if (!crs) OMB_THROW(Argument, "OmbView::crs");
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    if (crs == crs_ || *crs == *crs_) return 1;
    double sign = 1;
    OmbPoint center = area_.center();
    crs_->adjustPoint(center);
    double mx0 = 0, my0 = 0;
    // Where the old system gives no meters at the center, its projected origin is used instead and
    // the sign turns negative.
    if (!crs_->metersXY(center, mx0, my0)) {
        center = crs_->projectedOrigin();
        crs_->metersXY(center, mx0, my0);
        sign = -1;
    }
    const double groundWidth = area_.rect().width() * mx0, groundHeight = area_.rect().height() * my0;
    OmbPoint moved = center;
    // A center with no finite image in the new system is replaced by that system's projected
    // origin.
    if (!moveInto(*crs_, *crs, moved)) {
        moved = crs->projectedOrigin();
        sign = -1;
    }
    crs_ = recenteredCrs_ = crs;
    double mx1 = 0, my1 = 0;
    // A failed or non-positive factor falls back to the new system's nominal meters per unit.
    if (!crs->metersXY(moved, mx1, my1) || !(mx1 > 0) || !(my1 > 0)) crs->nominalMetersXY(mx1, my1);
    area_.rect(moved, groundWidth / mx1, groundHeight / my1);
    return sign * std::sqrt(mx0 * mx0 + my0 * my0) / std::sqrt(mx1 * mx1 + my1 * my1);
}

void OmbView::drawable(const OmbRef<OmbDrawable>& drawable) {
    drawable_ = drawable;
    // A null drawable detaches the view and leaves the area's pixel size as it was.
    if (!drawable_) return;
    drawable_->fullRedraw(!partialUpdateEnabled_);
    // Scales set from now on are for this drawable's size.
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    area_.drawableDim(drawable_->width(), drawable_->height());
}

void OmbView::layers(const OmbRef<Layers>& layers) {
    // Null means a new empty collection. The new collection is claimed before the old one is
    // released, so one owned elsewhere throws and the current one stays.
    OmbRef<Layers> taken = layers ? layers : OmbRef<Layers>(new Layers);
    if (taken == layers_) return;
    if (!taken->takeOwnership()) OMB_THROW(SharingViolation, OmbString::literal("Layer"));
    if (layers_) layers_->releaseOwnership();
    layers_ = taken;
}

void OmbView::partialUpdateEnabled(bool on) {
    partialUpdateEnabled_ = on;
    if (drawable_) drawable_->fullRedraw(!on);
}

void OmbView::userProperties(const OmbRef<OmbAttributeSet>& properties) {
    OmbRef<OmbAttributeSet> taken = properties ? properties : OmbRef<OmbAttributeSet>(new OmbAttributeSet);
    if (taken == userProperties_) return;
    // The set is claimed as view-owned; a set owned elsewhere throws and the current set stays.
    if (!taken->takeOwnership(OmbAttributeSet::ViewOwner))
        OMB_THROW(SharingViolation, OmbString::literal("AttributeSet"));
    if (userProperties_) userProperties_->releaseOwnership();
    userProperties_ = taken;
}

void OmbView::updateAttributes(const OmbRef<OmbAttributeSet>& attributes) {
    // Update attributes are swapped in without any claim, and null gives an empty set.
    updateAttributes_ = attributes ? attributes : OmbRef<OmbAttributeSet>(new OmbAttributeSet);
}

void OmbView::sunPosition(const OmbRef<OmbSunPosition>& sun) {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    sunPosition_ = sun;
}

// --- area ---------------------------------------------------------------------

void OmbView::area(const OmbRect& rect) {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    area_.rect(rect);
}

OmbRect OmbView::area() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return area_.rect();
}

OmbPoint OmbView::center() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return area_.center();
}

void OmbView::center(const OmbPoint& c) {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    area_.center(c);
}

double OmbView::width() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return area_.width();
}

void OmbView::width(double w) {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    area_.width(w);
}

double OmbView::scale() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return area_.scale();
}

void OmbView::scale(double s) {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    // An explicit scale cancels any scale still pending from construction.
    pendingScale_ = pendingNominalScale_ = 0;
    area_.scale(s);
}

double OmbView::nominalScale() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return area_.nominalScale();
}

void OmbView::nominalScale(double s) {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    // An explicit nominal scale likewise cancels any pending scale.
    pendingScale_ = pendingNominalScale_ = 0;
    area_.nominalScale(s);
}

double OmbView::rotation() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return area_.rotation();
}

void OmbView::rotation(double degrees) {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    area_.rotation(degrees);
}

OmbViewAreaMode OmbView::areaMode() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return area_.areaMode();
}

void OmbView::areaMode(OmbViewAreaMode mode) {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    area_.areaMode(mode);
}

OmbView::GeoArea OmbView::getUpdateArea() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    // Returns a copy of the area state taken under the lock, tied to this view.
    return GeoArea(area_, *this);
}

OmbTransform2 OmbView::getViewTransform() const {
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    return area_.viewTransform();
}

// Views here have no terrain, so the elevation is NaN for every point.
double OmbView::elevation(const OmbPoint&) const { return std::numeric_limits<double>::quiet_NaN(); }

// Each conversion takes the transform once under the lock and works on that copy.
OmbPoint OmbView::pixelToCrs(const OmbPoint& pixel) const { return getViewTransform().inverse().apply(pixel); }

OmbPoint OmbView::crsToPixel(const OmbPoint& point) const { return getViewTransform().apply(point); }

// --- data ---------------------------------------------------------------------

OmbRect OmbView::getBoundsOfDataSets(const OmbRef<OmbCrs>& crs, const OmbRef<OmbLayer>& layer) {
    // A null layer gives an invalid rect.
    return layer ? layer->getBoundsOfDataSets(crs) : OmbRect::invalid();
}

OmbRect OmbView::getBoundsOfDataSets() const {
    const OmbRef<OmbCrs> system = crs();
    OmbRect all = OmbRect::invalid();
    // Gathers every layer's bounds in the view's current CRS; with no layers the result stays
    // invalid.
    for (const OmbRef<OmbLayer>& layer : *layers_) all.bounds(getBoundsOfDataSets(system, layer));
    return all;
}

OmbRect OmbView::areaForFeature(const OmbFeature& feature) const { return fittedArea(featureBounds(feature)); }

OmbRect OmbView::areaForFeatures(const std::vector<OmbRef<OmbFeature>>& features) const {
    OmbRect all = OmbRect::invalid();
    for (const OmbRef<OmbFeature>& feature : features)
        if (feature) all.bounds(featureBounds(*feature));
    return fittedArea(all);
}

OmbRect OmbView::featureBounds(const OmbFeature& feature) const {
    const OmbRef<OmbCrs> system = crs();
    OmbRect bounds = feature.bounds();
    // Bounds in another CRS are projected into the view's system; a failed projection gives an
    // invalid rect, which fittedArea passes through.
    if (feature.crs() && *feature.crs() != *system && !feature.crs()->projectTo(*system, bounds, bounds))
        return OmbRect::invalid();
    return bounds;
}

// Fits the rect on a copy of the update area, so the result is what setting it on the view would
// give without changing the view.
OmbRect OmbView::fittedArea(const OmbRect& rect) const {
    if (rect.isInvalid()) return rect;
    GeoArea fitted = getUpdateArea();
    fitted.rect(rect);
    return fitted.rect();
}

void OmbView::flushCache() {
    for (const OmbRef<OmbLayer>& layer : *layers_)
        if (layer) layer->flushCache(true);
}

void OmbView::initializeViewPosition(OmbViewStartPosition position) {
    // Manual does nothing, and without valid data bounds the area stays as it is. CenterOfData
    // only moves the center; any other position sets the area to the data bounds.
    if (position == OmbViewStartPosition::Manual) return;
    const OmbRect bounds = getBoundsOfDataSets();
    if (bounds.isInvalid()) return;
    const std::lock_guard<std::recursive_mutex> guard(areaLock_);
    if (position == OmbViewStartPosition::CenterOfData)
        area_.center(bounds.center());
    else
        area_.rect(bounds);
}

// --- selection ----------------------------------------------------------------

void OmbView::changeSelection(const std::vector<OmbId>& add, const std::vector<OmbId>& remove, bool clear) {
    {
        // Removal runs before addition, so an id in both lists ends up selected. Adding keeps the
        // order and skips duplicates, e.g. [1,2] with remove {2} and add {2,3} gives [1,2,3].
        const std::lock_guard<std::mutex> guard(selectionLock_);
        std::vector<OmbId> ids;
        if (!clear && selection_) ids.assign(selection_->begin(), selection_->end());
        for (const OmbId& id : remove) ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        for (const OmbId& id : add)
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        OmbRef<OmbVec<OmbId>> next(new OmbVec<OmbId>);
        for (const OmbId& id : ids) next->add(id);
        // Updates running now keep the selection they started with.
        selection_ = next;
    }
    // The event is raised after the lock is released, so handlers can call getSelectedIds without
    // blocking on the same mutex.
    selectionChangedEvent.raise(this, {});
}

void OmbView::select(OmbId id, OmbSelectMode mode) { select(std::vector<OmbId>{id}, mode); }

void OmbView::select(const std::vector<OmbId>& ids, OmbSelectMode mode) {
    // Replace clears the selection first; any other mode adds to it.
    changeSelection(ids, {}, mode == OmbSelectMode::Replace);
}

void OmbView::deselect(OmbId id) { deselect(std::vector<OmbId>{id}); }

void OmbView::deselect(const std::vector<OmbId>& ids) { changeSelection({}, ids, false); }

void OmbView::deselectAll() { changeSelection({}, {}, true); }

std::vector<OmbId> OmbView::getSelectedIds() const {
    const std::lock_guard<std::mutex> guard(selectionLock_);
    if (!selection_) return {};
    return std::vector<OmbId>(selection_->begin(), selection_->end());
}

// --- events -------------------------------------------------------------------

void OmbView::sendDataReady() { dataReadyEvent.raise(this, {}); }

void OmbView::sendAreaChanged() {
    // The flag makes an area change raised again from a handler or from the tool's onNewGeoRect
    // return at once instead of recursing.
    if (!areaChangedNotifications_) return;
    areaChangedNotifications_ = false;
    areaChangedEvent.raise(this, {});
    if (const OmbRef<OmbTool> connected = tool()) connected->onNewGeoRect(*this);
    areaChangedNotifications_ = true;
}

void OmbView::sendPendingAreaChanged() {
    bool changed = false;
    {
        const std::lock_guard<std::recursive_mutex> guard(areaLock_);
        // The changed flag is taken and reset under the lock, and the event is sent only after the
        // lock is released.
        changed = area_.takeChanged();
    }
    if (changed) sendAreaChanged();
}

// Drawables: the surfaces views draw into.
//
// OmbDrawable keeps what every surface has (size, background, colour
// transform, global alpha, the current transform from world to pixels, the
// invalidate callback, statistics) and draws through the back-end of its
// renderer (OmbDrawableBackend), which OmbDrawableHandler gets from the
// renderer's module when the drawable is initialised. Colours given to the
// drawing operations are straight RGBA; the drawable applies its colour
// transform and global alpha before the back-end sees them.
//
//   OmbBitmapDrawable    an off-screen picture the drawable owns
//   OmbExternalDrawable  pixels the application owns and shows; views raise
//                        an event instead of updating it on their own
//   OmbWindowDrawable    kept for configurations; there are no native windows
//
// Thread safety: one thread at a time per drawable; different drawables may
// draw on different threads at once.
#pragma once

#include <oecore/attr/colortransform.h>
#include <oecore/core/event.h>
#include <oecore/core/resourceobject.h>
#include <oecore/crs/crs.h>
#include <oecore/draw/drawablebackend.h>

#include <iosfwd>
#include <memory>

class OmbAttributeSet;
class OmbLineGeometry;
class OmbPolygonGeometry;
class OmbRasterGeometry;

enum class OmbRenderer : int {
    Software = 0,
    Gdi = 1,
    GdiSoftware = 2,
    OpenGL = 3,
    OpenGLSoftware = 4,
    DirectX = 5,
    DirectXSoftware = 6
};
OMB_DESCRIBE_ENUM(OmbRenderer, "Renderer",
                  {{"Software", 0},
                   {"Gdi", 1},
                   {"GdiSoftware", 2},
                   {"OpenGL", 3},
                   {"OpenGLSoftware", 4},
                   {"DirectX", 5},
                   {"DirectXSoftware", 6}})

// How copyDrawable puts another picture over this one (premultiplied
// colours): Blend draws it over; Replace takes its pixels as they are;
// Modulate multiplies this picture by it (over white, so that where it is
// transparent nothing changes: hill shading); Decal draws it over but keeps
// this picture's alpha.
enum class OmbBlendOperation : int { Blend = 0, Replace = 1, Modulate = 2, Decal = 3 };
OMB_DESCRIBE_ENUM(OmbBlendOperation, "BlendOperation", {{"Blend", 0}, {"Replace", 1}, {"Modulate", 2}, {"Decal", 3}})

// Counts of what a drawable drew since statistics were switched on.
struct OmbDrawableStatistics {
    std::uint64_t frames = 0;
    std::uint64_t lines = 0;
    std::uint64_t polygons = 0;
    std::uint64_t rasters = 0;
    std::uint64_t texts = 0;
    // Time spent drawing scene-graph leaves.
    double drawingSeconds = 0;
};

// The file formats of save and getImage.
enum class OmbImageFormat : int { Png = 0, Jpeg = 1, GeoTiff = 2 };

class OmbBitmapDrawable;
class OmbWindowDrawable;
class OmbExternalDrawable;

class OmbDrawable : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using InvalidateFunc = void (*)(void* user1, void* user2, int x, int y, int width, int height);

    ~OmbDrawable() override;

    virtual std::uint64_t id() const { return iid_; }
    virtual std::uint64_t iid() const { return iid_; }
    virtual void width(int width) = 0;
    virtual int width() const { return surface_.width; }
    virtual void height(int height) = 0;
    virtual int height() const { return surface_.height; }
    virtual bool useDblBuf() const { return false; }
    // Makes the surface follow a size changed from outside.
    virtual void adjustSize() {}

    // Gets the renderer's back-end (loading its module on first use);
    // OmbXRendererLoadError and the others of OmbDrawableHandler.
    void initialize();
    bool initialized() const noexcept { return backend_ != nullptr; }

    // A frame: begun by the view, cleared, drawn, finished (which raises
    // frameCompletedEvent).
    void beginFrame();
    void clear();
    void clearRect(int x, int y, int width, int height);
    // Later drawing (and clearing) changes only the pixels of the rectangle;
    // noClip() lifts the limit. A new surface (after a resize) has none.
    void clip(int x, int y, int width, int height);
    void noClip() { clip(0, 0, 0, 0); }
    void endFrame();

    // World geometry through transform2() onto the surface.
    void drawLine(const OmbLineGeometry& line, const OmbPen& pen);
    void drawLine(const OmbPointArray& points, bool closed, const OmbPen& pen);
    // Filled with the brush, outlined with the pen when one is given.
    void drawPolygon(const OmbPolygonGeometry& polygon, const OmbPen* pen, const OmbBrush& brush);
    void drawPolygon(const std::vector<OmbPointArray>& rings, const OmbPen* pen, const OmbBrush& brush);
    // The raster's cells (see OmbImage::fromRaster) over its placement, or
    // over rect when rect is valid.
    void drawRaster(const OmbRasterGeometry& raster, OmbRasterFilter filter, const OmbRect& rect = OmbRect::invalid(),
                    const std::vector<OmbColor>& colorTable = {});
    void drawImage(const OmbImage& image, const OmbRect& worldRect, OmbRasterFilter filter);
    // Text whose baseline starts at the world point, turned rotation
    // degrees counter-clockwise on the screen, over a halo stroked with the
    // pen when one is given.
    void drawText(const OmbString& text, const OmbFontFace& font, const OmbPen* halo, double rotation,
                  const OmbColor& color, const OmbPoint& at = OmbPoint(0, 0));
    // Text along a world line, starting offset pixels along it.
    void drawTextAlongPath(const OmbString& text, const OmbFontFace& font, const OmbPointArray& path, double offset,
                           const OmbColor& color, const OmbPen* halo = nullptr);
    // The text's ink box in pixels, its baseline start at (0, 0), y down.
    OmbRect textBounds(const OmbString& text, const OmbFontFace& font);
    // Moves the pixels of a rectangle by (dx, dy); what is uncovered keeps
    // its old pixels.
    void copyArea(int x, int y, int width, int height, int dx, int dy);
    // Puts another drawable's picture with its top left at pixel (x, y).
    void copyDrawable(const OmbDrawable& other, OmbBlendOperation operation = OmbBlendOperation::Blend, int x = 0,
                      int y = 0);
    // A copy of the picture, premultiplied.
    OmbImage getRaster() const;

    // Writes the picture (PNG or JPEG by the file's extension, or a GeoTIFF
    // placed on rect in crs when both are given) through a temporary file;
    // OmbXGenericException naming the file when it cannot.
    void save(const OmbString& fileName, const OmbRef<OmbAttributeSet>& attributes = {},
              const OmbRect& rect = OmbRect::invalid(), const OmbRef<OmbCrs>& crs = {}) const;
    void getImage(std::ostream& out, OmbImageFormat format, const OmbRef<OmbAttributeSet>& attributes = {},
                  const OmbRect& rect = OmbRect::invalid(), const OmbRef<OmbCrs>& crs = {}) const;

    virtual OmbBitmapDrawable* asBitmapDrawable() { return nullptr; }
    virtual const OmbBitmapDrawable* asBitmapDrawable() const { return nullptr; }
    virtual OmbWindowDrawable* asWindowDrawable() { return nullptr; }
    virtual const OmbWindowDrawable* asWindowDrawable() const { return nullptr; }
    virtual OmbExternalDrawable* asExternalDrawable() { return nullptr; }

    void transform2(const OmbTransform2& transform) { transform_ = transform; }
    const OmbTransform2& transform2() const noexcept { return transform_; }
    double globalAlpha() const noexcept { return globalAlpha_; }
    // Clamped to 0..1.
    void globalAlpha(double alpha);
    virtual void synchronizeState() {}
    const OmbDrawableStatistics& statistics() const noexcept { return statistics_; }
    // Switches counting on (from zero) or off.
    void statistics(bool enabled);
    bool countsStatistics() const noexcept { return countStatistics_; }
    void addDrawingTime(double seconds) {
        if (countStatistics_) statistics_.drawingSeconds += seconds;
    }

    const OmbColor& background() const noexcept { return background_; }
    void background(const OmbColor& color) { background_ = color; }
    const OmbColorTransform& colorTransform() const noexcept { return colorTransform_; }
    void colorTransform(const OmbColorTransform& transform) { colorTransform_ = transform; }
    // The colour as drawn: colour transform, then global alpha.
    OmbColor getTransformedColor(const OmbColor& color) const;
    int getTransformedAlpha(int alpha) const;

    void registerInvalidateFunc(InvalidateFunc func, void* user1, void* user2);
    bool hasInvalidateFunc() const noexcept { return invalidate_ != nullptr; }
    // Tells the application that the pixel rectangle changed.
    void invalidate(int x, int y, int width, int height) const;

    OmbRenderer renderer() const noexcept { return renderer_; }
    // Before initialisation only.
    void renderer(OmbRenderer renderer);
    bool swap() const noexcept { return swap_; }
    void swap(bool swap) { swap_ = swap; }
    bool rendering() const noexcept { return rendering_; }
    void rendering(bool rendering) { rendering_ = rendering; }
    bool fullRedraw() const noexcept { return fullRedraw_; }
    void fullRedraw(bool fullRedraw) { fullRedraw_ = fullRedraw; }
    bool alignToScreenPixels() const noexcept { return alignToScreenPixels_; }
    void alignToScreenPixels(bool align) { alignToScreenPixels_ = align; }

    // The 3D state configurations may give; 2D drawing ignores it.
    int fadeFrames = 0;
    OmbColor fogColor{255, 255, 255, 255};
    double fogDensity = 0;
    OmbString skyboxFileName;
    OmbString skyboxPath;
    bool wireframe = false;

    // The size of a screen pixel in metres, shared by all drawables.
    static double screenPixelSize();
    static void screenPixelSize(double metres);

    static OmbEventHandler<OmbDrawable, OmbNoEventArgs> frameCompletedEvent;
    void fireFrameCompletedEvent() { frameCompletedEvent.raise(this, {}); }

protected:
    explicit OmbDrawable(OmbRenderer renderer);
    OmbDrawable(const OmbDrawable& other);

    // Asks the handler for this kind of drawable's back-end.
    virtual std::unique_ptr<OmbDrawableBackend> createBackend() = 0;
    // A new surface (after a resize, say): the back-end draws there now.
    void surface(const OmbPixelBuffer& surface);
    const OmbPixelBuffer& surface() const noexcept { return surface_; }

private:
    OmbDrawableBackend& backend();
    OmbPen transformed(const OmbPen& pen) const;
    OmbBrush transformed(const OmbBrush& brush) const;
    std::vector<OmbPointArray> toPixels(const std::vector<const OmbPointArray*>& lines) const;
    // Keeps the first and last point and those at least a quarter pixel
    // from the point kept before them.
    static void dropCrowdedPoints(OmbPointArray& pixels);
    void drawRings(const std::vector<const OmbPointArray*>& rings, const OmbPen* pen, const OmbBrush& brush);

    std::uint64_t iid_;
    OmbRenderer renderer_;
    OmbPixelBuffer surface_;
    std::unique_ptr<OmbDrawableBackend> backend_;
    OmbColor background_{255, 255, 255, 255};
    OmbColorTransform colorTransform_;
    double globalAlpha_ = 1;
    OmbTransform2 transform_;
    InvalidateFunc invalidate_ = nullptr;
    void* invalidateUser1_ = nullptr;
    void* invalidateUser2_ = nullptr;
    bool countStatistics_ = false;
    OmbDrawableStatistics statistics_;
    bool swap_ = false;
    bool rendering_ = true;
    bool fullRedraw_ = false;
    bool alignToScreenPixels_ = false;
};

// An off-screen picture. Configuration "BitmapDrawable".
class OmbBitmapDrawable : public OmbDrawable {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    explicit OmbBitmapDrawable(int width = 1, int height = 1, OmbRenderer renderer = OmbRenderer::Software);
    OmbBitmapDrawable(const OmbBitmapDrawable& other);
    OmbBitmapDrawable* clone() const override { return new OmbBitmapDrawable(*this); }

    // A new picture of the size, cleared to the background.
    void size(int width, int height);
    using OmbDrawable::height;
    using OmbDrawable::width;
    void width(int width) override { size(width, height()); }
    void height(int height) override { size(width(), height); }
    // Lets go of the picture's memory; the next size() makes a new one.
    void deinitialize();

    OmbBitmapDrawable* asBitmapDrawable() override { return this; }
    const OmbBitmapDrawable* asBitmapDrawable() const override { return this; }

protected:
    std::unique_ptr<OmbDrawableBackend> createBackend() override;

private:
    std::vector<std::uint8_t> pixels_;
};

// Pixels the application owns (premultiplied RGBA, rows of stride bytes).
// A view never draws into it on its own; it raises its external update
// event, and the application calls the view's external update when it can
// take a new picture.
class OmbExternalDrawable : public OmbDrawable {
    OMB_DECLARE_ENGINE_CLASS()

public:
    // OmbXIllegalArgument for a buffer that cannot hold its size.
    OmbExternalDrawable(const OmbPixelBuffer& pixels, OmbRenderer renderer = OmbRenderer::Software);
    OmbExternalDrawable* clone() const override;

    // The application's buffer after it resized or moved it.
    void pixels(const OmbPixelBuffer& pixels);
    void width(int) override;
    void height(int) override;
    using OmbDrawable::height;
    using OmbDrawable::width;
    OmbExternalDrawable* asExternalDrawable() override { return this; }

protected:
    std::unique_ptr<OmbDrawableBackend> createBackend() override;
};

// Configurations may name window drawables; making one says that this
// system has no native windows. Configuration "WindowDrawable".
class OmbWindowDrawable : public OmbDrawable {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    // OmbXNotImplemented: no native windows.
    OmbWindowDrawable();
    OmbWindowDrawable* clone() const override { return new OmbWindowDrawable(*this); }
    using OmbDrawable::height;
    using OmbDrawable::width;
    void width(int) override {}
    void height(int) override {}
    OmbWindowDrawable* asWindowDrawable() override { return this; }
    const OmbWindowDrawable* asWindowDrawable() const override { return this; }

protected:
    std::unique_ptr<OmbDrawableBackend> createBackend() override;
};

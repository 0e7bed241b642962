/*
 * Implements drawing surfaces whose work goes to a renderer backend. Geometries are mapped to
 * pixel coordinates through the drawable's transform, and the colour transform and global alpha
 * are applied to pens, brushes, text and images. The backend is created lazily by initialize()
 * through the subclass's createBackend(), and the renderer cannot be changed after that. A bitmap
 * drawable owns its pixel memory, an external drawable draws into the application's buffer, and
 * the window drawable's constructor always throws. surface_ is shared between the backend and the
 * direct pixel operations copyArea, copyDrawable and getRaster. endFrame counts the frame, fires
 * the completion event and invalidates the whole area.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/exception.h>
#include <oecore/draw/drawablehandler.h>
#include <oecore/geometry/linegeometry.h>
#include <oecore/geometry/polygongeometry.h>
#include <oecore/geometry/rastergeometry.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "imagefile.h"

OMB_DEFINE_ENGINE_CLASS(OmbDrawable, OmbResourceObject, "Drawable", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbDrawable)
OMB_DEFINE_ENGINE_CLASS(OmbBitmapDrawable, OmbDrawable, "BitmapDrawable", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbBitmapDrawable)
OMB_DEFINE_ENGINE_CLASS(OmbExternalDrawable, OmbDrawable, "ExternalDrawable", 0)
OMB_DEFINE_ENGINE_CLASS(OmbWindowDrawable, OmbDrawable, "WindowDrawable", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbWindowDrawable)

namespace {

// Parses a colour and throws IllegalArgument naming both the property and the rejected text.
OmbColor colorFromText(const OmbString& text, const char* property) {
    OmbColor color;
    if (!OmbColor::fromString(text, color))
        OMB_THROW(IllegalArgument, OmbString(property) + ": \"" + text + "\" is not a colour");
    return color;
}

// Ids start at 1 and are taken atomically, so drawables made on different threads get distinct
// ids.
std::atomic<std::uint64_t> nextDrawableIid{1};
// 96 DPI unless an application says otherwise.
std::atomic<double> pixelSize{0.0254 / 96};

}  // namespace

// Colours are exposed as text and parsed with colorFromText, so bad text throws. Setting Renderer
// throws once a backend exists.
OMB_DESCRIBE_CLASS(OmbDrawable) {
    using D = OmbDrawable;
    d.property<OmbString>(
        "Background", [](const D& o) { return o.background().toString(); },
        [](D& o, const OmbString& v) { o.background(colorFromText(v, "Background")); });
    d.property<int>(
        "FadeFrames", [](const D& o) { return o.fadeFrames; }, [](D& o, int v) { o.fadeFrames = v; }, 0);
    d.property<OmbString>(
        "FogColor", [](const D& o) { return o.fogColor.toString(); },
        [](D& o, const OmbString& v) { o.fogColor = colorFromText(v, "FogColor"); });
    d.property<double>(
        "FogDensity", [](const D& o) { return o.fogDensity; }, [](D& o, double v) { o.fogDensity = v; }, 0.0);
    d.property<OmbRenderer>(
        "Renderer", [](const D& o) { return o.renderer(); }, [](D& o, OmbRenderer v) { o.renderer(v); },
        OmbRenderer::Software);
    d.property<OmbString>(
        "SkyboxFileName", [](const D& o) { return o.skyboxFileName; },
        [](D& o, const OmbString& v) { o.skyboxFileName = v; });
    d.property<OmbString>(
        "SkyboxPath", [](const D& o) { return o.skyboxPath; }, [](D& o, const OmbString& v) { o.skyboxPath = v; });
    d.property<bool>(
        "Swap", [](const D& o) { return o.swap(); }, [](D& o, bool v) { o.swap(v); }, false);
    d.property<bool>(
        "Wireframe", [](const D& o) { return o.wireframe; }, [](D& o, bool v) { o.wireframe = v; }, false);
}

// Setting either size goes through width()/height(), and both default to 1.
OMB_DESCRIBE_CLASS(OmbBitmapDrawable) {
    using B = OmbBitmapDrawable;
    d.property<int>(
        "Width", [](const B& o) { return o.width(); }, [](B& o, int v) { o.width(v); }, 1);
    d.property<int>(
        "Height", [](const B& o) { return o.height(); }, [](B& o, int v) { o.height(v); }, 1);
}

OMB_DESCRIBE_CLASS(OmbWindowDrawable) {}

// A single static event shared by every drawable, fired from endFrame.
OmbEventHandler<OmbDrawable, OmbNoEventArgs> OmbDrawable::frameCompletedEvent;

// --- OmbDrawable --------------------------------------------------------------------

OmbDrawable::OmbDrawable(OmbRenderer renderer) : iid_(nextDrawableIid++), renderer_(renderer) {}

// The copy takes a fresh id. The backend, surface, invalidate callback and statistics are not in
// this list, so the copy does not share the other's backend.
OmbDrawable::OmbDrawable(const OmbDrawable& other)
    : OmbResourceObject(other),
      fadeFrames(other.fadeFrames),
      fogColor(other.fogColor),
      fogDensity(other.fogDensity),
      skyboxFileName(other.skyboxFileName),
      skyboxPath(other.skyboxPath),
      wireframe(other.wireframe),
      iid_(nextDrawableIid++),
      renderer_(other.renderer_),
      background_(other.background_),
      colorTransform_(other.colorTransform_),
      globalAlpha_(other.globalAlpha_),
      transform_(other.transform_),
      swap_(other.swap_),
      alignToScreenPixels_(other.alignToScreenPixels_) {}

OmbDrawable::~OmbDrawable() = default;

// The size of a screen pixel in metres, shared by all drawables and stored atomically. The default
// 0.0254 / 96 is about 0.000265 m.
double OmbDrawable::screenPixelSize() { return pixelSize.load(); }
void OmbDrawable::screenPixelSize(double metres) { pixelSize.store(metres); }

// Calling this more than once does nothing after the first call. A new backend is attached to
// whatever surface is current.
void OmbDrawable::initialize() {
    if (backend_) return;
    backend_ = createBackend();
    backend_->attach(surface_);
}

OmbDrawableBackend& OmbDrawable::backend() {
    initialize();
    return *backend_;
}

// The surface is reattached so an existing backend draws into the new memory.
void OmbDrawable::surface(const OmbPixelBuffer& surface) {
    surface_ = surface;
    if (backend_) backend_->attach(surface_);
}

void OmbDrawable::renderer(OmbRenderer renderer) {
    // The renderer is frozen once the backend exists, because the backend was built for the old
    // renderer.
    if (backend_) OMB_THROW(PropertyFrozen, "Drawable.Renderer");
    renderer_ = renderer;
}

// NaN becomes 1 and other values are clamped to 0..1, so 1.5 becomes 1 and -0.2 becomes 0.
void OmbDrawable::globalAlpha(double alpha) { globalAlpha_ = std::clamp(std::isnan(alpha) ? 1.0 : alpha, 0.0, 1.0); }

// Turning statistics on or off also resets every counter.
void OmbDrawable::statistics(bool enabled) {
    countStatistics_ = enabled;
    statistics_ = {};
}

OmbColor OmbDrawable::getTransformedColor(const OmbColor& color) const {
    OmbColor c = colorTransform_.apply(color);
    // Global alpha scales the transformed alpha, so 200 at a global alpha of 0.5 becomes 100.
    c.a = std::uint8_t(std::lround(c.a * globalAlpha_));
    return c;
}

int OmbDrawable::getTransformedAlpha(int alpha) const {
    return int(std::lround(colorTransform_.applyToAlpha(alpha) * globalAlpha_));
}

void OmbDrawable::registerInvalidateFunc(InvalidateFunc func, void* user1, void* user2) {
    // Stores the callback and both user pointers, which are handed back unchanged on every
    // invalidate().
    invalidate_ = func, invalidateUser1_ = user1, invalidateUser2_ = user2;
}

void OmbDrawable::invalidate(int x, int y, int w, int h) const {
    if (invalidate_) invalidate_(invalidateUser1_, invalidateUser2_, x, y, w, h);
}

void OmbDrawable::beginFrame() { initialize(); }

void OmbDrawable::clear() { clearRect(0, 0, width(), height()); }

void OmbDrawable::clearRect(int x, int y, int w, int h) {
    // The background goes through the colour transform but not through global alpha.
    backend().fillRect(x, y, w, h, colorTransform_.apply(background_));
}

void OmbDrawable::clip(int x, int y, int w, int h) { backend().clip(x, y, w, h); }

// The frame is counted before the event fires, so handlers see the new count. The whole area is
// then invalidated.
void OmbDrawable::endFrame() {
    if (countStatistics_) ++statistics_.frames;
    fireFrameCompletedEvent();
    invalidate(0, 0, width(), height());
}

OmbPen OmbDrawable::transformed(const OmbPen& pen) const {
    OmbPen out = pen;
    out.color = getTransformedColor(pen.color);
    return out;
}

namespace {

// The image as the drawable shows it: colour transform and opacity applied.
std::shared_ptr<const OmbImage> transformedImage(const std::shared_ptr<const OmbImage>& image,
                                                 const OmbColorTransform& transform, double opacity) {
    // When nothing would change, the same image is returned and no copy is made.
    if (!image || (transform.isIdentity() && opacity >= 1)) return image;
    // The input is const and may be shared, so the pixels are changed in a copy.
    auto out = std::make_shared<OmbImage>(*image);
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) {
            OmbColor c = transform.apply(out->pixel(x, y));
            c.a = std::uint8_t(std::lround(c.a * opacity));
            out->setPixel(x, y, c);
        }
    return out;
}

}  // namespace

OmbBrush OmbDrawable::transformed(const OmbBrush& brush) const {
    OmbBrush out = brush;
    out.color = getTransformedColor(brush.color);
    // The pattern image gets the same colour transform and global alpha as the brush colour.
    out.pattern = transformedImage(brush.pattern, colorTransform_, globalAlpha_);
    return out;
}

// Each line is copied, mapped to pixel coordinates and thinned; the caller's points are left
// untouched.
std::vector<OmbPointArray> OmbDrawable::toPixels(const std::vector<const OmbPointArray*>& lines) const {
    std::vector<OmbPointArray> out;
    out.reserve(lines.size());
    for (const OmbPointArray* line : lines) {
        OmbPointArray pixels = *line;
        transform_.apply(pixels);
        dropCrowdedPoints(pixels);
        out.push_back(std::move(pixels));
    }
    return out;
}

void OmbDrawable::dropCrowdedPoints(OmbPointArray& pixels) {
    // A point within a quarter pixel of the one kept before it changes no
    // pixel by more than anti-aliasing rounds away; whole coastlines drawn
    // at a small scale lose most of their points here.
    constexpr double nearSquared = 0.25 * 0.25;
    const std::size_t n = pixels.size();
    // With fewer than 3 points there is nothing to drop, because both endpoints are always kept.
    if (n < 3) return;
    OmbPoint* points = &pixels[0];
    std::size_t kept = 1;
    // Each middle point is compared with the last kept point, not with its raw neighbour. Points
    // (0,0), (0.1,0.1), (1,0), (1.1,0) become (0,0), (1,0), (1.1,0): the second is only 0.02
    // squared away, and the last is kept whatever its distance.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double dx = points[i].x - points[kept - 1].x, dy = points[i].y - points[kept - 1].y;
        // Written as a negation so that a NaN distance keeps the point.
        if (!(dx * dx + dy * dy < nearSquared)) points[kept++] = points[i];
    }
    points[kept++] = points[n - 1];
    pixels.resize(kept);
}

void OmbDrawable::drawLine(const OmbLineGeometry& line, const OmbPen& pen) {
    drawLine(line.points(), line.closed(), pen);
}

void OmbDrawable::drawLine(const OmbPointArray& points, bool closed, const OmbPen& pen) {
    // A line with fewer than 2 points is neither drawn nor counted.
    if (points.size() < 2) return;
    backend().strokePath(toPixels({&points}), closed, transformed(pen));
    if (countStatistics_) ++statistics_.lines;
}

void OmbDrawable::drawPolygon(const OmbPolygonGeometry& polygon, const OmbPen* pen, const OmbBrush& brush) {
    std::vector<const OmbPointArray*> rings;
    for (std::size_t i = 0; i < polygon.ringCount(); ++i) rings.push_back(&polygon.points(i));
    drawRings(rings, pen, brush);
}

void OmbDrawable::drawPolygon(const std::vector<OmbPointArray>& rings, const OmbPen* pen, const OmbBrush& brush) {
    std::vector<const OmbPointArray*> pointers;
    for (const OmbPointArray& ring : rings) pointers.push_back(&ring);
    drawRings(pointers, pen, brush);
}

// Rings with fewer than 3 points are skipped. The fill is drawn before the outline, so the outline
// lies on top, and both use the same pixel rings.
void OmbDrawable::drawRings(const std::vector<const OmbPointArray*>& all, const OmbPen* pen, const OmbBrush& brush) {
    std::vector<const OmbPointArray*> rings;
    for (const OmbPointArray* ring : all)
        if (ring->size() >= 3) rings.push_back(ring);
    if (rings.empty()) return;
    const std::vector<OmbPointArray> pixels = toPixels(rings);
    backend().fillPath(pixels, transformed(brush));
    if (pen) backend().strokePath(pixels, true, transformed(*pen));
    if (countStatistics_) ++statistics_.polygons;
}

void OmbDrawable::drawRaster(const OmbRasterGeometry& raster, OmbRasterFilter filter, const OmbRect& rect,
                             const std::vector<OmbColor>& colorTable) {
    const OmbImage image = OmbImage::fromRaster(raster, colorTable);
    if (image.empty()) return;
    // An invalid rectangle means the raster is placed at its own placement.
    drawImage(image, rect.isInvalid() ? raster.placement() : rect, filter);
}

void OmbDrawable::drawImage(const OmbImage& image, const OmbRect& worldRect, OmbRasterFilter filter) {
    if (image.empty() || worldRect.isInvalid() || worldRect.isEmpty()) return;
    // Image pixel (0, 0) is the rectangle's north-west corner.
    const OmbTransform2 imageToWorld(worldRect.width() / image.width, 0, 0, -worldRect.height() / image.height,
                                     worldRect.xmin, worldRect.ymax);
    const std::shared_ptr<const OmbImage> shown =
        transformedImage(std::make_shared<OmbImage>(image), colorTransform_, 1);
    backend().drawImage(*shown, imageToWorld.then(transform_), filter, globalAlpha_);
    if (countStatistics_) ++statistics_.rasters;
}

void OmbDrawable::drawText(const OmbString& text, const OmbFontFace& font, const OmbPen* halo, double rotation,
                           const OmbColor& color, const OmbPoint& at) {
    if (text.empty()) return;
    const OmbPen shownHalo = halo ? transformed(*halo) : OmbPen();
    // The rotation is converted from degrees to radians. The transformed halo is kept in a local
    // so the pointer stays valid during the call.
    backend().drawText(text, font, transform_.apply(at), rotation * M_PI / 180, getTransformedColor(color),
                       halo ? &shownHalo : nullptr);
    if (countStatistics_) ++statistics_.texts;
}

void OmbDrawable::drawTextAlongPath(const OmbString& text, const OmbFontFace& font, const OmbPointArray& path,
                                    double offset, const OmbColor& color, const OmbPen* halo) {
    if (text.empty() || path.size() < 2) return;
    const OmbPen shownHalo = halo ? transformed(*halo) : OmbPen();
    // The path goes through toPixels, so it is also thinned of crowded points.
    backend().drawTextAlongPath(text, font, toPixels({&path}).front(), offset, getTransformedColor(color),
                                halo ? &shownHalo : nullptr);
    if (countStatistics_) ++statistics_.texts;
}

OmbRect OmbDrawable::textBounds(const OmbString& text, const OmbFontFace& font) {
    return backend().textBounds(text, font);
}

void OmbDrawable::copyArea(int x, int y, int w, int h, int dx, int dy) {
    // The source clipped to the surface, then the target.
    const int x0 = std::max({x, 0, -dx}), y0 = std::max({y, 0, -dy});
    const int x1 = std::min({x + w, surface_.width, surface_.width - dx});
    const int y1 = std::min({y + h, surface_.height, surface_.height - dy});
    if (x0 >= x1 || y0 >= y1) return;
    // Each pixel takes 4 bytes.
    const std::size_t bytes = std::size_t(x1 - x0) * 4;
    const auto row = [this, x0](int line) { return surface_.data + std::ptrdiff_t(line) * surface_.stride + x0 * 4; };
    // When moving down, rows are copied bottom-up so that no source row is overwritten before it
    // is read. memmove handles overlap within a row.
    if (dy > 0)
        for (int line = y1 - 1; line >= y0; --line) std::memmove(row(line + dy) + dx * 4, row(line), bytes);
    else
        for (int line = y0; line < y1; ++line) std::memmove(row(line + dy) + dx * 4, row(line), bytes);
}

// Blend goes through the backend. The other operations write straight into surface_, without the
// colour transform or global alpha.
void OmbDrawable::copyDrawable(const OmbDrawable& other, OmbBlendOperation operation, int x, int y) {
    const OmbImage picture = other.getRaster();
    if (picture.empty()) return;
    if (operation == OmbBlendOperation::Blend) {
        backend().drawImage(picture, OmbTransform2::translation(x, y), OmbRasterFilter::Nearest, 1);
        return;
    }
    // Pixel by pixel over the part of this surface the picture covers.
    const auto scaled = [](int a, int b) { return std::uint8_t((a * b + 127) / 255); };
    for (int row = std::max(0, y); row < std::min(surface_.height, y + picture.height); ++row)
        for (int column = std::max(0, x); column < std::min(surface_.width, x + picture.width); ++column) {
            const std::uint8_t* s =
                &picture.pixels[std::size_t(row - y) * std::size_t(picture.stride()) + std::size_t(column - x) * 4];
            std::uint8_t* d = surface_.data + std::ptrdiff_t(row) * surface_.stride + std::ptrdiff_t(column) * 4;
            const int transparency = 255 - s[3];
            for (int c = 0; c < 4; ++c) {
                switch (operation) {
                    case OmbBlendOperation::Replace: d[c] = s[c]; break;
                    // A source pixel with alpha 0 and zero colour gives a factor of 255 and leaves
                    // the destination unchanged. An opaque source multiplies by its channel value.
                    case OmbBlendOperation::Modulate: d[c] = scaled(d[c], s[c] + transparency); break;
                    case OmbBlendOperation::Decal:
                        // Premultiplied colour never exceeds the alpha it keeps.
                        if (c < 3) d[c] = std::uint8_t(std::min<int>(d[3], s[c] + scaled(d[c], transparency)));
                        break;
                    case OmbBlendOperation::Blend: break;
                }
            }
        }
}

OmbImage OmbDrawable::getRaster() const {
    // Rows are copied one by one because the surface stride may differ from the image's.
    // image.stride() bytes are taken from each row.
    OmbImage image(surface_.width, surface_.height);
    for (int line = 0; line < surface_.height; ++line)
        std::memcpy(&image.pixels[std::size_t(line) * std::size_t(image.stride())],
                    surface_.data + std::ptrdiff_t(line) * surface_.stride, std::size_t(image.stride()));
    return image;
}

void OmbDrawable::save(const OmbString& fileName, const OmbRef<OmbAttributeSet>&, const OmbRect& rect,
                       const OmbRef<OmbCrs>& crs) const {
    // Writes the current pixels with the given rectangle and coordinate system.
    Omb_saveImage(getRaster(), fileName, rect, crs);
}

void OmbDrawable::getImage(std::ostream& out, OmbImageFormat format, const OmbRef<OmbAttributeSet>&,
                           const OmbRect& rect, const OmbRef<OmbCrs>& crs) const {
    Omb_writeImage(getRaster(), out, format, rect, crs);
}

// --- OmbBitmapDrawable --------------------------------------------------------------

OmbBitmapDrawable::OmbBitmapDrawable(int width, int height, OmbRenderer renderer) : OmbDrawable(renderer) {
    size(width, height);
}

// The surface is pointed at this drawable's own copy of the pixels rather than at the other
// drawable's memory.
OmbBitmapDrawable::OmbBitmapDrawable(const OmbBitmapDrawable& other) : OmbDrawable(other), pixels_(other.pixels_) {
    OmbPixelBuffer copy = other.surface();
    copy.data = pixels_.data();
    surface(copy);
}

// Throws for a size below 1. Resizing discards the old contents.
void OmbBitmapDrawable::size(int width, int height) {
    if (width < 1 || height < 1)
        OMB_THROW(IllegalArgument, OmbString("a bitmap drawable of ") + OmbString(std::to_string(width)) + "x" +
                                       OmbString(std::to_string(height)) + " pixels");
    // For example, 2x3 pixels take 24 bytes.
    pixels_.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    // Rows are packed at width * 4 bytes. surface() also reattaches any existing backend.
    surface({pixels_.data(), width, height, width * 4});
    // The fill uses the colour-transformed background in premultiplied form.
    const OmbColor ground = Omb_premultiplied(colorTransform().apply(background()));
    for (std::size_t i = 0; i < pixels_.size(); i += 4)
        pixels_[i] = ground.r, pixels_[i + 1] = ground.g, pixels_[i + 2] = ground.b, pixels_[i + 3] = ground.a;
}

// Frees the pixel memory and detaches the surface, so that no backend keeps a pointer to freed
// memory.
void OmbBitmapDrawable::deinitialize() {
    pixels_.clear();
    pixels_.shrink_to_fit();
    surface({});
}

std::unique_ptr<OmbDrawableBackend> OmbBitmapDrawable::createBackend() {
    // Asking for the creator may load the renderer's module, and it throws if the renderer is
    // unavailable.
    return OmbDrawableHandler::creator(int(renderer()))->createBitmapDrawable(*this);
}

// --- OmbExternalDrawable ------------------------------------------------------------

OmbExternalDrawable::OmbExternalDrawable(const OmbPixelBuffer& buffer, OmbRenderer renderer) : OmbDrawable(renderer) {
    pixels(buffer);
}

// The clone views the same application buffer. Only the buffer and the renderer carry over.
OmbExternalDrawable* OmbExternalDrawable::clone() const { return new OmbExternalDrawable(surface(), renderer()); }

void OmbExternalDrawable::pixels(const OmbPixelBuffer& buffer) {
    // For example, a width of 10 needs a stride of at least 40 bytes.
    if (!buffer.data || buffer.width < 1 || buffer.height < 1 || buffer.stride < buffer.width * 4)
        OMB_THROW(IllegalArgument, "an external drawable's pixels: no buffer, no size or rows shorter than the width");
    surface(buffer);
}

// An external drawable's size is fixed by the application's buffer, so setting it always throws.
void OmbExternalDrawable::width(int) {
    OMB_THROW(InvalidOperation, "An external drawable takes its size from the application's pixels.");
}

void OmbExternalDrawable::height(int) {
    OMB_THROW(InvalidOperation, "An external drawable takes its size from the application's pixels.");
}

std::unique_ptr<OmbDrawableBackend> OmbExternalDrawable::createBackend() {
    return OmbDrawableHandler::creator(int(renderer()))->createExternalDrawable(*this);
}

// --- OmbWindowDrawable --------------------------------------------------------------

OmbWindowDrawable::OmbWindowDrawable() : OmbDrawable(OmbRenderer::Software) {
    // Always throws, so no window drawable is ever constructed.
    OMB_THROW(NotImplemented,
              "Drawing into native windows (WindowDrawable); use a BitmapDrawable or an "
              "ExternalDrawable over the window's pixels");
}

std::unique_ptr<OmbDrawableBackend> OmbWindowDrawable::createBackend() {
    return OmbDrawableHandler::creator(int(renderer()))->createWindowDrawable(*this);
}

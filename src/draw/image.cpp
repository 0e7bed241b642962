/*
 * Converts colours between straight and premultiplied alpha, and keeps an image as row-major
 * premultiplied RGBA bytes, four per pixel. pixel and setPixel convert at each read and write, so
 * callers always see straight colours. fromRaster builds an image from a raster's byte cells with
 * one, three or four bands per cell.
 */
#include <oecore/draw/image.h>
#include <oecore/geometry/rastergeometry.h>

#include <cstddef>

OmbColor Omb_premultiplied(const OmbColor& c) {
    // Rounds to nearest: v=200, a=128 gives (25600+127)/255 = 100. The result never exceeds a.
    const auto scale = [a = c.a](std::uint8_t v) { return std::uint8_t((v * a + 127) / 255); };
    return {scale(c.r), scale(c.g), scale(c.b), c.a};
}

OmbColor Omb_unpremultiplied(const OmbColor& c) {
    // Zero alpha keeps no colour, so the only answer is transparent black.
    if (c.a == 0) return {0, 0, 0, 0};
    const auto scale = [a = c.a](std::uint8_t v) {
        // Rounds to nearest: v=100, a=128 gives (25500+64)/128 = 199. A channel above its alpha
        // would exceed 255, so the result is clamped.
        const int straight = (v * 255 + a / 2) / a;
        return std::uint8_t(straight > 255 ? 255 : straight);
    };
    return {scale(c.r), scale(c.g), scale(c.b), c.a};
}

OmbImage::OmbImage(int w, int h)
    : width(w > 0 ? w : 0), height(h > 0 ? h : 0), pixels(std::size_t(width) * std::size_t(height) * 4, 0) {}

OmbColor OmbImage::pixel(int x, int y) const {
    // Row-major offset: pixel (x, y) starts at byte (y*width + x)*4.
    const std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    return Omb_unpremultiplied({p[0], p[1], p[2], p[3]});
}

void OmbImage::setPixel(int x, int y, const OmbColor& color) {
    const OmbColor c = Omb_premultiplied(color);
    std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

OmbImage OmbImage::fromRaster(const OmbRasterGeometry& raster, const std::vector<OmbColor>& table) {
    const auto& cells = raster.pixels();
    const std::size_t count = std::size_t(raster.width()) * std::size_t(raster.height());
    // A null cell array, a zero area or a cell count that is not a multiple of the area gives an
    // empty image. For example, a 10x10 raster with 300 bytes has 3 bands.
    if (!cells || count == 0 || cells->size() % count != 0) return {};
    const std::size_t bands = cells->size() / count;
    if (bands != 1 && bands != 3 && bands != 4) return {};
    OmbImage image(raster.width(), raster.height());
    const std::uint8_t* in = cells->data();
    std::uint8_t* out = image.pixels.data();
    for (std::size_t i = 0; i < count; ++i, in += bands, out += 4) {
        OmbColor c;
        // One band goes through the table only when it has exactly 256 entries. Otherwise it is
        // opaque grey.
        if (bands == 1)
            c = table.size() == 256 ? table[in[0]] : OmbColor(in[0], in[0], in[0], 255);
        else
            c = OmbColor(in[0], in[1], in[2], bands == 4 ? in[3] : 255);
        c = Omb_premultiplied(c);
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
    }
    return image;
}

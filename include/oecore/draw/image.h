// OmbImage: a picture of width x height pixels, 8-bit RGBA premultiplied by
// alpha, rows from the top, no padding. What drawables draw into and hand
// out, and what raster drawing and pattern fills take.
//
// A value type; copies share nothing.
#pragma once

#include <oecore/attr/color.h>

#include <cstdint>
#include <vector>

class OmbRasterGeometry;

struct OmbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    OmbImage() = default;
    // Transparent.
    OmbImage(int width, int height);
    // The cells of a raster geometry of one band (grey, or the colour of
    // each value through table when it has 256 entries), three (RGB) or
    // four (RGBA, straight alpha); an empty image for other layouts.
    static OmbImage fromRaster(const OmbRasterGeometry& raster, const std::vector<OmbColor>& table = {});

    int stride() const noexcept { return width * 4; }
    bool empty() const noexcept { return width <= 0 || height <= 0; }
    // The pixel's colour with straight (not premultiplied) alpha.
    OmbColor pixel(int x, int y) const;
    void setPixel(int x, int y, const OmbColor& color);
};

// Premultiplied form of a colour, and back.
OmbColor Omb_premultiplied(const OmbColor& color);
OmbColor Omb_unpremultiplied(const OmbColor& color);

// OmbDrawableBackend: the renderer that draws into a drawable's pixels. A
// renderer module (the "Software" one is libOEAntigrainDrawable.so) makes
// one per drawable through the OmbDrawableCreator it registers with
// OmbDrawableHandler. Coordinates are surface pixels (x right, y down, the
// pixel (0, 0) covering [0, 1) x [0, 1)); colours arrive transformed
// (colour transform and global alpha applied) with straight alpha; the
// surface is premultiplied RGBA. Everything drawn is clipped to the surface.
//
// Thread safety: one thread at a time per back-end, as per drawable.
#pragma once

#include <oecore/draw/fontface.h>
#include <oecore/draw/pen.h>
#include <oecore/linalg/pointarray.h>
#include <oecore/linalg/transform2.h>

#include <cstdint>
#include <memory>
#include <vector>

// Premultiplied RGBA pixels the back-end draws into; stride in bytes.
struct OmbPixelBuffer {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class OmbDrawableBackend {
public:
    virtual ~OmbDrawableBackend() = default;

    // A new or resized surface; later calls draw into it.
    virtual void attach(const OmbPixelBuffer& surface) = 0;
    // Sets the pixels of the rectangle (clipped to the surface) to color.
    virtual void fillRect(int x, int y, int width, int height, const OmbColor& color) = 0;
    virtual void strokePath(const std::vector<OmbPointArray>& lines, bool closed, const OmbPen& pen) = 0;
    // The rings together form one area under the brush's fill rule.
    virtual void fillPath(const std::vector<OmbPointArray>& rings, const OmbBrush& brush) = 0;
    // The image mapped onto the surface by imageToSurface (image pixel
    // corners to surface pixels), its alpha scaled by opacity.
    virtual void drawImage(const OmbImage& image, const OmbTransform2& imageToSurface, OmbRasterFilter filter,
                           double opacity) = 0;
    // Shaped text (right-to-left scripts and joined Arabic included) whose
    // baseline starts at origin and runs at angle radians, counter-clockwise
    // as seen; under it, when a halo pen is given, the glyphs' outlines
    // stroked with that pen.
    virtual void drawText(const OmbString& text, const OmbFontFace& font, const OmbPoint& origin, double angle,
                          const OmbColor& color, const OmbPen* halo) = 0;
    // The same text laid along a line, each glyph turned to the line where
    // its middle falls, starting offset pixels from the line's start; the
    // glyphs past the line's end are left out.
    virtual void drawTextAlongPath(const OmbString& text, const OmbFontFace& font, const OmbPointArray& path,
                                   double offset, const OmbColor& color, const OmbPen* halo) = 0;
    // The text's ink box with its baseline start at (0, 0), y down.
    virtual OmbRect textBounds(const OmbString& text, const OmbFontFace& font) = 0;
    // Later drawing changes only the pixels of the rectangle (x, y, width,
    // height, within the surface); an empty one lifts the limit.
    virtual void clip(int x, int y, int width, int height) = 0;
};

class OmbBitmapDrawable;
class OmbWindowDrawable;
class OmbExternalDrawable;

// What a renderer module registers: the back-end for each kind of surface.
class OmbDrawableCreator {
public:
    virtual ~OmbDrawableCreator() = default;
    virtual std::unique_ptr<OmbDrawableBackend> createBitmapDrawable(OmbBitmapDrawable& drawable) = 0;
    virtual std::unique_ptr<OmbDrawableBackend> createWindowDrawable(OmbWindowDrawable& drawable) = 0;
    virtual std::unique_ptr<OmbDrawableBackend> createExternalDrawable(OmbExternalDrawable& drawable) = 0;
};

// The ABI version renderer modules are built for; a module's
//   extern "C" bool onLoad(int abiVersion)
// registers its creators with OmbDrawableHandler::registerHandler and
// returns false, registering nothing, when abiVersion differs.
constexpr int OmbDrawableAbiVersion = 2;
using OmbDrawableOnLoadFunction = bool (*)(int abiVersion);

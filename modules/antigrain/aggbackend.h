// The software renderer's back-end: Anti-Grain Geometry over the
// drawable's premultiplied RGBA pixels. Lines and areas are rasterised with
// coverage anti-aliasing (or a 50% coverage threshold when aliased),
// clipped to the surface in double precision so that far-away coordinates
// neither overflow nor cost time.
#pragma once

#include <oecore/draw/drawablebackend.h>

#include <memory>

class OmbAggBackend : public OmbDrawableBackend {
public:
    OmbAggBackend();
    ~OmbAggBackend() override;

    void attach(const OmbPixelBuffer& surface) override;
    void fillRect(int x, int y, int width, int height, const OmbColor& color) override;
    void clip(int x, int y, int width, int height) override;
    void strokePath(const std::vector<OmbPointArray>& lines, bool closed, const OmbPen& pen) override;
    void fillPath(const std::vector<OmbPointArray>& rings, const OmbBrush& brush) override;
    void drawImage(const OmbImage& image, const OmbTransform2& imageToSurface, OmbRasterFilter filter,
                   double opacity) override;
    void drawText(const OmbString& text, const OmbFontFace& font, const OmbPoint& origin, double angle,
                  const OmbColor& color, const OmbPen* halo) override;
    void drawTextAlongPath(const OmbString& text, const OmbFontFace& font, const OmbPointArray& path, double offset,
                           const OmbColor& color, const OmbPen* halo) override;
    OmbRect textBounds(const OmbString& text, const OmbFontFace& font) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

#include "aggbackend.h"

#include "aggtext.h"

#include <agg_conv_clip_polygon.h>
#include <agg_conv_clip_polyline.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_image_accessors.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_outline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_converter.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_span_pattern_rgba.h>
#include <agg_trans_affine.h>

#include <cmath>

namespace {

using PixelFormat = agg::pixfmt_rgba32_pre;
using RendererBase = agg::renderer_base<PixelFormat>;
// Clipping in doubles: coordinates far off the surface neither overflow
// AGG's fixed point cells nor make cells at all.
using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

agg::rgba8 premultiplied(const OmbColor& c) {
    agg::rgba8 color(c.r, c.g, c.b, c.a);
    color.premultiply();
    return color;
}

// How far off the surface coordinates may lie before they are clipped in
// double precision: AGG's fixed-point cells hold about 8 million pixels.
constexpr double reach = 100000;

// The lines as one path; points that are not finite break a line. far
// tells whether any point lies more than reach off the surface.
agg::path_storage pathOf(const std::vector<OmbPointArray>& lines, bool closed, const agg::rect_d& surface, bool& far) {
    agg::path_storage path;
    far = false;
    for (const OmbPointArray& line : lines) {
        bool open = false;
        for (const OmbPoint& p : line) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                open = false;
                continue;
            }
            far = far || p.x < surface.x1 - reach || p.x > surface.x2 + reach || p.y < surface.y1 - reach ||
                  p.y > surface.y2 + reach;
            if (open)
                path.line_to(p.x, p.y);
            else
                path.move_to(p.x, p.y);
            open = true;
        }
        if (closed && open) path.close_polygon();
    }
    return path;
}

// The path cut to a box through a clipping converter.
template <class Clipper>
agg::path_storage clipped(agg::path_storage& path, double x1, double y1, double x2, double y2) {
    Clipper clipper(path);
    clipper.clip_box(x1, y1, x2, y2);
    agg::path_storage out;
    out.concat_path(clipper);
    return out;
}

agg::line_cap_e capOf(OmbLineCap cap) {
    switch (cap) {
        case OmbLineCap::Butt: return agg::butt_cap;
        case OmbLineCap::Square: return agg::square_cap;
        case OmbLineCap::Round: break;
    }
    return agg::round_cap;
}

agg::line_join_e joinOf(OmbLineJoin join) {
    switch (join) {
        case OmbLineJoin::Miter: return agg::miter_join;
        case OmbLineJoin::Bevel: return agg::bevel_join;
        case OmbLineJoin::Round: break;
    }
    return agg::round_join;
}

// Lines up to this many pixels wide are drawn as outlines (strokeThin).
constexpr double thinLine = 1.5;

// The length of one round of a dash pattern; 0 for none or for a pattern
// that cannot be drawn (an odd count, a length not above 0).
double dashLength(const std::vector<double>& dashes) {
    double total = 0;
    if (dashes.size() < 2 || dashes.size() % 2 != 0) return 0;
    for (const double d : dashes) {
        if (!(d > 0) || !std::isfinite(d)) return 0;
        total += d;
    }
    return total;
}

double pathLength(const std::vector<OmbPointArray>& lines) {
    double length = 0;
    for (const OmbPointArray& line : lines)
        for (std::size_t i = 1; i < line.size(); ++i)
            if (const double d = std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y); std::isfinite(d))
                length += d;
    return length;
}

template <class Source>
void setUpStroke(agg::conv_stroke<Source>& stroke, const OmbPen& pen) {
    stroke.width(pen.width);
    stroke.line_cap(capOf(pen.cap));
    // Below two pixels a round join differs from a bevelled one by less than
    // a tenth of a pixel, and costs an arc (and an arctangent) per vertex.
    stroke.line_join(pen.width < 2 && pen.join == OmbLineJoin::Round ? agg::bevel_join : joinOf(pen.join));
    stroke.miter_limit(pen.miterLimit);
    // Round joins and caps take points in proportion to the width; past
    // 100,000 pixels coarser arcs keep that bounded.
    if (pen.width > 100000) stroke.approximation_scale(100000 / pen.width);
}

// Scales premultiplied spans by an opacity.
struct SpanOpacity {
    unsigned scale;
    void prepare() {}
    void generate(agg::rgba8* span, int, int, unsigned length) const {
        if (scale >= 255) return;
        for (; length; --length, ++span) {
            span->r = agg::int8u((span->r * scale + 127) / 255);
            span->g = agg::int8u((span->g * scale + 127) / 255);
            span->b = agg::int8u((span->b * scale + 127) / 255);
            span->a = agg::int8u((span->a * scale + 127) / 255);
        }
    }
};

// An 8-pixel tile of hatch lines in the colour over transparency.
OmbImage hatchTile(OmbHatch hatch, const OmbColor& color) {
    OmbImage tile(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool horizontal = y == 0, vertical = x == 0, forward = x == 7 - y, backward = x == y;
            bool on = false;
            switch (hatch) {
                case OmbHatch::Horizontal: on = horizontal; break;
                case OmbHatch::Vertical: on = vertical; break;
                case OmbHatch::Cross: on = horizontal || vertical; break;
                case OmbHatch::ForwardDiagonal: on = forward; break;
                case OmbHatch::BackwardDiagonal: on = backward; break;
                case OmbHatch::DiagonalCross: on = forward || backward; break;
                case OmbHatch::None: break;
            }
            if (on) tile.setPixel(x, y, color);
        }
    return tile;
}

}  // namespace

struct OmbAggBackend::State {
    agg::rendering_buffer buffer;
    PixelFormat pixels{buffer};
    RendererBase renderer{pixels};
    Rasterizer rasterizer;
    agg::scanline_u8 scanline;
    OmbAggText text;
    bool attached = false;

    agg::rect_d surface() const { return {0, 0, double(buffer.width()), double(buffer.height())}; }
    // Coverage anti-aliasing, or all-or-nothing at half coverage.
    void antiAlias(bool on) {
        if (on)
            rasterizer.gamma(agg::gamma_none());
        else
            rasterizer.gamma(agg::gamma_threshold(0.5));
    }
    void renderSolid(const OmbColor& color) {
        agg::render_scanlines_aa_solid(rasterizer, scanline, renderer, premultiplied(color));
    }
    // Solid anti-aliased lines drawn directly by AGG's outline renderer,
    // several times faster than stroked into polygons and filled; at these
    // widths joins and caps are below a pixel.
    void strokeThin(agg::path_storage& path, const OmbPen& pen) {
        using OutlineRenderer = agg::renderer_outline_aa<RendererBase>;
        agg::line_profile_aa profile(pen.width, agg::gamma_none());
        OutlineRenderer outline(renderer, profile);
        // Its own clipping keeps the interpolator's integers in range.
        outline.clip_box(-2, -2, buffer.width() + 2, buffer.height() + 2);
        outline.color(premultiplied(pen.color));
        agg::rasterizer_outline_aa<OutlineRenderer> lines(outline);
        lines.round_cap(pen.cap == OmbLineCap::Round);
        lines.line_join(agg::outline_round_join);
        lines.add_path(path);
    }
    // Glyph outlines over their halo.
    void renderText(agg::path_storage& outlines, const OmbColor& color, const OmbPen* halo) {
        rasterizer.filling_rule(agg::fill_non_zero);
        antiAlias(true);
        if (halo && halo->width > 0 && halo->color.a != 0) {
            rasterizer.reset();
            agg::conv_stroke<agg::path_storage> stroke(outlines);
            setUpStroke(stroke, *halo);
            rasterizer.add_path(stroke);
            renderSolid(halo->color);
        }
        rasterizer.reset();
        rasterizer.add_path(outlines);
        renderSolid(color);
    }
    // Fills what the rasterizer holds with a repeated image.
    void renderPattern(const OmbImage& pattern) {
        std::vector<std::uint8_t> copy = pattern.pixels;
        agg::rendering_buffer tileBuffer(copy.data(), unsigned(pattern.width), unsigned(pattern.height),
                                         pattern.stride());
        PixelFormat tilePixels(tileBuffer);
        using Source = agg::image_accessor_wrap<PixelFormat, agg::wrap_mode_repeat, agg::wrap_mode_repeat>;
        Source source(tilePixels);
        agg::span_pattern_rgba<Source> spans(source, 0, 0);
        agg::span_allocator<agg::rgba8> allocator;
        agg::render_scanlines_aa(rasterizer, scanline, renderer, allocator, spans);
    }
};

OmbAggBackend::OmbAggBackend() : state_(std::make_unique<State>()) {}
OmbAggBackend::~OmbAggBackend() = default;

void OmbAggBackend::attach(const OmbPixelBuffer& surface) {
    State& s = *state_;
    s.attached = surface.data && surface.width > 0 && surface.height > 0;
    if (!s.attached) return;
    s.buffer.attach(surface.data, unsigned(surface.width), unsigned(surface.height), surface.stride);
    s.pixels.attach(s.buffer);
    s.renderer.attach(s.pixels);
    s.renderer.reset_clipping(true);
    s.rasterizer.clip_box(0, 0, surface.width, surface.height);
}

void OmbAggBackend::clip(int x, int y, int width, int height) {
    State& s = *state_;
    if (!s.attached) return;
    if (width <= 0 || height <= 0) {
        s.renderer.reset_clipping(true);
        s.rasterizer.clip_box(0, 0, s.surface().x2, s.surface().y2);
        return;
    }
    // Pixels outside the rectangle are refused by the renderer; the
    // rasterizer's box only saves the work of covering them.
    s.renderer.clip_box(x, y, x + width - 1, y + height - 1);
    s.rasterizer.clip_box(std::max(0, x), std::max(0, y), std::min<double>(x + width, s.surface().x2),
                          std::min<double>(y + height, s.surface().y2));
}

void OmbAggBackend::fillRect(int x, int y, int width, int height, const OmbColor& color) {
    if (!state_->attached || width <= 0 || height <= 0) return;
    state_->renderer.copy_bar(x, y, x + width - 1, y + height - 1, premultiplied(color));
}

void OmbAggBackend::strokePath(const std::vector<OmbPointArray>& lines, bool closed, const OmbPen& pen) {
    State& s = *state_;
    if (!s.attached || pen.color.a == 0 || !(pen.width > 0) || !std::isfinite(pen.width)) return;
    bool far;
    agg::path_storage path = pathOf(lines, closed, s.surface(), far);
    const double pattern = dashLength(pen.dashes);
    // Far-off parts are cut away (their caps and joins then lie far off
    // too), and so is everything off the surface when a fine dash pattern
    // would make dashes by the million there; either way the dashes may then
    // start elsewhere.
    const double margin = std::max(pen.width, pen.width * pen.miterLimit) + 2;
    if (pattern > 0 && pathLength(lines) / pattern > 100000)
        path = clipped<agg::conv_clip_polyline<agg::path_storage>>(path, -margin, -margin, s.surface().x2 + margin,
                                                                   s.surface().y2 + margin);
    else if (far)
        path = clipped<agg::conv_clip_polyline<agg::path_storage>>(
            path, -reach - margin, -reach - margin, s.surface().x2 + reach + margin, s.surface().y2 + reach + margin);
    // The outline renderer works in 1/256 pixels held in ints: lines that
    // reach far off the surface take the general way, which clips them in
    // double precision.
    if (pattern == 0 && pen.antiAlias && pen.width <= thinLine && !far) {
        s.strokeThin(path, pen);
        return;
    }
    s.rasterizer.reset();
    s.rasterizer.filling_rule(agg::fill_non_zero);
    s.antiAlias(pen.antiAlias);
    if (pattern > 0) {
        agg::conv_dash<agg::path_storage> dashed(path);
        for (std::size_t i = 0; i + 1 < pen.dashes.size(); i += 2) dashed.add_dash(pen.dashes[i], pen.dashes[i + 1]);
        dashed.dash_start(std::isfinite(pen.dashOffset) ? pen.dashOffset : 0);
        agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dashed);
        setUpStroke(stroke, pen);
        s.rasterizer.add_path(stroke);
    } else {
        agg::conv_stroke<agg::path_storage> stroke(path);
        setUpStroke(stroke, pen);
        s.rasterizer.add_path(stroke);
    }
    s.renderSolid(pen.color);
}

void OmbAggBackend::fillPath(const std::vector<OmbPointArray>& rings, const OmbBrush& brush) {
    State& s = *state_;
    if (!s.attached) return;
    bool far;
    agg::path_storage path = pathOf(rings, true, s.surface(), far);
    if (far)
        path = clipped<agg::conv_clip_polygon<agg::path_storage>>(path, -reach, -reach, s.surface().x2 + reach,
                                                                  s.surface().y2 + reach);
    s.rasterizer.reset();
    s.rasterizer.filling_rule(brush.fillRule == OmbFillRule::EvenOdd ? agg::fill_even_odd : agg::fill_non_zero);
    s.antiAlias(brush.antiAlias);
    s.rasterizer.add_path(path);
    if (brush.pattern && !brush.pattern->empty())
        s.renderPattern(*brush.pattern);
    else if (brush.hatch != OmbHatch::None)
        s.renderPattern(hatchTile(brush.hatch, brush.color));
    else if (brush.color.a != 0)
        s.renderSolid(brush.color);
    s.rasterizer.filling_rule(agg::fill_non_zero);
}

void OmbAggBackend::drawImage(const OmbImage& image, const OmbTransform2& toSurface, OmbRasterFilter filter,
                              double opacity) {
    State& s = *state_;
    if (!s.attached || image.empty() || !(opacity > 0) || !toSurface.isInvertible()) return;
    const unsigned cover = unsigned(std::lround(std::min(opacity, 1.0) * 255));
    // A picture at its own size, upright (symbols of fixed pixel size), goes
    // onto whole pixels as it is: sharper than resampled by a fraction of a
    // pixel, and many times faster.
    if (toSurface.b == 0 && toSurface.c == 0 && std::abs(toSurface.a - 1) < 1e-9 && std::abs(toSurface.d - 1) < 1e-9 &&
        std::abs(toSurface.e) < 1e9 && std::abs(toSurface.f) < 1e9) {
        agg::rendering_buffer imageBuffer(const_cast<std::uint8_t*>(image.pixels.data()), unsigned(image.width),
                                          unsigned(image.height), image.stride());
        const PixelFormat imagePixels(imageBuffer);
        s.renderer.blend_from(imagePixels, nullptr, int(std::lround(toSurface.e)), int(std::lround(toSurface.f)),
                              agg::int8u(cover));
        return;
    }
    const agg::trans_affine forward(toSurface.a, toSurface.b, toSurface.c, toSurface.d, toSurface.e, toSurface.f);
    agg::trans_affine backward = forward;
    backward.invert();
    // The area the image covers on the surface.
    agg::path_storage area;
    const double corners[4][2] = {
        {0, 0}, {double(image.width), 0}, {double(image.width), double(image.height)}, {0, double(image.height)}};
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        forward.transform(&x, &y);
        if (i == 0)
            area.move_to(x, y);
        else
            area.line_to(x, y);
    }
    area.close_polygon();
    s.rasterizer.reset();
    s.rasterizer.filling_rule(agg::fill_non_zero);
    s.antiAlias(true);
    s.rasterizer.add_path(area);

    std::vector<std::uint8_t> copy = image.pixels;
    agg::rendering_buffer imageBuffer(copy.data(), unsigned(image.width), unsigned(image.height), image.stride());
    PixelFormat imagePixels(imageBuffer);
    using Source = agg::image_accessor_clone<PixelFormat>;
    using Interpolator = agg::span_interpolator_linear<>;
    Source source(imagePixels);
    Interpolator interpolator(backward);
    agg::span_allocator<agg::rgba8> allocator;
    SpanOpacity fade{cover};
    if (filter == OmbRasterFilter::Bilinear) {
        using Spans = agg::span_image_filter_rgba_bilinear<Source, Interpolator>;
        Spans spans(source, interpolator);
        agg::span_converter<Spans, SpanOpacity> faded(spans, fade);
        agg::render_scanlines_aa(s.rasterizer, s.scanline, s.renderer, allocator, faded);
    } else {
        using Spans = agg::span_image_filter_rgba_nn<Source, Interpolator>;
        Spans spans(source, interpolator);
        agg::span_converter<Spans, SpanOpacity> faded(spans, fade);
        agg::render_scanlines_aa(s.rasterizer, s.scanline, s.renderer, allocator, faded);
    }
}

void OmbAggBackend::drawText(const OmbString& text, const OmbFontFace& font, const OmbPoint& origin, double angle,
                             const OmbColor& color, const OmbPen* halo) {
    State& s = *state_;
    if (!s.attached || !std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(angle)) return;
    // Glyph space has y up: x runs along the baseline, y across it.
    const double ux = std::cos(angle), uy = -std::sin(angle);
    const agg::trans_affine placement(ux, uy, uy, -ux, origin.x, origin.y);
    agg::path_storage outlines;
    for (const OmbAggText::Glyph& glyph : s.text.shape(text, font)) s.text.appendOutline(glyph, placement, outlines);
    s.renderText(outlines, color, halo);
}

void OmbAggBackend::drawTextAlongPath(const OmbString& text, const OmbFontFace& font, const OmbPointArray& path,
                                      double offset, const OmbColor& color, const OmbPen* halo) {
    State& s = *state_;
    if (!s.attached || path.size() < 2 || !std::isfinite(offset)) return;
    std::vector<double> along{0};
    for (std::size_t i = 1; i < path.size(); ++i)
        along.push_back(along.back() + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
    if (!std::isfinite(along.back())) return;
    agg::path_storage outlines;
    std::size_t segment = 1;
    for (const OmbAggText::Glyph& glyph : s.text.shape(text, font)) {
        // The glyph's middle on the line, turned to the segment there.
        const double middle = offset + glyph.x + glyph.advance / 2;
        if (middle < 0) continue;
        while (segment < path.size() - 1 && along[segment] < middle) ++segment;
        if (middle > along.back()) break;
        const OmbPoint& a = path[segment - 1];
        const OmbPoint& b = path[segment];
        const double length = along[segment] - along[segment - 1];
        if (length <= 0) continue;
        const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
        const double t = middle - along[segment - 1];
        const double ox = a.x + ux * t - ux * glyph.advance / 2, oy = a.y + uy * t - uy * glyph.advance / 2;
        const agg::trans_affine placement =
            agg::trans_affine_translation(-glyph.x, 0) * agg::trans_affine(ux, uy, uy, -ux, ox, oy);
        s.text.appendOutline(glyph, placement, outlines);
    }
    s.renderText(outlines, color, halo);
}

OmbRect OmbAggBackend::textBounds(const OmbString& text, const OmbFontFace& font) {
    return state_->text.inkBounds(state_->text.shape(text, font));
}

/*
 * Draws scene-graph geometries (lines, polygons, paths, arcs, text, text along a path and
 * rasters), gives their bounds, and tests hits and outlines in pixels. draw works in the
 * drawable's own coordinates, while hit and pixelOutlines first map points with toPixels, so
 * tolerances, pen widths and font sizes are all pixel measures. pixelBounds on the base type is
 * built from each geometry's pixelOutlines, widened by the pen or halo. An arc is made of an open
 * line and a pie polygon and hands each query to one or both of them.
 */
#include <oecore/sg/geometry2.h>

#include <algorithm>
#include <cmath>

namespace {

// Projects p onto ab and clamps the parameter t to [0,1], so the nearest point stays on the
// segment; a zero-length segment uses a. For a(0,0), b(10,0) and p(15,3), t is 1.5 clamped to 1,
// giving hypot(5,3), about 5.83.
double distanceToSegment(const OmbPoint& p, const OmbPoint& a, const OmbPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

OmbPointArray inPixels(const OmbPointArray& points, const OmbTransform2& toPixels) {
    // The input is copied and the copy transformed in place, so the caller's points are left as
    // they were.
    OmbPointArray out = points;
    toPixels.apply(out);
    return out;
}

// In pixels, ending where it began when closed.
OmbPointArray outlineInPixels(const OmbPointArray& points, bool closed, const OmbTransform2& toPixels) {
    OmbPointArray out = inPixels(points, toPixels);
    // A closed outline repeats its first point only when it has more than two points.
    if (closed && out.size() > 2) out.push_back(out[0]);
    return out;
}

std::vector<OmbPointArray> outlinesInPixels(const std::vector<OmbPointArray>& parts, bool closed,
                                            const OmbTransform2& toPixels) {
    std::vector<OmbPointArray> out;
    for (const OmbPointArray& part : parts) out.push_back(outlineInPixels(part, closed, toPixels));
    return out;
}

bool nearLine(const OmbPointArray& pixels, bool closed, const OmbPoint& p, double within) {
    const std::size_t n = pixels.size();
    // A single point is tested by its distance, and an empty array never matches. The closing
    // segment is tested only for closed lines of more than two points.
    if (n == 1) return std::hypot(p.x - pixels[0].x, p.y - pixels[0].y) <= within;
    for (std::size_t i = 1; i < n; ++i)
        if (distanceToSegment(p, pixels[i - 1], pixels[i]) <= within) return true;
    return closed && n > 2 && distanceToSegment(p, pixels[n - 1], pixels[0]) <= within;
}

// Winding number of the rings round p, and whether p is inside under rule.
bool inside(const std::vector<OmbPointArray>& rings, const OmbPoint& p, OmbFillRule rule) {
    // Casts a ray toward +x from p and counts each edge that crosses p's horizontal line to the
    // right of p. The half-open test skips horizontal edges and counts a vertex on the line once.
    // Upward edges add 1 to the winding number and downward edges subtract 1, and (i+1)%n wraps
    // rings that do not repeat their first point. For the square (0,0),(10,0),(10,10),(0,10) and
    // p(5,5), only the right edge counts (x=10, upward), so p is inside under both rules.
    int winding = 0, crossings = 0;
    for (const OmbPointArray& ring : rings)
        for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
            const OmbPoint& a = ring[i];
            const OmbPoint& b = ring[(i + 1) % n];
            if ((a.y <= p.y) == (b.y <= p.y)) continue;
            const double x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
            if (x <= p.x) continue;
            ++crossings;
            winding += b.y > a.y ? 1 : -1;
        }
    return rule == OmbFillRule::EvenOdd ? crossings % 2 == 1 : winding != 0;
}

// Inside a box ring, or within tolerance of its edge.
bool hitBox(const std::vector<OmbPointArray>& box, const OmbPoint& p, double tolerance) {
    // Uses the nonzero rule for the inside test and checks only the first ring's edge, widened by
    // tolerance alone with no pen width; an empty box never hits.
    return !box.empty() && (inside(box, p, OmbFillRule::NonZero) || nearLine(box.front(), true, p, tolerance));
}

// Half the pen width, or half a pixel when there is no pen, is added to the hit tolerance for
// strokes.
double halfWidth(const OmbSGRenderState2& state) { return state.pen ? state.pen->width / 2 : 0.5; }

bool hitArea(const std::vector<OmbPointArray>& parts, bool closed, const OmbTransform2& toPixels, const OmbPoint& p,
             double tolerance, const OmbSGRenderState2& state) {
    std::vector<OmbPointArray> pixels;
    for (const OmbPointArray& part : parts) pixels.push_back(inPixels(part, toPixels));
    // The fill counts only with a brush; all parts are tested together as one set of rings, so
    // holes follow the brush's fill rule.
    if (state.brush && inside(pixels, p, state.brush->fillRule)) return true;
    return std::any_of(pixels.begin(), pixels.end(), [&](const OmbPointArray& part) {
        // Failing the fill, any part whose edge lies within tolerance plus half the pen width is a
        // hit.
        return nearLine(part, closed, p, tolerance + halfWidth(state));
    });
}

OmbRect boundsOf(const std::vector<OmbPointArray>& parts) {
    // Stays invalid when the parts hold no points.
    OmbRect box = OmbRect::invalid();
    for (const OmbPointArray& part : parts)
        for (const OmbPoint& p : part) box.bounds(OmbRect(p.x, p.y, p.x, p.y));
    return box;
}

}  // namespace

OmbRect OmbSGGeometry2::pixelBounds(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                    OmbDrawable& drawable) const {
    OmbRect box = boundsOf(pixelOutlines(toPixels, state, drawable));
    if (box.isInvalid()) return box;
    // The margin is the larger of half the pen width and half the halo width, so strokes and halos
    // fall inside the bounds; an invalid box is returned unwidened.
    const double margin = std::max(state.pen ? state.pen->width / 2 : 0, state.halo ? state.halo->width / 2 : 0);
    return OmbRect(box.xmin - margin, box.ymin - margin, box.xmax + margin, box.ymax + margin);
}

// --- lines and areas ----------------------------------------------------------------

void OmbSGLine2::draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const {
    // A line is drawn only when there is a pen.
    if (state.pen) drawable.drawLine(points_, closed_, *state.pen);
}

OmbRect OmbSGLine2::bounds() const { return boundsOf({points_}); }

bool OmbSGLine2::hit(const OmbTransform2& toPixels, const OmbPoint& p, double tolerance, const OmbSGRenderState2& state,
                     OmbDrawable&) const {
    return nearLine(inPixels(points_, toPixels), closed_, p, tolerance + halfWidth(state));
}

std::vector<OmbPointArray> OmbSGLine2::pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2&,
                                                     OmbDrawable&) const {
    return {outlineInPixels(points_, closed_, toPixels)};
}

void OmbSGPolygon2::draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const {
    // A fully transparent brush, built once, fills polygons whose state has no brush, so they show
    // only their outline.
    static const OmbBrush none = [] {
        OmbBrush b;
        b.color = OmbColor(0, 0, 0, 0);
        return b;
    }();
    drawable.drawPolygon(rings_, state.pen ? &*state.pen : nullptr, state.brush ? *state.brush : none);
}

OmbRect OmbSGPolygon2::bounds() const { return boundsOf(rings_); }

bool OmbSGPolygon2::hit(const OmbTransform2& toPixels, const OmbPoint& p, double tolerance,
                        const OmbSGRenderState2& state, OmbDrawable&) const {
    // Polygon rings are always treated as closed for the edge test.
    return hitArea(rings_, true, toPixels, p, tolerance, state);
}

std::vector<OmbPointArray> OmbSGPolygon2::pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2&,
                                                        OmbDrawable&) const {
    return outlinesInPixels(rings_, true, toPixels);
}

void OmbSGPath2::draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const {
    // A path fills all its parts as one polygon and then strokes each part as a separate line.
    if (state.brush) drawable.drawPolygon(parts_, nullptr, *state.brush);
    if (state.pen)
        for (const OmbPointArray& part : parts_) drawable.drawLine(part, closed_, *state.pen);
}

OmbRect OmbSGPath2::bounds() const { return boundsOf(parts_); }

bool OmbSGPath2::hit(const OmbTransform2& toPixels, const OmbPoint& p, double tolerance, const OmbSGRenderState2& state,
                     OmbDrawable&) const {
    return hitArea(parts_, closed_, toPixels, p, tolerance, state);
}

std::vector<OmbPointArray> OmbSGPath2::pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2&,
                                                     OmbDrawable&) const {
    return outlinesInPixels(parts_, closed_, toPixels);
}

// --- arcs ---------------------------------------------------------------------------

namespace {

OmbPointArray arcPoints(const OmbPoint& center, double rx, double ry, double start, double sweep) {
    // Uses about one step per 5 degrees, clamped to between 1 and 72 steps, and gives steps+1
    // points. A 90-degree sweep gives 18 steps and 19 points, and a 720-degree sweep clamps to 72
    // steps of 20 degrees.
    const int steps = std::clamp(int(std::ceil(std::abs(sweep) / 5)), 1, 72);
    OmbPointArray points;
    for (int i = 0; i <= steps; ++i) {
        // Start and sweep are in degrees and are converted to radians here.
        const double a = (start + sweep * i / steps) * M_PI / 180;
        points.push_back({center.x + rx * std::cos(a), center.y + ry * std::sin(a)});
    }
    return points;
}

OmbPointArray pie(const OmbPoint& center, OmbPointArray arc) {
    // Appends the center after the arc points; because rings wrap, the closing edge runs from the
    // center back to the first arc point.
    arc.push_back(center);
    return arc;
}

}  // namespace

// The arc points are computed twice: once for the open line and once for the pie ring.
OmbSGArc2::OmbSGArc2(const OmbPoint& center, double radiusX, double radiusY, double start, double sweep)
    : arc_(arcPoints(center, radiusX, radiusY, start, sweep), false),
      polygon_({pie(center, arcPoints(center, radiusX, radiusY, start, sweep))}) {}

void OmbSGArc2::draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const {
    if (state.brush) {
        // The fill is drawn with the pen removed, so the pie's radial edges are not stroked; the
        // open arc is then drawn with the full state.
        OmbSGRenderState2 fill = state;
        fill.pen.reset();
        polygon_.draw(drawable, fill);
    }
    arc_.draw(drawable, state);
}

bool OmbSGArc2::hit(const OmbTransform2& toPixels, const OmbPoint& p, double tolerance, const OmbSGRenderState2& state,
                    OmbDrawable& drawable) const {
    // The pie area counts only with a brush; otherwise only the arc line is tested.
    return (state.brush && polygon_.hit(toPixels, p, tolerance, state, drawable)) ||
           arc_.hit(toPixels, p, tolerance, state, drawable);
}

std::vector<OmbPointArray> OmbSGArc2::pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                                    OmbDrawable& drawable) const {
    // A filled arc is outlined by its pie and an unfilled one by its open arc.
    const OmbSGGeometry2& drawn = state.brush ? static_cast<const OmbSGGeometry2&>(polygon_) : arc_;
    return drawn.pixelOutlines(toPixels, state, drawable);
}

// --- text and pictures --------------------------------------------------------------

void OmbSGText2::draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const {
    drawable.drawText(text_, state.font, state.halo ? &*state.halo : nullptr, rotation_, state.textColor, at_);
}

bool OmbSGText2::hit(const OmbTransform2& toPixels, const OmbPoint& p, double tolerance, const OmbSGRenderState2& state,
                     OmbDrawable& drawable) const {
    // Tests against the rotated text box from pixelOutlines; when the text has no valid bounds the
    // outline is empty and nothing hits.
    return hitBox(pixelOutlines(toPixels, state, drawable), p, tolerance);
}

std::vector<OmbPointArray> OmbSGText2::pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                                     OmbDrawable& drawable) const {
    // The box is in the text's own frame, relative to the anchor.
    const OmbRect box = drawable.textBounds(text_, state.font);
    if (box.isInvalid()) return {};
    // From the text's frame (x along the baseline, y down) to pixels.
    const OmbPoint origin = toPixels.apply(at_);
    // Rotation is in degrees.
    const double a = rotation_ * M_PI / 180, c = std::cos(a), s = std::sin(a);
    OmbPointArray ring;
    for (const OmbPoint& corner : {OmbPoint(box.xmin, box.ymin), OmbPoint(box.xmax, box.ymin),
                                   OmbPoint(box.xmax, box.ymax), OmbPoint(box.xmin, box.ymax)})
        ring.push_back({origin.x + corner.x * c + corner.y * s, origin.y - corner.x * s + corner.y * c});
    ring.push_back(ring[0]);
    return {ring};
}

void OmbSGTextPath2::draw(OmbDrawable& drawable, const OmbSGRenderState2& state) const {
    drawable.drawTextAlongPath(text_, state.font, line_.points(), offset_, state.textColor,
                               state.halo ? &*state.halo : nullptr);
}

bool OmbSGTextPath2::hit(const OmbTransform2& toPixels, const OmbPoint& p, double tolerance,
                         const OmbSGRenderState2& state, OmbDrawable&) const {
    // The path is treated as open, and the hit reach is the tolerance plus half the font size.
    return nearLine(inPixels(line_.points(), toPixels), false, p, tolerance + state.font.size / 2);
}

std::vector<OmbPointArray> OmbSGTextPath2::pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2& state,
                                                         OmbDrawable& drawable) const {
    // A band of the font's height around each stretch of line the text
    // covers, so that labels along lines take only their own room.
    const double width = drawable.textBounds(text_, state.font).width();
    // No bands are produced when the text width is not finite.
    if (!std::isfinite(width)) return {};
    // Each band reaches 0.6 font sizes to either side of the line, 1.2 font sizes in all.
    const double half = state.font.size * 0.6;
    const OmbPointArray pixels = inPixels(line_.points(), toPixels);
    std::vector<OmbPointArray> bands;
    double travelled = 0;
    // Walks the segments while summing their lengths and stops once past offset_ plus width; from
    // and to clip the covered stretch to the current segment. With offset 10, width 30 and
    // segments of length 20 and 40, the first band runs from 10 to 20 along the first segment and
    // the second from 0 to 20 into the next, after which travelled is 60 and the loop stops.
    for (std::size_t i = 1; i < pixels.size() && travelled < offset_ + width; ++i) {
        const OmbPoint &a = pixels[i - 1], &b = pixels[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double from = std::max(offset_, travelled), to = std::min(offset_ + width, travelled + length);
        if (length > 0 && to > from) {
            const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
            const OmbPoint p(a.x + ux * (from - travelled), a.y + uy * (from - travelled));
            const OmbPoint q(a.x + ux * (to - travelled), a.y + uy * (to - travelled));
            // The normal is the unit direction turned a quarter and scaled by half; each band is a
            // closed five-point ring.
            const double nx = -uy * half, ny = ux * half;
            bands.push_back({{p.x + nx, p.y + ny},
                             {q.x + nx, q.y + ny},
                             {q.x - nx, q.y - ny},
                             {p.x - nx, p.y - ny},
                             {p.x + nx, p.y + ny}});
        }
        travelled += length;
    }
    return bands;
}

void OmbSGRaster2::draw(OmbDrawable& drawable, const OmbSGRenderState2&) const {
    // Nothing is drawn without an image.
    if (image_) drawable.drawImage(*image_, rect_, filter_);
}

bool OmbSGRaster2::hit(const OmbTransform2& toPixels, const OmbPoint& p, double tolerance,
                       const OmbSGRenderState2& state, OmbDrawable& drawable) const {
    return hitBox(pixelOutlines(toPixels, state, drawable), p, tolerance);
}

std::vector<OmbPointArray> OmbSGRaster2::pixelOutlines(const OmbTransform2& toPixels, const OmbSGRenderState2&,
                                                       OmbDrawable&) const {
    // The rectangle's corners, in drawable coordinates, are mapped to pixels and closed into a
    // ring.
    OmbPointArray corners;
    for (const OmbPoint& corner : {OmbPoint(rect_.xmin, rect_.ymin), OmbPoint(rect_.xmax, rect_.ymin),
                                   OmbPoint(rect_.xmax, rect_.ymax), OmbPoint(rect_.xmin, rect_.ymax)})
        corners.push_back(corner);
    return {outlineInPixels(corners, true, toPixels)};
}

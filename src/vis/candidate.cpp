/*
 * Produces label placement candidates one at a time. The base generator walks indices through the
 * subclass's make, starts each candidate as a copy of the common info, and measures its pixel
 * bounds and outlines when make left them unset. The point generator moves the label in rings of
 * offsets and reuses the measurement of index 0. The line generator slides text along a line in
 * alternating steps, rejecting placements that leave the line or bend too much. The selected
 * generator is a point generator with no alternatives.
 */
#include <oecore/sg/visitor2.h>
#include <oecore/vis/candidate.h>

#include <cmath>

namespace {}  // namespace

// Bounds start invalid and grow by each leaf's pixel box, skipping leaves without one, so a node
// with no boxes keeps invalid bounds.
void OmbLazyCandidateGenerator::measure(OmbSGNode2& node, OmbDrawable& drawable, OmbCandidateInfo& out) {
    OmbLeafVisitor2 leaves(drawable.transform2());
    node.accept(leaves);
    out.bounds = OmbRect::invalid();
    out.outlines.clear();
    for (const OmbLeafVisitor2::Leaf& leaf : leaves.leaves()) {
        const OmbSGGeometry2& geometry = leaf.leaf->geometry();
        // With the pen's and halo's reach.
        if (const OmbRect box = geometry.pixelBounds(leaf.toPixels, leaf.leaf->state(), drawable); !box.isInvalid())
            out.bounds.bounds(box);
        for (OmbPointArray& outline : geometry.pixelOutlines(leaf.toPixels, leaf.leaf->state(), drawable))
            out.outlines.push_back(std::move(outline));
    }
}

namespace {

// The world vector that moves a label by pixels on the screen.
OmbPoint worldShift(const OmbTransform2& toPixels, const OmbPoint& pixels) {
    // Mapping two points and subtracting cancels the translation, leaving scale and rotation: at 2
    // pixels per unit and no rotation, a 10-pixel shift right is 5 units.
    const OmbTransform2 toWorld = toPixels.inverse();
    const OmbPoint origin = toWorld.apply(OmbPoint(0, 0)), moved = toWorld.apply(pixels);
    return OmbPoint(moved.x - origin.x, moved.y - origin.y);
}

OmbRef<OmbSGNode2> shifted(const OmbRef<OmbSGNode2>& node, const OmbPoint& by) {
    OmbRef<OmbSGTransformNode2> moved(new OmbSGTransformNode2(OmbTransform2::translation(by.x, by.y)));
    moved->addChild(node);
    return moved;
}

const OmbLabelOrganizeParams& noAlternatives() {
    static const OmbLabelOrganizeParams params = [] {
        OmbLabelOrganizeParams p;
        p.count = 0;
        return p;
    }();
    return params;
}

// Fewer than two points give a length of 0.
double lengthOf(const OmbPointArray& line) {
    double length = 0;
    for (std::size_t i = 1; i < line.size(); ++i)
        length += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    return length;
}

// The point at a distance along a line and the segment it lies on.
OmbInsertPos along(const OmbPointArray& line, double distance) {
    // Subtracts segment lengths until a segment holds the distance; the last segment takes any
    // remainder, clamped to its end. On (0,0)-(10,0)-(10,10) at distance 15 this gives (10,5),
    // segment 1, fraction 0.5, direction 0.
    OmbInsertPos out;
    out.point = line.empty() ? OmbPoint() : line.front();
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y;
        const double length = std::hypot(dx, dy);
        if (distance <= length || i + 1 == line.size()) {
            const double t = length > 0 ? std::clamp(distance / length, 0.0, 1.0) : 0;
            out.point = OmbPoint(line[i - 1].x + dx * t, line[i - 1].y + dy * t);
            out.direction = std::atan2(dy, dx) - M_PI / 2;
            out.segment = i - 1;
            out.fraction = t;
            return out;
        }
        distance -= length;
    }
    return out;
}

}  // namespace

void OmbLazyCandidateGenerator::reset(OmbDrawable& drawable) {
    drawable_ = &drawable;
    // Restarts from index 0 and keeps the drawable by pointer for the calls that follow.
    index_ = 0;
}

bool OmbLazyCandidateGenerator::next(OmbCandidateInfo& out) {
    if (!drawable_) return false;
    // The index advances even past a rejected or nodeless candidate, so each index is tried once
    // per reset.
    while (index_ < count()) {
        OmbCandidateInfo candidate = common_;
        if (!make(index_++, candidate) || !candidate.node) continue;
        if (candidate.bounds.isInvalid()) measure(*candidate.node, *drawable_, candidate);
        out = std::move(candidate);
        return true;
    }
    return false;
}

// --- around a point ------------------------------------------------------------

OmbPointCandidateGenerator::OmbPointCandidateGenerator(OmbRef<OmbSGNode2> own, const OmbInsertPos& position,
                                                       const OmbPoint& offset, const OmbLabelOrganizeParams& params,
                                                       OmbCandidateInfo common)
    : OmbLazyCandidateGenerator(std::move(common)),
      own_(std::move(own)),
      position_(position),
      offset_(offset),
      count_(params.count),
      dx_(params.dx),
      dy_(params.dy) {}

OmbPoint OmbPointCandidateGenerator::shift(std::size_t n, std::size_t count, double dx, double dy) {
    // Above, below, right, left, then the corners; y down.
    static constexpr int directions[8][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}, {1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
    // Index n, counted from 1, cycles through the eight directions and moves out one ring every 8
    // indices, scaled so the outermost ring reaches the full dx and dy. With count 16 there are 2
    // rings: n 1 gives (0, -dy/2), n 9 gives (0, -dy).
    const std::size_t rings = (count + 7) / 8;
    const double ring = double((n - 1) / 8 + 1) / double(rings);
    const int* direction = directions[(n - 1) % 8];
    return OmbPoint(direction[0] * dx * ring, direction[1] * dy * ring);
}

bool OmbPointCandidateGenerator::make(std::size_t index, OmbCandidateInfo& out) {
    const OmbTransform2& toPixels = drawable().transform2();
    // Index 0 is the label as given. Later indices shift it by pixels, which become a world vector
    // for the position and node and are added directly to the hot spot.
    const OmbPoint pixels = index == 0 ? OmbPoint(0, 0) : shift(index, count_, dx_, dy_);
    const OmbPoint by = worldShift(toPixels, pixels);
    const OmbPoint anchor = toPixels.apply(position_.point);
    out.position = position_;
    out.position.point = OmbPoint(position_.point.x + by.x, position_.point.y + by.y);
    out.hotSpot = OmbPoint(anchor.x + offset_.x + pixels.x, anchor.y + offset_.y + pixels.y);
    out.node = index == 0 ? own_ : shifted(own_, by);
    // Every candidate is the label moved on the screen: measured once.
    if (index == 0) {
        measure(*own_, drawable(), out);
        ownBounds_ = out.bounds;
        ownOutlines_ = out.outlines;
    } else if (!ownBounds_.isInvalid()) {
        out.bounds = OmbRect(ownBounds_.xmin + pixels.x, ownBounds_.ymin + pixels.y, ownBounds_.xmax + pixels.x,
                             ownBounds_.ymax + pixels.y);
        out.outlines = ownOutlines_;
        for (OmbPointArray& outline : out.outlines)
            for (std::size_t i = 0; i < outline.size(); ++i)
                outline[i] = OmbPoint(outline[i].x + pixels.x, outline[i].y + pixels.y);
    }
    return true;
}

// --- along a line ------------------------------------------------------------------

OmbLineCandidateGenerator::OmbLineCandidateGenerator(const OmbString& text, const OmbSGRenderState2& state,
                                                     const OmbPointArray& line, double offset,
                                                     const OmbLabelOrganizeParams& params, OmbCandidateInfo common)
    : OmbLazyCandidateGenerator(std::move(common)),
      text_(text),
      state_(state),
      line_(line),
      offset_(offset),
      count_(params.count),
      dx_(params.dx),
      maximumCurvature_(params.maximumTextCurvature) {
    // The unshifted text node, used as candidate 0.
    own_ = textAlong(text_, state_, line_, offset_);
}

OmbRef<OmbSGNode2> OmbLineCandidateGenerator::textAlong(const OmbString& text, const OmbSGRenderState2& state,
                                                        const OmbPointArray& line, double offset) {
    return OmbRef<OmbSGNode2>(
        new OmbSGLeafNode2(OmbRef<OmbSGGeometry2>(new OmbSGTextPath2(text, line, offset)), state));
}

// Sums the absolute direction changes between nonzero segments overlapping from..to, in degrees;
// remainder folds each change into -180..180, so going from 170° to -170° counts as 20°.
double OmbLineCandidateGenerator::turnBetween(const OmbPointArray& pixels, double from, double to) {
    double turn = 0, travelled = 0, previous = 0;
    bool started = false;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const double dx = pixels[i].x - pixels[i - 1].x, dy = pixels[i].y - pixels[i - 1].y;
        const double length = std::hypot(dx, dy);
        const double begin = travelled;
        travelled += length;
        if (length == 0 || travelled < from) continue;
        if (begin > to) break;
        const double angle = std::atan2(dy, dx);
        if (started) turn += std::abs(std::remainder(angle - previous, 2 * M_PI));
        previous = angle;
        started = true;
    }
    return turn * 180 / M_PI;
}

void OmbLineCandidateGenerator::reset(OmbDrawable& drawable) {
    OmbLazyCandidateGenerator::reset(drawable);
    // Mapped to pixels once per reset, since make measures offsets and curvature in pixels.
    pixels_ = line_;
    drawable.transform2().apply(pixels_);
    pixelLength_ = lengthOf(pixels_);
    textWidth_ = drawable.textBounds(text_, state_.font).width();
}

bool OmbLineCandidateGenerator::make(std::size_t index, OmbCandidateInfo& out) {
    const double length = pixelLength_, width = textWidth_;
    if (!std::isfinite(width) || !(length > 0)) return false;
    // 0, then +1, -1, +2, -2 ... steps of dx along the line.
    const double step = dx_ * double((index + 1) / 2) * (index % 2 ? 1 : -1);
    const double offset = offset_ + step;
    // Only alternatives must fit on the line, but every index, 0 included, faces the curvature
    // limit.
    if (index > 0 && (offset < 0 || offset + width > length)) return false;
    if (maximumCurvature_ > 0 && turnBetween(pixels_, offset, offset + width) > maximumCurvature_) return false;
    // The text's midpoint, as a fraction of the pixel length, is applied to the world length:
    // offset 50 and width 40 on a 200-pixel line give 0.35 of the way.
    out.position = along(line_, lengthOf(line_) * std::clamp((offset + width / 2) / length, 0.0, 1.0));
    out.hotSpot = drawable().transform2().apply(out.position.point);
    out.node = index == 0 ? own_ : textAlong(text_, state_, line_, offset);
    return true;
}

// --- a selected label ------------------------------------------------------------

OmbSelectedCandidateGenerator::OmbSelectedCandidateGenerator(OmbRef<OmbSGNode2> own, const OmbInsertPos& position,
                                                             const OmbPoint& offset, OmbCandidateInfo common)
    : OmbPointCandidateGenerator(std::move(own), position, offset, noAlternatives(), std::move(common)) {}

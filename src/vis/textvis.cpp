/*
 * Draws text labels either at a single insert position or along the outline of a line or polygon.
 * resolveLabel turns the described attribute variables into a Label holding text, colours,
 * alignment, background box, font and halo. presentAt and presentAlong each call it after
 * resolvePlacement succeeds. labelAt shifts the ink box according to the alignment and emits an
 * optional background polygon plus a text leaf under one offset node. presentAlong measures the
 * line in pixels, centres the text on it, and defers to the label organizer when organize
 * parameters resolve.
 */
#include <oecore/geometry/linegeometry.h>
#include <oecore/geometry/polygongeometry.h>
#include <oecore/vis/textvis.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbTextVis, OmbPointVis, "TextVisualizer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbTextVis)

namespace {

template <class T>
using Var = OmbRef<OmbAttributeVariable<T>>;

// Character number index (counting code points) of UTF-8 text; empty past
// the end.
OmbString characterOf(const OmbString& text, std::int64_t index) {
    const std::string_view bytes = text.view();
    std::size_t start = 0;
    // Each pass takes one lead byte plus the continuation bytes after it, so n counts code points.
    // For "añb", index 1 returns the two bytes of ñ.
    for (std::int64_t n = 0; start < bytes.size(); ++n) {
        std::size_t end = start + 1;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) ++end;
        if (n == index) return OmbString(bytes.substr(start, end - start));
        start = end;
    }
    return {};
}

}  // namespace

// Each entry pairs a configuration name with a getter and a setter for one attribute variable. A
// null variable counts as unset in merging.
OMB_DESCRIBE_CLASS(OmbTextVis) {
    using T = OmbTextVis;
    d.object<OmbAttributeVariable<OmbAlignX>>(
        "AlignX", [](const T& v) { return v.alignX; }, [](T& v, const Var<OmbAlignX>& x) { v.alignX = x; });
    d.object<OmbAttributeVariable<OmbAlignY>>(
        "AlignY", [](const T& v) { return v.alignY; }, [](T& v, const Var<OmbAlignY>& x) { v.alignY = x; });
    d.object<OmbAttributeVariable<OmbColor>>(
        "BackgroundColor", [](const T& v) { return v.backgroundColor; },
        [](T& v, const Var<OmbColor>& x) { v.backgroundColor = x; });
    d.object<OmbAttributeVariable<OmbColor>>(
        "BackgroundOutlineColor", [](const T& v) { return v.backgroundOutlineColor; },
        [](T& v, const Var<OmbColor>& x) { v.backgroundOutlineColor = x; });
    d.object<OmbAttributeVariable<double>>(
        "BackgroundOutlineWidth", [](const T& v) { return v.backgroundOutlineWidth; },
        [](T& v, const Var<double>& x) { v.backgroundOutlineWidth = x; });
    d.object<OmbAttributeVariable<double>>(
        "BackgroundPadding", [](const T& v) { return v.backgroundPadding; },
        [](T& v, const Var<double>& x) { v.backgroundPadding = x; });
    d.object<OmbAttributeVariable<std::int64_t>>(
        "CharacterIndex", [](const T& v) { return v.characterIndex; },
        [](T& v, const Var<std::int64_t>& x) { v.characterIndex = x; });
    d.object<OmbAttributeVariable<bool>>(
        "FollowLine", [](const T& v) { return v.followLine; }, [](T& v, const Var<bool>& x) { v.followLine = x; });
    d.object<OmbAttributeVariable<OmbRef<OmbFont>>>(
        "Font", [](const T& v) { return v.font; }, [](T& v, const Var<OmbRef<OmbFont>>& x) { v.font = x; });
    d.object<OmbAttributeVariable<OmbColor>>(
        "HaloColor", [](const T& v) { return v.haloColor; }, [](T& v, const Var<OmbColor>& x) { v.haloColor = x; });
    d.object<OmbAttributeVariable<double>>(
        "HaloWidth", [](const T& v) { return v.haloWidth; }, [](T& v, const Var<double>& x) { v.haloWidth = x; });
    d.object<OmbAttributeVariable<OmbString>>(
        "Text", [](const T& v) { return v.text; }, [](T& v, const Var<OmbString>& x) { v.text = x; });
}

// mergeFrom combines the inherited settings first. Then, for every member, a's variable wins
// unless it is null, in which case b's is taken.
OmbTextVis::OmbTextVis(const OmbTextVis& a, const OmbTextVis& b) : OmbTextVis(a) {
    mergeFrom(a, b);
    // The lambda is generic so it serves every OmbRef member type. It relies only on the reference
    // testing false when null.
    const auto either = [](const auto& x, const auto& y) { return x ? x : y; };
    alignX = either(a.alignX, b.alignX);
    alignY = either(a.alignY, b.alignY);
    backgroundColor = either(a.backgroundColor, b.backgroundColor);
    backgroundOutlineColor = either(a.backgroundOutlineColor, b.backgroundOutlineColor);
    backgroundOutlineWidth = either(a.backgroundOutlineWidth, b.backgroundOutlineWidth);
    backgroundPadding = either(a.backgroundPadding, b.backgroundPadding);
    characterIndex = either(a.characterIndex, b.characterIndex);
    followLine = either(a.followLine, b.followLine);
    font = either(a.font, b.font);
    haloColor = either(a.haloColor, b.haloColor);
    haloWidth = either(a.haloWidth, b.haloWidth);
    text = either(a.text, b.text);
}

// Only another text visualizer merges. Any other kind gives a null reference, and the flag is
// ignored.
OmbRef<OmbVisualizerBase> OmbTextVis::merge(const OmbVisualizerBase* other, bool) const {
    const auto* t = dynamic_cast<const OmbTextVis*>(other);
    return t ? OmbRef<OmbVisualizerBase>(new OmbTextVis(*this, *t)) : OmbRef<OmbVisualizerBase>();
}

// Members are resolved in order with the fallbacks shown, such as "A text", left and baseline
// alignment, transparent background, outline and halo, and widths of 1. The first failed
// resolution returns false and leaves out partly filled.
bool OmbTextVis::resolveLabel(const OmbReadOnlyAttributes& attributes, double scale, bool smooth, Label& out) const {
    OmbColor halo{0, 0, 0, 0};
    double haloPixels = 1;
    // A value of −1 means the whole text is shown. Only a non-negative index narrows it to one
    // character.
    std::int64_t character = -1;
    if (!resolve(characterIndex, attributes, std::int64_t(-1), character) ||
        !resolve(text, attributes, OmbString("A text"), out.text) ||
        !resolve(color(), attributes, defaultColor(), out.state.textColor) ||
        !resolve(alignX, attributes, OmbAlignX::Left, out.alignX) ||
        !resolve(alignY, attributes, OmbAlignY::Baseline, out.alignY) ||
        !resolve(backgroundColor, attributes, OmbColor(0, 0, 0, 0), out.background) ||
        !resolve(backgroundOutlineColor, attributes, OmbColor(0, 0, 0, 0), out.outline) ||
        !resolve(backgroundOutlineWidth, attributes, 1.0, out.outlineWidth) ||
        !resolve(backgroundPadding, attributes, 0.0, out.padding) ||
        !resolve(followLine, attributes, false, out.followLine) || !resolve(haloColor, attributes, halo, halo) ||
        !resolve(haloWidth, attributes, 1.0, haloPixels))
        return false;
    // With text "Quay", index 2 leaves "a". An index past the last code point leaves empty text,
    // which makes the function return false.
    if (character >= 0) out.text = characterOf(out.text, character);
    // A font string that names no font leaves the default.
    OmbRef<OmbFont> chosen;
    // A font variable that resolves but yields null also falls back to the default font.
    if (!resolve(font, attributes, OmbFont::defaultFont(), chosen) || !chosen) chosen = OmbFont::defaultFont();
    out.state.font = chosen->face();
    // The size is multiplied by the placement scale, so the label grows with the symbol scale.
    out.state.font.size *= scale;
    // A halo is only set up when its colour has nonzero alpha and its width is positive. For
    // haloPixels 1.5 the pen is 3 pixels wide.
    if (halo.a != 0 && haloPixels > 0) {
        OmbPen pen;
        pen.color = halo;
        pen.width = 2 * haloPixels;  // the halo reaches haloPixels beyond the glyphs
        pen.antiAlias = smooth;
        out.state.halo = pen;
    }
    // Empty text yields false, so both callers then produce no node.
    return !out.text.empty();
}

OmbRef<OmbSGNode2> OmbTextVis::labelAt(const OmbInsertPos& position, const Label& label, const Placement& placement,
                                       const OmbCreatePresParams& params) const {
    // The ink box with the baseline start at (0, 0), y down.
    const OmbRect box = params.drawable ? params.drawable->textBounds(label.text, label.state.font)
                                        : OmbRect(0, -label.state.font.size * 0.75,
                                                  label.state.font.size * 0.6 * double(label.text.size()), 0);
    // An invalid box produces no node at all.
    if (box.isInvalid()) return {};
    double dx = 0, dy = 0;
    // dx and dy move the chosen alignment point to the origin, and Left and Baseline keep both at
    // zero. For a box of x 0..24 and y −7.5..0, Middle gives dx −12 and Top gives dy 7.5.
    if (label.alignX == OmbAlignX::Middle) dx = -(box.xmin + box.xmax) / 2;
    if (label.alignX == OmbAlignX::Right) dx = -box.xmax;
    if (label.alignY == OmbAlignY::Top) dy = -box.ymin;
    if (label.alignY == OmbAlignY::Bottom) dy = -box.ymax;
    if (label.alignY == OmbAlignY::Center) dy = -(box.ymin + box.ymax) / 2;
    const double angle = angleAt(position, placement, params) * M_PI / 180;
    const double c = std::cos(angle), s = std::sin(angle);
    // From the label's frame (x along the baseline, y down) to pixels.
    const auto turn = [c, s](double x, double y) { return OmbPoint(x * c + y * s, -x * s + y * c); };
    OmbRef<OmbSGOffsetNode2> node(new OmbSGOffsetNode2(position.point, placement.offset));
    // The box is only emitted when its fill or its outline would be visible.
    if (label.background.a != 0 || label.outline.a != 0) {
        const double p = label.padding;
        OmbPointArray ring;
        // Corners are padded by p, shifted by the alignment, and then turned, so the box rotates
        // with the text.
        for (const OmbPoint& corner : {OmbPoint(box.xmin - p, box.ymin - p), OmbPoint(box.xmax + p, box.ymin - p),
                                       OmbPoint(box.xmax + p, box.ymax + p), OmbPoint(box.xmin - p, box.ymax + p)})
            ring.push_back(turn(corner.x + dx, corner.y + dy));
        OmbSGRenderState2 boxState;
        // The brush is always set, even when it is transparent because only the outline is
        // visible.
        OmbBrush brush;
        brush.color = label.background;
        boxState.brush = brush;
        // The outline pen also requires a positive width. Otherwise the box is fill only.
        if (label.outline.a != 0 && label.outlineWidth > 0) {
            OmbPen pen;
            pen.color = label.outline;
            pen.width = label.outlineWidth;
            pen.join = OmbLineJoin::Miter;
            boxState.pen = pen;
        }
        node->addChild(OmbRef<OmbSGNode2>(
            new OmbSGLeafNode2(OmbRef<OmbSGGeometry2>(new OmbSGPolygon2({ring})), std::move(boxState))));
    }
    node->addChild(OmbRef<OmbSGNode2>(new OmbSGLeafNode2(
        OmbRef<OmbSGGeometry2>(new OmbSGText2(label.text, turn(dx, dy), angle * 180 / M_PI)), label.state)));
    return node;
}

// Only line and polygon features with followLine resolved true are handled. Every other case
// returns a null node.
OmbRef<OmbSGNode2> OmbTextVis::presentAlong(const OmbFeature& feature, const OmbReadOnlyAttributes& attributes,
                                            const OmbCreatePresParams& params) const {
    const OmbGeometry::GeometryType type = feature.geometry()->type();
    Placement placement;
    Label label;
    if ((type != OmbGeometry::Line && type != OmbGeometry::Polygon) ||
        !resolvePlacement(attributes, params, placement) ||
        !resolveLabel(attributes, placement.scale, placement.antiAlias, label) || !label.followLine)
        return {};
    OmbPointArray line;
    // A line geometry uses its own points, while anything else is tried as a polygon and uses its
    // first ring. Fewer than two points means nothing is drawn.
    if (const auto* l = dynamic_cast<const OmbLineGeometry*>(feature.geometry().get()))
        line = l->points();
    else if (const OmbRef<OmbPolygonGeometry> polygon = feature.asPolygon(); polygon && polygon->ringCount())
        line = polygon->points(0);
    if (line.size() < 2) return {};
    // Centred on the line as the screen shows it.
    double length = 0;
    // Segment lengths are summed in geometry units and then converted. For (0,0), (3,4), (3,10)
    // the sum is 5 + 6 = 11, which becomes 22 pixels at 2 pixels per unit.
    for (std::size_t i = 1; i < line.size(); ++i)
        length += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    length *= params.pixelsPerUnit();
    // Without a drawable the width is 0, and a non-finite width drops the centring offset to 0.
    const double width = params.drawable ? params.drawable->textBounds(label.text, label.state.font).width() : 0;
    const double offset = std::isfinite(width) ? OmbLineCandidateGenerator::centredOffset(length, width) : 0;
    OmbRef<OmbLabelOrganizeParams> organize;
    OmbCandidateInfo common;
    // Without organize parameters the text is laid along the line directly. Otherwise a
    // label-organizer node keyed by the feature's iid gets a candidate generator with the same
    // text, state, line and offset.
    if (!organizeParams(attributes, organize, common))
        return OmbLineCandidateGenerator::textAlong(label.text, label.state, line, offset);
    return OmbRef<OmbSGNode2>(new OmbSGLabelOrgNode2(organize, feature.iid(),
                                                     OmbRef<OmbCandidateGenerator>(new OmbLineCandidateGenerator(
                                                         label.text, label.state, line, offset, *organize, common))));
}

OmbRef<OmbSGNode2> OmbTextVis::presentAt(const OmbFeature&, const OmbInsertPos& position,
                                         const OmbReadOnlyAttributes& attributes,
                                         const OmbCreatePresParams& params) const {
    Placement placement;
    Label label;
    // followLine is not checked here, so point placement happens whatever that flag resolves to.
    if (!resolvePlacement(attributes, params, placement) ||
        !resolveLabel(attributes, placement.scale, placement.antiAlias, label))
        return {};
    return labelAt(position, label, placement, params);
}

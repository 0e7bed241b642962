/*
 * Builds the drawn outline of a line or polygon feature as scene-graph nodes. createPresentation2
 * checks the geometry, then initializePresParams resolves the attribute variables for the feature
 * into a pen, a line style and a pixel offset. strokedLines turns the geometry into separate
 * lines, and presentLine draws each of them with those shared parameters. Two line visualizers
 * merge variable by variable, and the first one's set variables win over the second's.
 */
#include <oecore/geometry/linegeometry.h>
#include <oecore/geometry/polygongeometry.h>
#include <oecore/vis/linevis.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbLineVis, OmbVisualizer, "LineVisualizer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLineVis)

namespace {

template <class T>
using Var = OmbRef<OmbAttributeVariable<T>>;

// The given one of two variables, a's first.
template <class T>
Var<T> either(const Var<T>& a, const Var<T>& b) {
    return a ? a : b;
}

}  // namespace

// Each entry exposes one attribute variable under the given name, with a getter and a setter
// lambda over the matching member.
OMB_DESCRIBE_CLASS(OmbLineVis) {
    using L = OmbLineVis;
    d.object<OmbAttributeVariable<bool>>(
        "AntiAlias", [](const L& v) { return v.antiAlias; }, [](L& v, const Var<bool>& x) { v.antiAlias = x; });
    d.object<OmbAttributeVariable<OmbVisualizerLengthUnit>>(
        "LengthUnit", [](const L& v) { return v.lengthUnit; },
        [](L& v, const Var<OmbVisualizerLengthUnit>& x) { v.lengthUnit = x; });
    d.object<OmbAttributeVariable<OmbLineCap>>(
        "LineCap", [](const L& v) { return v.lineCap; }, [](L& v, const Var<OmbLineCap>& x) { v.lineCap = x; });
    d.object<OmbAttributeVariable<OmbLineJoin>>(
        "LineJoin", [](const L& v) { return v.lineJoin; }, [](L& v, const Var<OmbLineJoin>& x) { v.lineJoin = x; });
    d.object<OmbAttributeVariable<double>>(
        "OrthogonalOffset", [](const L& v) { return v.orthogonalOffset; },
        [](L& v, const Var<double>& x) { v.orthogonalOffset = x; });
    d.object<OmbAttributeVariable<OmbRef<OmbLineStyle>>>(
        "Style", [](const L& v) { return v.style; }, [](L& v, const Var<OmbRef<OmbLineStyle>>& x) { v.style = x; });
    d.object<OmbAttributeVariable<double>>(
        "Width", [](const L& v) { return v.width; }, [](L& v, const Var<double>& x) { v.width = x; });
}

// Starts as a copy of a, then takes each listed variable from a when it is set and from b
// otherwise: a without a width and b with width 3 merge to width 3.
OmbLineVis::OmbLineVis(const OmbLineVis& a, const OmbLineVis& b) : OmbLineVis(a) {
    color(either(a.color(), b.color()));
    pickingSupport(either(a.pickingSupport(), b.pickingSupport()));
    antiAlias = either(a.antiAlias, b.antiAlias);
    lengthUnit = either(a.lengthUnit, b.lengthUnit);
    lineCap = either(a.lineCap, b.lineCap);
    lineJoin = either(a.lineJoin, b.lineJoin);
    orthogonalOffset = either(a.orthogonalOffset, b.orthogonalOffset);
    style = either(a.style, b.style);
    width = either(a.width, b.width);
}

// Only another line visualizer can merge; any other kind gives an empty reference. This
// visualizer's own variables take priority.
OmbRef<OmbVisualizerBase> OmbLineVis::merge(const OmbVisualizerBase* other, bool) const {
    const auto* line = dynamic_cast<const OmbLineVis*>(other);
    return line ? OmbRef<OmbVisualizerBase>(new OmbLineVis(*this, *line)) : OmbRef<OmbVisualizerBase>();
}

// Only a width held as a direct value counts; a width from attributes, or none at all, is taken as
// 1. The result is half the width plus one: a width of 6 gives 4, and the fallback gives 1.5.
double OmbLineVis::maxSizeOfEdgeEffects() const {
    double w = 1;
    if (width) width->asDirect() ? w = width->asDirect()->value() : w = 1;
    return w / 2 + 1;
}

bool OmbLineVis::initializePresParams(const OmbFeature* feature, const OmbCreatePresParams& params,
                                      PresParams& out) const {
    OmbAttributeSetList list;
    initializeAttributesForVisualization(list, feature, *params.context);
    const OmbReadOnlyAttributes attributes(list);
    double w = 1, offset = 0;
    bool smooth = false;
    OmbVisualizerLengthUnit unit = OmbVisualizerLengthUnit::Pixels;
    OmbPen& pen = out.pen;
    // Every variable is resolved with its default before any length is converted, so the unit is
    // known by then. The first one that fails stops the chain, and the feature is not drawn.
    if (!resolve(color(), attributes, defaultColor(), pen.color) || !resolve(width, attributes, 1.0, w) ||
        !resolve(orthogonalOffset, attributes, 0.0, offset) ||
        !resolve(lineCap, attributes, OmbLineCap::Round, pen.cap) ||
        !resolve(lineJoin, attributes, OmbLineJoin::Round, pen.join) ||
        !resolve(lengthUnit, attributes, OmbVisualizerLengthUnit::Pixels, unit) ||
        !resolve(antiAlias, attributes, false, smooth) || !resolve(style, attributes, OmbLineStyle::solid(), out.style))
        return false;
    if (!out.style) out.style = OmbLineStyle::solid();
    // Width and offset go through the same unit conversion; a conversion giving infinity or NaN
    // rejects the feature in the final check.
    pen.width = Omb_lengthInPixels(w, unit, params);
    pen.antiAlias = smooth;
    out.offset = Omb_lengthInPixels(offset, unit, params);
    return std::isfinite(pen.width) && std::isfinite(out.offset);
}

OmbRef<OmbSGNode2> OmbLineVis::presentLine(const OmbLineGeometry& line, const PresParams& p,
                                           const OmbCreatePresParams& params) const {
    // With no offset, the resolved style builds the presentation from the line's own points.
    if (p.offset == 0) return p.style->createLineStylePresentation2(line.points(), line.closed(), p.pen);
    // The offset is in pixels; the line in Crs units.
    const OmbRef<OmbLineGeometry> parallel =
        line.parallelLine(p.offset / params.pixelsPerUnit(), p.pen.miterLimit, p.pen.join);
    // An offset of 10 pixels at 2 pixels per unit shifts the line by 5 units; when no parallel
    // line can be built, nothing is drawn.
    if (!parallel) return {};
    // The shifted copy becomes one plain line leaf carrying only the pen.
    OmbSGRenderState2 state;
    state.pen = p.pen;
    return OmbRef<OmbSGNode2>(new OmbSGLeafNode2(
        OmbRef<OmbSGGeometry2>(new OmbSGLine2(parallel->points(), line.closed())), std::move(state)));
}

OmbRef<OmbSGNode2> OmbLineVis::createPresentation2(const OmbFeature* feature, const OmbCreatePresParams& params) const {
    // A missing feature or geometry, a geometry other than a line or polygon, or an invalid one
    // gives no node.
    if (!feature || !feature->geometry()) return {};
    const OmbGeometry& geometry = *feature->geometry();
    if ((geometry.type() != OmbGeometry::Line && geometry.type() != OmbGeometry::Polygon) || !geometry.isValid())
        return {};
    PresParams p;
    if (!initializePresParams(feature, params, p)) return {};
    const std::vector<OmbRef<OmbLineGeometry>> lines = strokedLines(*feature, params);
    OmbRef<OmbSGNode2> node;
    // A single line is returned as its own node. Zero or several lines share one branch, so an
    // empty branch can come back for a polygon with no rings.
    if (lines.size() == 1) {
        node = presentLine(*lines.front(), p, params);
    } else {
        OmbRef<OmbSGBranchNode2> branch(new OmbSGBranchNode2);
        for (const OmbRef<OmbLineGeometry>& line : lines) branch->addChild(presentLine(*line, p, params));
        node = branch;
    }
    if (node) attachPresInfo(*node, feature, params);
    return node;
}

std::vector<OmbRef<OmbLineGeometry>> OmbLineVis::strokedLines(const OmbFeature& feature,
                                                              const OmbCreatePresParams& params) {
    std::vector<OmbRef<OmbLineGeometry>> lines;
    const OmbGeometry& geometry = *feature.geometry();
    if (geometry.type() == OmbGeometry::Line) {
        lines.push_back(OmbRef<OmbLineGeometry>(static_cast<OmbLineGeometry*>(geometry.clone())));
    } else if (params.unclippedFeature && params.unclippedFeature->asPolygon() && !params.updateArea.isInvalid()) {
        // The real rings, cut to the area as lines: never the cut edges.
        const OmbRef<OmbPolygonGeometry> unclipped = params.unclippedFeature->asPolygon();
        // Each ring is closed and wrapped in a temporary feature carrying the original CRS and id,
        // since clipByRect is a feature member; pieces whose geometry is not a line are dropped.
        for (std::size_t i = 0; i < unclipped->ringCount(); ++i) {
            OmbRef<OmbLineGeometry> ring(new OmbLineGeometry(unclipped->points(i)));
            ring->closed(true);
            const OmbRef<OmbFeature> ringFeature(
                new OmbFeature(OmbRef<OmbGeometry>(ring), feature.crs(), feature.id()));
            bool clipped = false;
            std::vector<OmbRef<OmbFeature>> pieces;
            ringFeature->clipByRect(params.updateArea, clipped, pieces, false);
            for (const OmbRef<OmbFeature>& piece : pieces)
                if (auto* l = dynamic_cast<OmbLineGeometry*>(piece->geometry().get()))
                    lines.push_back(OmbRef<OmbLineGeometry>(l));
        }
    } else {
        // Without the unclipped polygon or a valid update area, the feature's own rings are
        // stroked, each closed; a feature for which asPolygon gives null yields no lines.
        const OmbRef<OmbPolygonGeometry> polygon = feature.asPolygon();
        for (std::size_t i = 0; polygon && i < polygon->ringCount(); ++i) {
            OmbRef<OmbLineGeometry> ring(new OmbLineGeometry(polygon->points(i)));
            ring->closed(true);
            lines.push_back(ring);
        }
    }
    return lines;
}

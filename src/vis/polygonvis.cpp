/*
 * Fills a polygon feature as one scene-graph polygon holding all its rings. The brush's colour and
 * anti-aliasing are resolved per feature, and its optional pattern comes from a symbol. The
 * even-odd fill rule makes rings that lie inside others show as holes. Two polygon visualizers
 * merge variable by variable, with the first's set variables taking priority, and merge refuses
 * visualizers of other kinds.
 */
#include <oecore/geometry/polygongeometry.h>
#include <oecore/vis/polygonvis.h>

OMB_DEFINE_ENGINE_CLASS(OmbPolygonVis, OmbVisualizer, "PolygonVisualizer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbPolygonVis)

OMB_DESCRIBE_CLASS(OmbPolygonVis) {
    using P = OmbPolygonVis;
    d.object<OmbAttributeVariable<bool>>(
        "AntiAlias", [](const P& v) { return v.antiAlias; },
        [](P& v, const OmbRef<OmbAttributeVariable<bool>>& x) { v.antiAlias = x; });
    d.object<OmbAttributeVariable<OmbRef<OmbSymbol>>>(
        "Pattern", [](const P& v) { return v.pattern; },
        [](P& v, const OmbRef<OmbAttributeVariable<OmbRef<OmbSymbol>>>& x) { v.pattern = x; });
}

OmbPolygonVis::OmbPolygonVis(const OmbPolygonVis& a, const OmbPolygonVis& b) : OmbPolygonVis(a) {
    color(a.color() ? a.color() : b.color());
    pickingSupport(a.pickingSupport() ? a.pickingSupport() : b.pickingSupport());
    antiAlias = a.antiAlias ? a.antiAlias : b.antiAlias;
    pattern = a.pattern ? a.pattern : b.pattern;
}

OmbRef<OmbVisualizerBase> OmbPolygonVis::merge(const OmbVisualizerBase* other, bool) const {
    const auto* polygon = dynamic_cast<const OmbPolygonVis*>(other);
    return polygon ? OmbRef<OmbVisualizerBase>(new OmbPolygonVis(*this, *polygon)) : OmbRef<OmbVisualizerBase>();
}

OmbRef<OmbSGNode2> OmbPolygonVis::createPresentation2(const OmbFeature* feature,
                                                      const OmbCreatePresParams& params) const {
    const OmbRef<OmbPolygonGeometry> polygon = feature ? feature->asPolygon() : OmbRef<OmbPolygonGeometry>();
    // A feature that is not a polygon, or a polygon with no rings, gives no node.
    if (!polygon || polygon->ringCount() == 0) return {};
    OmbAttributeSetList list;
    initializeAttributesForVisualization(list, feature, *params.context);
    const OmbReadOnlyAttributes attributes(list);
    OmbBrush brush;
    brush.fillRule = OmbFillRule::EvenOdd;
    // Anti-aliasing defaults to on here; a colour or anti-alias value that fails to resolve drops
    // the feature.
    if (!resolve(color(), attributes, defaultColor(), brush.color) ||
        !resolve(antiAlias, attributes, true, brush.antiAlias))
        return {};
    // A pattern that cannot be drawn leaves the colour.
    OmbRef<OmbSymbol> symbol;
    OmbPoint hotSpot;
    // The pattern is taken at scale 1 and its hot spot is discarded; a null image leaves the
    // brush's pattern empty.
    if (resolve(pattern, attributes, OmbRef<OmbSymbol>(), symbol) && symbol) brush.pattern = symbol->image(1, hotSpot);
    std::vector<OmbPointArray> rings;
    for (std::size_t i = 0; i < polygon->ringCount(); ++i) rings.push_back(polygon->points(i));
    OmbSGRenderState2 state;
    state.brush = brush;
    OmbRef<OmbSGNode2> node(
        new OmbSGLeafNode2(OmbRef<OmbSGGeometry2>(new OmbSGPolygon2(std::move(rings))), std::move(state)));
    attachPresInfo(*node, feature, params);
    return node;
}

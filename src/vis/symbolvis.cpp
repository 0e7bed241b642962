/*
 * Presents point features as a raster picture of a symbol that is chosen per feature. The
 * described "Symbol" member holds an attribute variable, and presentAt resolves it against the
 * feature's attributes. presentAt then builds a three-level scene graph: an offset node at the
 * insert position, a transform node that flips and rotates, and a leaf holding the
 * bilinear-filtered picture. merge combines two symbol visualizers through the two-argument
 * constructor.
 */
#include <oecore/vis/symbolvis.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbSymbolVis, OmbPointVis, "SymbolVisualizer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbSymbolVis)

OMB_DESCRIBE_CLASS(OmbSymbolVis) {
    d.object<OmbAttributeVariable<OmbRef<OmbSymbol>>>(
        "Symbol", [](const OmbSymbolVis& v) { return v.symbol; },
        [](OmbSymbolVis& v, const OmbRef<OmbAttributeVariable<OmbRef<OmbSymbol>>>& x) { v.symbol = x; });
}

// Starts as a copy of a and lets mergeFrom combine the inherited settings. It then keeps a's
// symbol variable, or b's when a's is null.
OmbSymbolVis::OmbSymbolVis(const OmbSymbolVis& a, const OmbSymbolVis& b) : OmbSymbolVis(a) {
    mergeFrom(a, b);
    symbol = a.symbol ? a.symbol : b.symbol;
}

// Returns a null reference when other is not a symbol visualizer, so only visualizers of the same
// kind merge. The trailing flag is ignored.
OmbRef<OmbVisualizerBase> OmbSymbolVis::merge(const OmbVisualizerBase* other, bool) const {
    const auto* s = dynamic_cast<const OmbSymbolVis*>(other);
    return s ? OmbRef<OmbVisualizerBase>(new OmbSymbolVis(*this, *s)) : OmbRef<OmbVisualizerBase>();
}

OmbRef<OmbSGNode2> OmbSymbolVis::presentAt(const OmbFeature&, const OmbInsertPos& position,
                                           const OmbReadOnlyAttributes& attributes,
                                           const OmbCreatePresParams& params) const {
    Placement placement;
    OmbRef<OmbSymbol> chosen;
    if (!resolvePlacement(attributes, params, placement)) return {};
    // A symbol string that names no symbol (logged by the parser) shows the dot.
    if (!resolve(symbol, attributes, OmbSymbol::dot(), chosen)) chosen = OmbSymbol::dot();
    OmbPoint hotSpot;
    // image() also fills hotSpot for the requested scale. A null picture from the chosen symbol
    // falls back to the dot, and if even that fails the feature gets no node.
    std::shared_ptr<const OmbImage> picture = chosen ? chosen->image(placement.scale, hotSpot) : nullptr;
    if (!picture) picture = OmbSymbol::dot()->image(placement.scale, hotSpot);
    if (!picture) return {};
    // In pixels with y up inside, so that the picture stands upright.
    const OmbRect rect(-hotSpot.x, hotSpot.y - picture->height, picture->width - hotSpot.x, hotSpot.y);
    // angleAt gives degrees, which are converted to radians here.
    const double angle = angleAt(position, placement, params) * M_PI / 180;
    OmbRef<OmbSGOffsetNode2> at(new OmbSGOffsetNode2(position.point, placement.offset));
    OmbRef<OmbSGTransformNode2> turned(
        new OmbSGTransformNode2(OmbTransform2::scaling(1, -1).then(OmbTransform2::rotation(-angle))));
    turned->addChild(OmbRef<OmbSGNode2>(
        new OmbSGLeafNode2(OmbRef<OmbSGGeometry2>(new OmbSGRaster2(picture, rect, OmbRasterFilter::Bilinear)), {})));
    at->addChild(turned);
    return at;
}

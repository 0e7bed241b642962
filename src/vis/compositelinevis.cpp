/*
 * Builds the scene-graph presentation of a line or polygon feature. A line goes straight to the
 * base visualizer set. A polygon is split into the lines that OmbLineVis::strokedLines returns,
 * and each becomes a line feature of its own that carries the polygon's crs, id and a cloned
 * attribute set. Their presentations sit under one branch node, and presentation info is attached
 * once, to the whole result.
 */
#include <oecore/geometry/linegeometry.h>
#include <oecore/vis/compositelinevis.h>
#include <oecore/vis/linevis.h>

OMB_DEFINE_ENGINE_CLASS(OmbCompositeLineVis, OmbVisSet, "CompositeLineVisualizer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbCompositeLineVis)

OMB_DESCRIBE_CLASS(OmbCompositeLineVis) {}

OmbRef<OmbSGNode2> OmbCompositeLineVis::createPresentation2(const OmbFeature* feature,
                                                            const OmbCreatePresParams& params) const {
    // Missing features or geometry, other geometry types and geometry whose isValid fails all
    // yield an empty ref, so callers must check it.
    if (!feature || !feature->geometry()) return {};
    const OmbGeometry& geometry = *feature->geometry();
    if ((geometry.type() != OmbGeometry::Line && geometry.type() != OmbGeometry::Polygon) || !geometry.isValid())
        return {};
    OmbRef<OmbSGNode2> node;
    if (geometry.type() == OmbGeometry::Line) {
        node = OmbVisSet::createPresentation2(feature, params);
    } else {
        // Each stroked line as a line feature of its own, the polygon's
        // attributes with it.
        OmbCreatePresParams alongLine = params;
        // The pieces get no unclipped feature and no presentation info of their own; the info is
        // attached only to the whole result, for the original feature.
        alongLine.unclippedFeature = nullptr;
        alongLine.addPresentationObjectInfo = false;
        OmbRef<OmbSGBranchNode2> branch(new OmbSGBranchNode2);
        for (const OmbRef<OmbLineGeometry>& line : OmbLineVis::strokedLines(*feature, params)) {
            const OmbRef<OmbFeature> piece(
                new OmbFeature(OmbRef<OmbGeometry>(new OmbLineGeometry(*line)), feature->crs(),
                               OmbRef<OmbAttributeSet>(feature->attributes()->clone()), feature->id()));
            branch->addChild(OmbVisSet::createPresentation2(piece.get(), alongLine));
        }
        node = branch;
    }
    // This runs for both branches, so a line and a polygon both get their info on the node they
    // return.
    attachPresInfo(*node, feature, params);
    return node;
}

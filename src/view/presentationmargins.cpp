// What a feature's presentation covers beyond its bounds, measured by
// presenting it: the partial updates widen a changed place by it, so that
// symbol and label layers need no margins of their own for them.
#include <oecore/ops/renderop.h>
#include <oecore/sg/visitor2.h>
#include <oecore/view/ordinarylayer.h>
#include <oecore/vis/visualizer.h>

#include <algorithm>

namespace {

// The visualizers the chain's visualization operators hold, nearest the
// layer first.
void chainVisualizers(const OmbOperator* op, std::vector<const OmbVisualizer*>& out) {
    if (!op) return;
    if (const auto* render = dynamic_cast<const OmbRenderOp*>(op))
        for (const OmbRef<OmbVisualizerBase>& item : *render->visualizers())
            if (const auto* visualizer = dynamic_cast<const OmbVisualizer*>(item.get())) out.push_back(visualizer);
    for (unsigned i = 0; i < op->nrOfInputs(); ++i) chainVisualizers(op->getInputAt(i).get(), out);
}

// The pixels the node's leaves cover.
OmbRect leafPixels(OmbSGNode2& node, const OmbTransform2& toPixels, OmbDrawable& drawable) {
    OmbLeafVisitor2 leaves(toPixels);
    node.accept(leaves);
    OmbRect covered = OmbRect::invalid();
    for (const OmbLeafVisitor2::Leaf& leaf : leaves.leaves())
        covered.bounds(leaf.leaf->geometry().pixelBounds(leaf.toPixels, leaf.leaf->state(), drawable));
    return covered;
}

}  // namespace

OmbPixelMargins OmbOrdinaryLayer::presentationMargins(const OmbRef<OmbFeature>& feature,
                                                      const UpdateInfo& given) const {
    if (!feature || !given.drawable || !given.layerInfo) return {};
    std::vector<const OmbVisualizer*> visualizers;
    chainVisualizers(input_.get(), visualizers);
    if (visualizers.empty()) return {};

    UpdateInfo info = given;
    adjust(info);
    const OmbLayerInfo& request = *info.layerInfo;
    if (!request.crs) return {};
    const OmbCreatePresParams params = presentationParams(info.drawable.get(), request);

    OmbPixelMargins margins;
    for (const OmbRef<OmbFeature>& piece : feature->projectTo(request.crs, OmbProjectParams())) {
        const OmbRect own = request.viewTransform.apply(piece->bounds());
        if (own.isInvalid()) continue;
        for (const OmbVisualizer* visualizer : visualizers) {
            if (!visualizer->conditionIsTrue(piece.get(), *params.context)) continue;
            const OmbRef<OmbSGNode2> node = visualizer->createPresentation2(piece.get(), params);
            const OmbRect shown = node ? leafPixels(*node, request.viewTransform, *info.drawable) : OmbRect::invalid();
            if (shown.isInvalid()) continue;
            margins.left = std::max(margins.left, own.xmin - shown.xmin);
            margins.right = std::max(margins.right, shown.xmax - own.xmax);
            margins.up = std::max(margins.up, own.ymin - shown.ymin);
            margins.down = std::max(margins.down, shown.ymax - own.ymax);
        }
    }
    return margins;
}

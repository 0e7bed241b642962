/*
 * Holds what all visualizers share: the described PickingSupport and Color variables, pixel scale
 * helpers for presentation parameters, and assembly of the attribute stack a feature is evaluated
 * against. It also attaches presentation info to nodes on request. draw renders one feature
 * directly: its bounds serve as every view area, its condition is checked against an empty
 * context, and its presentation is traversed with a draw visitor.
 */
#include <oecore/sg/visitor2.h>
#include <oecore/vis/visualizer.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbVisualizer, OmbVisualizerBase, "Visualizer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbVisualizer)

OMB_DESCRIBE_CLASS(OmbVisualizer) {
    using V = OmbVisualizer;
    d.object<OmbAttributeVariable<OmbPickingSupport>>(
        "PickingSupport", [](const V& v) { return v.pickingSupport(); },
        [](V& v, const OmbRef<OmbAttributeVariable<OmbPickingSupport>>& p) { v.pickingSupport(p); });
    d.object<OmbAttributeVariable<OmbColor>>(
        "Color", [](const V& v) { return v.color(); }, [](V& v, const V::ColorVar& c) { v.color(c); });
}

const OmbAttributeSetList OmbCreatePresParams::emptyContext;

// The result is the square root of the absolute determinant, the geometric mean of the axis
// scales. Scales 2 and 8 give √16 = 4. A missing drawable, or a zero, NaN or infinite result,
// gives 1.
double OmbCreatePresParams::pixelsPerUnit() const {
    if (!drawable) return 1;
    const double scale = std::sqrt(std::abs(drawable->transform2().determinant()));
    return scale > 0 && std::isfinite(scale) ? scale : 1;
}

// Pixel lengths pass through unchanged, while every other unit is multiplied by pixelsPerUnit.
double Omb_lengthInPixels(double length, OmbVisualizerLengthUnit unit, const OmbCreatePresParams& params) {
    // Nominal metres are taken as metres of a metric view system.
    return unit == OmbVisualizerLengthUnit::Pixels ? length : length * params.pixelsPerUnit();
}

void OmbVisualizer::initializeAttributesForVisualization(OmbAttributeSetList& list, const OmbFeature* feature,
                                                         const OmbAttributeSetList& context) const {
    // The feature's attributes are pushed after the context, so in the stack lookup they override
    // context values with the same keys.
    list.pushAll(context);
    if (feature && feature->attributes()) list.push(feature->attributes());
}

void OmbVisualizer::attachPresInfo(OmbSGNode2& node, const OmbFeature* feature,
                                   const OmbCreatePresParams& params) const {
    // Nothing is attached unless the parameters ask for presentation info.
    if (!params.addPresentationObjectInfo) return;
    OmbSGPresInfo info;
    // The const_casts let the info hold counted references to the feature, which may be null, and
    // to this visualizer.
    info.feature = OmbRef<OmbFeature>(const_cast<OmbFeature*>(feature));
    info.source = OmbRef<OmbRefCnt>(const_cast<OmbVisualizer*>(this));
    info.presType = int(presentationObjectType());
    node.presInfo(std::move(info));
}

void OmbVisualizer::draw(const OmbFeature& feature, OmbDrawable& drawable) const {
    OmbCreatePresParams params;
    params.drawable = &drawable;
    params.viewArea = params.updateArea = params.unrotatedViewArea = feature.bounds();
    // The static empty context gives the condition a valid, empty attribute list.
    if (!conditionIsTrue(&feature, params.emptyContext)) return;
    const OmbRef<OmbSGNode2> node = createPresentation2(&feature, params);
    if (!node) return;
    OmbDrawVisitor2 visitor(drawable);
    node->accept(visitor);
    // This is called after the traversal so that passes still pending in the visitor also reach
    // the drawable.
    visitor.renderRemainingPasses();
}

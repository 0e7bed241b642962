/*
 * A funnel operator that switches its pipeline on or off at each prepare. doPrepare works out
 * active_ from the Enabled flag, the scale range and the optional condition, and hands prepare on
 * only when the switch is active. Get, layer completed and update completed are also handed on
 * only when active, so an inactive switch yields no objects and its input is not prepared.
 */
#include <oecore/ops/switchop.h>

OMB_DEFINE_ENGINE_CLASS(OmbSwitchOp, OmbFunnelOp, "SwitchOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbSwitchOp)

OMB_DESCRIBE_CLASS(OmbSwitchOp) {
    using S = OmbSwitchOp;
    d.property<bool>(
        "Enabled", [](const S& s) { return s.enabled; }, [](S& s, bool v) { s.enabled = v; }, true);
    d.object<OmbCondition>(
        "Condition", [](const S& s) { return s.condition; },
        [](S& s, const OmbRef<OmbCondition>& v) { s.condition = v; });
    d.property<double>(
        "MinScale", [](const S& s) { return s.minScale; }, [](S& s, double v) { s.minScale = v; }, 0.0);
    d.property<double>(
        "MaxScale", [](const S& s) { return s.maxScale; }, [](S& s, double v) { s.maxScale = v; },
        std::numeric_limits<double>::max());
}

void OmbSwitchOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                            const OmbEngineObject* caller) {
    const double scale = layerInfo->dataScale;
    // The scale range is half-open: with MinScale 0 and MaxScale 5000, a scale of 5000 is
    // inactive. Because of short-circuiting, the condition is evaluated on the update context
    // attributes only when the other tests pass.
    active_ = enabled && minScale <= scale && scale < maxScale &&
              (!condition || condition->eval(OmbReadOnlyAttributes(layerInfo->getOrCreateUpdateContext())));
    if (active_) OmbFunnelOp::doPrepare(layerInfo, ids, caller);
}

bool OmbSwitchOp::doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) {
    // An inactive switch returns false at once, which callers read as no more data.
    return active_ && OmbFunnelOp::doGet(holder, caller);
}

void OmbSwitchOp::doLayerCompleted() {
    if (active_) OmbFunnelOp::doLayerCompleted();
}

void OmbSwitchOp::doUpdateCompleted() {
    if (active_) OmbFunnelOp::doUpdateCompleted();
}

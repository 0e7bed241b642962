// OmbSwitchOp: a funnel that yields its inputs only while it is active
// ("SwitchOperator"): enabled, its condition true for the update context
// (or absent), and MinScale <= scale < MaxScale at the request's scale.
#pragma once

#include <oecore/attr/condition.h>
#include <oecore/ops/operatorinputs.h>

#include <limits>

class OmbSwitchOp : public OmbFunnelOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbSwitchOp() = default;
    OmbSwitchOp* clone() const override { return new OmbSwitchOp(*this); }

    bool enabled = true;
    OmbRef<OmbCondition> condition;
    double minScale = 0;
    double maxScale = std::numeric_limits<double>::max();

    // The result of the last prepare.
    bool active() const noexcept { return active_; }

protected:
    OmbSwitchOp(const OmbSwitchOp& other) = default;

    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;
    void doLayerCompleted() override;
    void doUpdateCompleted() override;

private:
    bool active_ = false;
};

// OmbProjectOp: carries features into the request's system
// ("ProjectOperator"), with its OmbProjectParams (densification of long
// edges). A feature the conversion splits (at the border of a world that
// wraps around) yields its pieces on consecutive gets with the same
// visualizers; one that does not convert (a point outside the target's
// domain) is skipped, and logged at debug level once per prepare.
#pragma once

#include <oecore/ops/operatorinputs.h>

class OmbProjectOp : public OmbUnaryOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbProjectOp();
    explicit OmbProjectOp(const OmbRef<OmbOperator>& input);
    OmbProjectOp* clone() const override { return new OmbProjectOp(*this); }

    const OmbRef<OmbProjectParams>& projectParameters() const noexcept { return params_; }
    // Null restores the defaults.
    void projectParameters(const OmbRef<OmbProjectParams>& params);
    // Features skipped since the last prepare because they did not convert.
    std::size_t skippedFeatures() const noexcept { return skipped_; }

protected:
    OmbProjectOp(const OmbProjectOp& other);

    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;

private:
    OmbRef<OmbProjectParams> params_;
    OmbRef<OmbCrs> target_;
    OmbPieceQueue pieces_;
    std::size_t skipped_ = 0;
};

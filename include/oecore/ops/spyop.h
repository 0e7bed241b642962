// OmbSpyOp: passes features through unchanged while telling what flows
// ("SpyOperator"): to a log file (the request, each feature with its
// attributes, points and raster values as asked, and a summary) and to the
// listeners registered with addDependent.
#pragma once

#include <oecore/ops/operatorinputs.h>

#include <fstream>

// A listener to a spy operator; calls come on the reading thread.
class OmbSpyOpSink : public OmbRefCnt {
public:
    // The request's system and its areas (the area, then the extended area
    // when there is one).
    virtual void sendPrepare(const OmbRef<OmbCrs>& crs, const std::vector<OmbRect>& rects) = 0;
    virtual void sendGeoObject(const OmbRef<OmbFeature>& feature) = 0;
    // The layer has read everything.
    virtual void sendFinish() = 0;
};

class OmbSpyOp : public OmbUnaryOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbSpyOp() = default;
    explicit OmbSpyOp(const OmbRef<OmbOperator>& input) : OmbUnaryOp(input) {}
    OmbSpyOp* clone() const override { return new OmbSpyOp(*this); }

    // No log without a file name.
    OmbString fileName;
    bool attributes = true;
    bool points = false;
    bool rasterValues = false;
    bool summary = true;
    bool clearLogEveryUpdate = false;

    void addDependent(const OmbRef<OmbSpyOpSink>& sink);
    void removeDependent(const OmbRef<OmbSpyOpSink>& sink);

protected:
    // Listeners stay with the original.
    OmbSpyOp(const OmbSpyOp& other);

    // OmbXIOException when the log cannot be opened.
    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;
    void doLayerCompleted() override;
    void doUpdateCompleted() override;

private:
    void logFeature(const OmbFeature& feature);

    std::vector<OmbRef<OmbSpyOpSink>> sinks_;
    std::ofstream log_;
    bool clearNext_ = true;
    std::size_t features_ = 0;
    std::size_t pointCount_ = 0;
};

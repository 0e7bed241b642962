// OmbSplitOp: one input shared by any number of consumers ("SplitOperator").
//
// Each consumer (caller) prepares and reads as it would any input. Requests
// of callers on one thread that are alike (the same area, scales, reference
// point, view and system, and the same selected ids) are served from one
// pull of the input, cached as read-only features until the update
// completes; the input is prepared and read once per distinct request.
// While the operator has at most one consumer there is nothing to share:
// each request streams from the input, without a cache.
//
// Thread safety: the state is kept per thread, so several threads may read
// at once, each with its own requests; pulls from the input are serialised
// by the operator's lock and check for abort before each feature.
#pragma once

#include <oecore/ops/operatorinputs.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

class OmbSplitOp : public OmbUnaryOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbSplitOp();
    explicit OmbSplitOp(const OmbRef<OmbOperator>& input);
    OmbSplitOp* clone() const override { return new OmbSplitOp(*this); }
    ~OmbSplitOp() override;

    // Consumers are counted: taking always succeeds.
    bool isOwned() const override { return consumers_.load() > 0; }
    bool takeOwnership(int argument) override;
    void releaseOwnership() override;
    void resetPerformanceCounter() override;

    // Whether caller has an open request on the calling thread.
    bool preparedBy(const OmbEngineObject* caller) const;
    // The calling thread's counter for caller: its gets, and the features
    // pulled for its request. Empty for an unknown caller.
    OmbPerformanceCounter getPerformanceCounter(const OmbEngineObject* caller) const;
    // How often the input was prepared and read in all.
    std::uint64_t pulls() const noexcept { return pulls_.load(); }

protected:
    OmbSplitOp(const OmbSplitOp& other);

    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;
    // The input completes as soon as a request is pulled.
    void doLayerCompleted() override {}
    void doUpdateCompleted() override;
    void doFlushCache(bool deep) override;

private:
    struct Request;
    struct Reader;
    struct ThreadState;

    // The calling thread's state, made on first use; under the lock.
    ThreadState& stateOfThisThread();
    void pull(Request& request);
    // The next feature of a streaming request; the reader ends with it.
    bool stream(ThreadState& state, std::map<const OmbEngineObject*, Reader>::iterator reader, OmbGeoHolder& holder);

    mutable std::mutex lock_;
    std::map<std::thread::id, std::unique_ptr<ThreadState>> states_;
    std::atomic<int> consumers_{0};
    std::atomic<std::uint64_t> pulls_{0};
};

// OmbOperator: one stage of the chain that produces a layer's features.
//
// A consumer prepares the top operator with the request (an OmbLayerInfo)
// and pulls features with get until it returns false; every operator
// forwards to its inputs with itself as the caller. Then layerCompleted
// once the layer has read everything, and updateCompleted once the whole
// view update has finished.
//
// An operator feeds one consumer: setting it as an input claims it, and a
// second consumer is refused with OmbXSharingViolation ("input"). A split
// operator (OmbSplitOp) feeds any number.
//
// Thread safety: one reader at a time (the split operator excepted);
// flushCache and the ownership calls may come from any thread.
#pragma once

#include <oecore/attr/featureattribute.h>
#include <oecore/core/performancecounter.h>
#include <oecore/core/resourceobject.h>
#include <oecore/core/vec.h>
#include <oecore/data/featurequery.h>
#include <oecore/geometry/id.h>
#include <oecore/ops/geoholder.h>
#include <oecore/ops/layerinfo.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class OmbOperator;

// The source-to-copy map of a graph being copied, so that an operator two
// consumers share (through a split operator) is copied once and stays shared.
class OmbOperatorMap {
public:
    // The copy made of source so far; null when none.
    OmbRef<OmbOperator> find(const OmbOperator* source) const;
    void add(const OmbOperator* source, const OmbRef<OmbOperator>& copy);

    // The copy of an input for the operator being copied, through the map
    // of the copy in progress (see Copy).
    static OmbRef<OmbOperator> copyOfInput(const OmbRef<OmbOperator>& input);

    // Held by a copy constructor while it copies its inputs: a copy that
    // starts there gets a map of its own for the whole graph below.
    class Copy {
    public:
        Copy();
        ~Copy();
        Copy(const Copy&) = delete;
        Copy& operator=(const Copy&) = delete;

    private:
        std::unique_ptr<OmbOperatorMap> own_;
    };

    // Makes a map the one the copy constructors of the current thread use.
    class Scope {
    public:
        explicit Scope(OmbOperatorMap* map);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        OmbOperatorMap* previous_;
    };

private:
    std::map<const OmbOperator*, OmbRef<OmbOperator>> copies_;
};

// What a chain's data covers, in a system; the chain answers for the data
// sets at its leaves.
class OmbBoundsCalculator : public OmbRefCnt {
public:
    // The bounds in crs; an invalid rectangle when unknown.
    virtual OmbRect bounds(const OmbRef<OmbCrs>& crs) = 0;
};

class OmbOperator : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using Ids = OmbVec<OmbId>;

    ~OmbOperator() override;

    // A copy of the operator and, through the map, of its inputs.
    virtual OmbRef<OmbOperator> cloneWithMap(OmbOperatorMap* map) const;
    // Null past the inputs.
    virtual const OmbRef<OmbOperator>& getInputAt(unsigned index) const;
    virtual unsigned nrOfInputs() const { return 0; }
    virtual void resetPerformanceCounter();
    virtual bool isOwned() const { return owned_.load() != 0; }
    // Claims the operator for a consumer; false when it has one.
    virtual bool takeOwnership(int argument);
    virtual void releaseOwnership();
    // Adds the attributes the chain's features carry; the inputs' by default.
    virtual void getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema);

    // The whole graph below this operator copied, sharing what it shares.
    OmbRef<OmbOperator> deepCopy(OmbOperatorMap* map = nullptr) const;

    void prepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids, const OmbEngineObject* caller);
    // The next feature into holder; false at the end.
    bool get(OmbGeoHolder& holder, const OmbEngineObject* caller);
    void layerCompleted();
    void updateCompleted();

    // Asks for a cache flush at the start of the next prepare; deep makes it
    // reach the inputs. A deep request stays deep until a flush is done.
    void flushCache(bool deep);
    bool hasPendingFlush() const noexcept { return flushPending_.load(); }
    // Flushes op's caches at once.
    static void doFlushOperator(const OmbRef<OmbOperator>& op, bool deep);

    // The features the chain yields for an area of crs, outside an update:
    // a request is made for the area at scale 0; features failing the
    // query's condition are left out.
    OmbRef<OmbFeatureEnumerator> getFeatures(const OmbRef<OmbCrs>& crs, const OmbRef<OmbFeatureQuery>& query);
    // The first raster feature the chain yields for an area; null when none.
    OmbRef<OmbFeature> getRasterFeature(const OmbRef<OmbCrs>& crs, const OmbRect& area);
    // The ids of the data sets the chain reads.
    void getDataSources(std::vector<std::uint64_t>& ids);
    OmbRef<OmbBoundsCalculator> getBoundsCalculator();

    // Pushes the sets of parent, then set (later sets win).
    static void initializeAttributesList(OmbAttributeSetList& list, const OmbRef<OmbAttributeSet>& set,
                                         const OmbAttributeSetList& parent);
    static void initializeAttributesList(OmbAttributeSetList& list, const OmbFeature& feature,
                                         const OmbAttributeSetList& parent);

    const OmbRef<const OmbLayerInfo>& layerInfo() const noexcept { return layerInfo_; }
    bool diagnostic() const noexcept { return diagnostic_; }
    void diagnostic(bool on) { diagnostic_ = on; }
    const OmbPerformanceCounter& performanceCounter() const noexcept { return performanceCounter_; }

protected:
    // severalReaders: the operator serves several threads at once and keeps
    // its request, counters and diagnostics per caller; the base then only
    // performs flushes and passes the calls on.
    explicit OmbOperator(bool severalReaders = false) : severalReaders_(severalReaders) {}
    OmbOperator(const OmbOperator& other);

    virtual void doFlushCache(bool deep);
    virtual bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller);
    virtual void doGetDataSources(std::vector<std::uint64_t>& ids);
    virtual void doLayerCompleted();
    virtual void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                           const OmbEngineObject* caller);
    virtual void doUpdateCompleted();
    virtual OmbRef<OmbBoundsCalculator> doGetBoundsCalculator();

    // Claims input for this operator; OmbXSharingViolation ("input") when
    // another consumer has it. Null passes.
    static void claimInput(const OmbRef<OmbOperator>& input);
    static void releaseInput(const OmbRef<OmbOperator>& input);

    OmbPerformanceCounter& counter() noexcept { return performanceCounter_; }

private:
    // Whether the completion calls apply: prepared, and not answering with
    // the diagnostic raster.
    bool completes() const;
    void performPendingFlush();

    const bool severalReaders_;
    std::atomic<bool> everPrepared_{false};
    OmbRef<const OmbLayerInfo> layerInfo_;
    bool diagnostic_ = false;
    std::atomic<bool> flushPending_{false};
    std::atomic<bool> flushDeep_{false};
    OmbPerformanceCounter performanceCounter_;
    std::atomic<int> owned_{0};
    OmbRef<OmbFeature> diagnosticFeature_;
    bool diagnosticDelivered_ = false;
};

// Prepares an operator for a request and reports the layer completed when
// the scope ends, however it ends.
class OmbOperatorPrepareGuard {
public:
    OmbOperatorPrepareGuard(const OmbRef<OmbOperator>& op, const OmbRef<const OmbLayerInfo>& layerInfo,
                            const OmbRef<OmbOperator::Ids>& ids, const OmbEngineObject* caller);
    ~OmbOperatorPrepareGuard();
    OmbOperatorPrepareGuard(const OmbOperatorPrepareGuard&) = delete;
    OmbOperatorPrepareGuard& operator=(const OmbOperatorPrepareGuard&) = delete;

private:
    OmbRef<OmbOperator> op_;
};

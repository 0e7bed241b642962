// OmbReadOp: the leaf of a chain, reading a data set ("ReadOperator").
//
// Prepare initialises the data set, brings the request's area into the
// data set's system and queries it; get hands out the features one by one.
// When the request has an extended area, the features of that area that do
// not reach the first one follow (the others were delivered already). Each
// feature is taken from the request's feature budget, when it has one; a
// spent budget ends the read.
#pragma once

#include <oecore/data/dataset.h>
#include <oecore/ops/operator.h>

class OmbReadOp : public OmbOperator {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbReadOp() = default;
    explicit OmbReadOp(const OmbRef<OmbDataSet>& dataSet, const OmbRef<OmbQuery>& query = {});
    OmbReadOp* clone() const override { return new OmbReadOp(*this); }
    ~OmbReadOp() override;

    const OmbRef<OmbDataSet>& dataSet() const noexcept { return dataSet_; }
    void dataSet(const OmbRef<OmbDataSet>& dataSet) { dataSet_ = dataSet; }
    const OmbRef<OmbQuery>& query() const noexcept { return query_; }
    void query(const OmbRef<OmbQuery>& query) { query_ = query; }

    void getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema) override;

protected:
    OmbReadOp(const OmbReadOp& other);

    // OmbXReadOpNoDataSet without a data set.
    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;
    void doGetDataSources(std::vector<std::uint64_t>& ids) override;
    void doLayerCompleted() override;
    // A deep flush reaches the data set's caches.
    void doFlushCache(bool deep) override;
    OmbRef<OmbBoundsCalculator> doGetBoundsCalculator() override;

private:
    // The area in the data set's system; false when it has no image there.
    bool areaInDataSet(const OmbLayerInfo& info, const OmbRect& area, OmbRect& out) const;
    OmbRef<OmbFeature> next();

    OmbRef<OmbDataSet> dataSet_;
    OmbRef<OmbQuery> query_;
    OmbRef<OmbQueryResult> result_;
    // The second area, queried once the first is read; the first, whose
    // features it skips.
    OmbRect pendingExtended_ = OmbRect::invalid();
    OmbRect firstArea_ = OmbRect::invalid();
    bool readingExtended_ = false;
    OmbRef<Ids> ids_;
};

// OmbDataSetSet: several data sets answering as one. Queries combine the
// members' results; features keep their member's ids, so a look-up goes to
// the member (OmbDataSet::dataSet(id.dsid)). Every member must be in the
// set's Crs.
#pragma once

#include <oecore/core/refvec.h>
#include <oecore/data/dataset.h>

class OmbDataSetSet : public OmbDataSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using DataSets = OmbRefVec<OmbDataSet>;

    // In WGS 84 long/lat unless given another system.
    OmbDataSetSet();
    explicit OmbDataSetSet(const OmbRef<OmbCrs>& crs);
    OmbDataSetSet* clone() const override { return new OmbDataSetSet(*this); }

    // OmbXDataSetSetIllegalCrs for a member in another system.
    void add(const OmbRef<OmbDataSet>& dataSet);
    const OmbRef<DataSets>& dataSets() const noexcept { return dataSets_; }

    void iids(std::vector<std::uint64_t>& out) const override;

protected:
    // Initialises the members, so that their failures are the set's.
    void doInitialize() override;
    OmbRect doBounds() override;
    OmbRef<OmbQueryResult> doQuery(const OmbLayerInfo* layerInfo, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                   const std::vector<OmbId>* ids) override;

private:
    OmbRef<DataSets> dataSets_{new DataSets};
};

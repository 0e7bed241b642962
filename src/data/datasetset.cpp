/*
 * Combines member data sets that all share this set's coordinate reference system into one data
 * set. add admits a member only if it is non-null and its system equals the set's own.
 * Initialization, bounds, ids and queries are passed on to each member in insertion order, and
 * their results are merged. The described DataSets property feeds its members through add, so
 * loading from a description applies the same check.
 */
#include <oecore/core/exception.h>
#include <oecore/data/datasetset.h>

OMB_DEFINE_ENGINE_CLASS(OmbDataSetSet, OmbDataSet, "DataSetSet", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbDataSetSet)

OMB_DESCRIBE_CLASS(OmbDataSetSet) {
    using S = OmbDataSetSet;
    d.object<OmbCrs>(
        "Crs", [](const S& s) { return s.crs(); }, [](S& s, const OmbRef<OmbCrs>& v) { s.crs(v); });
    d.collection<S::DataSets>("DataSets", "DataSetCollection", &S::dataSets,
                              [](S& s, const OmbRef<S::DataSets>& members) {
                                  // Each described member goes through add, so a member in the
                                  // wrong system throws here too; members are appended to whatever
                                  // the set already holds.
                                  for (const OmbRef<OmbDataSet>& member : *members) s.add(member);
                              });
    d.property<bool>(
        "SuppressInitializationErrors", [](const S& s) { return s.suppressInitializationErrors(); },
        [](S& s, bool v) { s.suppressInitializationErrors(v); });
}

OmbDataSetSet::OmbDataSetSet() : OmbDataSet(OmbCrs::wgs84LongLat()) {}

OmbDataSetSet::OmbDataSetSet(const OmbRef<OmbCrs>& crs) : OmbDataSet(crs) {}

void OmbDataSetSet::add(const OmbRef<OmbDataSet>& dataSet) {
    if (!dataSet) OMB_THROW(NullValue, "dataSet", "DataSetSet.add");
    // The systems are compared by value, not by reference identity. Two separately built but equal
    // systems pass.
    if (!(*dataSet->crs() == *crs()))
        OMB_THROW(DataSetSetIllegalCrs, dataSet->name(), crs()->name(),
                  "the members of a DataSetSet must use its coordinate reference system");
    dataSets_->add(dataSet);
}

void OmbDataSetSet::iids(std::vector<std::uint64_t>& out) const {
    OmbDataSet::iids(out);
    // The set's own ids come first, followed by each member's ids in member order, all appended to
    // the same vector.
    for (const OmbRef<OmbDataSet>& member : *dataSets_) member->iids(out);
}

void OmbDataSetSet::doInitialize() {
    for (const OmbRef<OmbDataSet>& member : *dataSets_) member->initialize();
}

OmbRect OmbDataSetSet::doBounds() {
    // Starts invalid, so a set with no members reports invalid bounds.
    OmbRect all = OmbRect::invalid();
    for (const OmbRef<OmbDataSet>& member : *dataSets_) all.bounds(member->bounds());
    return all;
}

OmbRef<OmbQueryResult> OmbDataSetSet::doQuery(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                              const OmbRef<OmbQuery>& query, const std::vector<OmbId>* ids) {
    OmbRef<OmbQueryResultSuperSet> all(new OmbQueryResultSuperSet);
    // Every member receives the same layer info, window, query and id filter; the superset holds
    // their results in member order.
    for (const OmbRef<OmbDataSet>& member : *dataSets_) all->addQueryResult(member->query(layerInfo, rect, query, ids));
    return all;
}

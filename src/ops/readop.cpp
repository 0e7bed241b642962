/*
 * Reads features from a data set for a layer, optionally limited to an id list. doPrepare converts
 * the layer's area and extended area into the data set's system and queries the main area. next()
 * drains that query, then queries the extended area and skips features that overlap the main area.
 * A memory data set without an id list answers both areas in one query. doGet charges each feature
 * against the layer's feature budget and stops reading once the budget is spent.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/exception.h>
#include <oecore/data/memorydataset.h>
#include <oecore/ops/readop.h>

OMB_DEFINE_ENGINE_CLASS(OmbReadOp, OmbOperator, "ReadOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbReadOp)

OMB_DESCRIBE_CLASS(OmbReadOp) {
    d.object<OmbDataSet>(
        "DataSet", [](const OmbReadOp& o) { return o.dataSet(); },
        [](OmbReadOp& o, const OmbRef<OmbDataSet>& v) { o.dataSet(v); });
    d.object<OmbQuery>(
        "Query", [](const OmbReadOp& o) { return o.query(); },
        [](OmbReadOp& o, const OmbRef<OmbQuery>& v) { o.query(v); });
}

namespace {

// The data set's bounds in the system asked for.
class DataSetBounds : public OmbBoundsCalculator {
public:
    explicit DataSetBounds(OmbRef<OmbDataSet> dataSet) : dataSet_(std::move(dataSet)) {}
    OmbRect bounds(const OmbRef<OmbCrs>& crs) override {
        const OmbRect own = dataSet_->bounds();
        OmbRect out = OmbRect::invalid();
        // Bounds are returned unprojected when they are invalid or either system is unknown. A
        // failed projection gives an invalid rectangle.
        if (own.isInvalid() || !crs || !dataSet_->crs()) return own;
        return dataSet_->crs()->projectTo(*crs, own, out) ? out : OmbRect::invalid();
    }

private:
    OmbRef<OmbDataSet> dataSet_;
};

std::vector<OmbId>* idList(const OmbRef<OmbOperator::Ids>& ids) {
    // An empty id list counts as no list, so the query is not restricted by ids.
    return ids && !ids->empty() ? const_cast<std::vector<OmbId>*>(&ids->items()) : nullptr;
}

}  // namespace

OmbReadOp::OmbReadOp(const OmbRef<OmbDataSet>& dataSet, const OmbRef<OmbQuery>& query)
    : dataSet_(dataSet), query_(query) {}

OmbReadOp::OmbReadOp(const OmbReadOp& other)
    : OmbOperator(other), dataSet_(other.dataSet_), query_(other.query_ ? other.query_->clone() : nullptr) {}

OmbReadOp::~OmbReadOp() = default;

void OmbReadOp::getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema) {
    if (dataSet_) dataSet_->getAttributeSchema(schema, query_);
}

bool OmbReadOp::areaInDataSet(const OmbLayerInfo& info, const OmbRect& area, OmbRect& out) const {
    const OmbRef<OmbCrs>& own = dataSet_->crs();
    // No projection is needed for the infinite area, for an unknown system on either side, or for
    // equal systems.
    if (area == OmbRect::infinite() || !info.crs || !own || *info.crs == *own) {
        out = area;
        return true;
    }
    return info.crs->projectTo(*own, area, out);
}

void OmbReadOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids, const OmbEngineObject*) {
    result_ = OmbRef<OmbQueryResult>();
    pendingExtended_ = firstArea_ = OmbRect::invalid();
    readingExtended_ = false;
    // Preparing without a data set throws, naming the operator, or "ReadOperator" when it has no
    // name.
    if (!dataSet_) OMB_THROW(ReadOpNoDataSet, name().empty() ? OmbString::literal("ReadOperator") : name());
    dataSet_->initialize();
    const OmbLayerInfo& info = *layerInfo;
    OmbRect area, extended = OmbRect::invalid();
    const bool hasArea = areaInDataSet(info, info.area, area);
    // If the extended area cannot be projected, it is dropped and only the main area is read.
    if (!info.extendedArea.isInvalid() && !areaInDataSet(info, info.extendedArea, extended))
        extended = OmbRect::invalid();
    // If the main area cannot be projected, no main query runs and only the extended area may be
    // read.
    if (!hasArea) area = OmbRect::invalid();
    ids_ = ids;
    auto* memory = dynamic_cast<OmbMemoryDataSet*>(dataSet_.get());
    // The atomic query covers both areas, so pendingExtended_ stays invalid and next() ends once
    // this result is drained.
    if (memory && !idList(ids)) {
        result_ = memory->queryAtomic(&info, area, extended, query_);
        return;
    }
    if (!area.isInvalid()) result_ = dataSet_->query(&info, area, query_, idList(ids));
    pendingExtended_ = extended;
    firstArea_ = area;
}

OmbRef<OmbFeature> OmbReadOp::next() {
    for (;;) {
        if (result_)
            while (OmbRef<OmbFeature> feature = result_->getNext())
                if (!readingExtended_ || firstArea_.isInvalid() || !feature->bounds().overlap(firstArea_))
                    return feature;
        if (pendingExtended_.isInvalid()) return {};
        // The extended query runs at most once per prepare, because pendingExtended_ is cleared
        // right after.
        result_ = dataSet_->query(layerInfo().get(), pendingExtended_, query_, idList(ids_));
        pendingExtended_ = OmbRect::invalid();
        readingExtended_ = true;
    }
}

bool OmbReadOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    holder.clear();
    OmbRef<OmbFeature> feature = next();
    if (!feature) return false;
    // Once the budget is spent, both the current result and the pending extended query are
    // dropped, so later calls return false.
    if (!layerInfo()->takeFromFeatureBudget()) {
        result_ = OmbRef<OmbQueryResult>();
        pendingExtended_ = OmbRect::invalid();
        return false;
    }
    holder.geoObject(feature);
    result_->addVisualizers(holder);
    return true;
}

void OmbReadOp::doGetDataSources(std::vector<std::uint64_t>& ids) {
    if (dataSet_) dataSet_->iids(ids);
}

void OmbReadOp::doLayerCompleted() {
    result_ = OmbRef<OmbQueryResult>();
    pendingExtended_ = OmbRect::invalid();
}

void OmbReadOp::doFlushCache(bool deep) {
    if (deep && dataSet_) dataSet_->flushCache();
}

OmbRef<OmbBoundsCalculator> OmbReadOp::doGetBoundsCalculator() {
    if (!dataSet_) return {};
    return OmbRef<OmbBoundsCalculator>(new DataSetBounds(dataSet_));
}

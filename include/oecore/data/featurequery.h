// Feature-level reading for applications and tools, outside the operator
// chains: an area and an optional condition on the attributes, answered
// with an enumerator of copies.
#pragma once

#include <oecore/attr/condition.h>
#include <oecore/core/refcnt.h>
#include <oecore/geometry/feature.h>

#include <vector>

class OmbFeatureQuery : public OmbRefCnt {
public:
    OmbFeatureQuery() = default;
    OmbFeatureQuery(const OmbRect& area, OmbRef<OmbCondition> condition)
        : area(area), condition(std::move(condition)) {}

    // In the data set's system; the whole plane by default.
    OmbRect area = OmbRect::infinite();
    // Features whose attributes fail it are left out; none: all pass.
    OmbRef<OmbCondition> condition;

    bool accepts(const OmbFeature& feature) const { return !condition || condition->eval(feature.attributes()); }
    // The query, or one for everything when there is none.
    static const OmbFeatureQuery& orEverything(const OmbRef<OmbFeatureQuery>& query) {
        static const OmbFeatureQuery everything;
        return query ? *query : everything;
    }
};

class OmbFeatureEnumerator : public OmbRefCnt {
public:
    explicit OmbFeatureEnumerator(std::vector<OmbRef<OmbFeature>> features) : features_(std::move(features)) {}
    // The next feature; null after the last.
    OmbRef<OmbFeature> next() { return position_ < features_.size() ? features_[position_++] : OmbRef<OmbFeature>(); }
    std::size_t count() const noexcept { return features_.size(); }

private:
    std::vector<OmbRef<OmbFeature>> features_;
    std::size_t position_ = 0;
};

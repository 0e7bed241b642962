// Query results: forward-only sources of features, pulled with getNext
// until it gives null. A result belongs to the reader that asked for it.
#pragma once

#include <oecore/core/refcnt.h>
#include <oecore/geometry/feature.h>

#include <cstdint>
#include <vector>

class OmbGeoHolder;

class OmbQueryResult : public OmbRefCnt {
public:
    ~OmbQueryResult() override = default;
    // The next feature; null after the last.
    virtual OmbRef<OmbFeature> getNext() = 0;
    // Adds the visualizers the result carries to a presentation holder;
    // plain results carry none.
    virtual void addVisualizers(OmbGeoHolder&) {}
    // How many features the result holds; 0 when unknown.
    virtual std::int64_t featureCount() const { return 0; }
};

// The features of a vector, in order.
class OmbSimpleResult : public OmbQueryResult {
public:
    OmbSimpleResult() = default;
    explicit OmbSimpleResult(std::vector<OmbRef<OmbFeature>> features) : features_(std::move(features)) {}
    OmbRef<OmbFeature> getNext() override {
        return position_ < features_.size() ? features_[position_++] : OmbRef<OmbFeature>();
    }
    std::int64_t featureCount() const override { return static_cast<std::int64_t>(features_.size()); }

protected:
    std::vector<OmbRef<OmbFeature>> features_;
    std::size_t position_ = 0;
};

// One feature, once.
class OmbSingleResult : public OmbQueryResult {
public:
    explicit OmbSingleResult(OmbRef<OmbFeature> feature) : feature_(std::move(feature)) {}
    OmbRef<OmbFeature> getNext() override { return std::exchange(feature_, OmbRef<OmbFeature>()); }
    std::int64_t featureCount() const override { return 1; }

private:
    OmbRef<OmbFeature> feature_;
};

// The copies a memory data set query made, taken over without copying.
class OmbMemoryDataSetResult : public OmbSimpleResult {
public:
    explicit OmbMemoryDataSetResult(std::vector<OmbRef<OmbFeature>>& features) { features_.swap(features); }
};

// Several results one after the other; an exhausted one is dropped.
class OmbQueryResultSuperSet : public OmbQueryResult {
public:
    void addQueryResult(const OmbRef<OmbQueryResult>& result) {
        if (result) results_.push_back(result);
    }
    OmbRef<OmbFeature> getNext() override;
    std::int64_t featureCount() const override;

private:
    std::vector<OmbRef<OmbQueryResult>> results_;
    std::size_t current_ = 0;
};

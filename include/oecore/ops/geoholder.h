// OmbGeoHolder: one item of an operator chain's stream: a feature, the
// visualizers attached to it so far, in order, and the parameters that
// carried it into the view's system.
#pragma once

#include <oecore/geometry/feature.h>
#include <oecore/geometry/projectparams.h>
#include <oecore/ops/visualizerbase.h>

#include <deque>
#include <vector>

class OmbGeoHolder {
public:
    void geoObject(const OmbRef<OmbFeature>& feature) { feature_ = feature; }
    const OmbRef<OmbFeature>& geoReadOnly() const noexcept { return feature_; }
    // The feature in a form the caller may change: a copy in its place when
    // it is read-only (shared by caches and other readers).
    const OmbRef<OmbFeature>& geoReadWrite();

    void addVisualizer(const OmbRef<OmbVisualizerBase>& visualizer) { visualizers_.push_back(visualizer); }
    // OmbXRangeError past the end (index == count appends).
    void insertVisualizer(std::size_t index, const OmbRef<OmbVisualizerBase>& visualizer);
    void removeVisualizer(std::size_t index);
    const OmbRef<OmbVisualizerBase>& visualizer(std::size_t index) const;
    std::size_t nVisualizers() const noexcept { return visualizers_.size(); }
    void visualizers(std::vector<OmbRef<OmbVisualizerBase>>& out) const { out = visualizers_; }
    const std::vector<OmbRef<OmbVisualizerBase>>& visualizers() const noexcept { return visualizers_; }
    void clearVisualizers() { visualizers_.clear(); }

    // The feature before the chain cut it to the area (so that outlines
    // follow only its real edges); null when it was not cut.
    const OmbRef<OmbFeature>& unclipped() const noexcept { return unclipped_; }
    void unclipped(const OmbRef<OmbFeature>& feature) { unclipped_ = feature; }

    const OmbRef<OmbProjectParams>& projParams() const noexcept { return projParams_; }
    void projParams(const OmbRef<OmbProjectParams>& params) { projParams_ = params; }

    // Empties the holder for the next item.
    void clear();

private:
    OmbRef<OmbFeature> feature_;
    std::vector<OmbRef<OmbVisualizerBase>> visualizers_;
    OmbRef<OmbFeature> unclipped_;
    OmbRef<OmbProjectParams> projParams_;
};

// The pieces an operator made of one item (cut, split or grown into
// several features), handed out one a get with the visualizers and
// parameters of the item they came from.
class OmbPieceQueue {
public:
    // Puts the first piece into holder in place of its feature and keeps
    // the rest; false, with holder untouched, when there are none.
    bool start(OmbGeoHolder& holder, const std::vector<OmbRef<OmbFeature>>& pieces);
    // The next kept piece into holder; false when none is left.
    bool next(OmbGeoHolder& holder);
    void clear();

private:
    std::deque<OmbRef<OmbFeature>> pieces_;
    std::vector<OmbRef<OmbVisualizerBase>> visualizers_;
    OmbRef<OmbFeature> unclipped_;
    OmbRef<OmbProjectParams> params_;
};

// OmbGeoHolder: one item of an operator chain's stream: a feature, the
// visualizers attached to it so far, in order, and the parameters that
// carried it into the view's system.
#pragma once

#include <oecore/geometry/feature.h>
#include <oecore/geometry/projectparams.h>
#include <oecore/ops/visualizerbase.h>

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

    const OmbRef<OmbProjectParams>& projParams() const noexcept { return projParams_; }
    void projParams(const OmbRef<OmbProjectParams>& params) { projParams_ = params; }

    // Empties the holder for the next item.
    void clear();

private:
    OmbRef<OmbFeature> feature_;
    std::vector<OmbRef<OmbVisualizerBase>> visualizers_;
    OmbRef<OmbProjectParams> projParams_;
};

/*
 * Keeps one feature together with its visualizers, unclipped original and projection parameters,
 * with bounds-checked visualizer editing. OmbPieceQueue hands one feature out as several pieces.
 * start puts the first piece into the holder and stores the rest along with the holder's side
 * data. Each next call rebuilds the holder around the following piece with that same side data
 * until the queue is empty.
 */
#include <oecore/core/exception.h>
#include <oecore/ops/geoholder.h>

#include <string>

namespace {

void checkIndex(std::size_t index, std::size_t limit) {
    // Throws RangeError naming the index and the exclusive limit.
    if (index >= limit)
        OMB_THROW(RangeError, OmbString(std::to_string(index)), "a visualizer index of OmbGeoHolder",
                  OmbString("below " + std::to_string(limit)));
}

}  // namespace

const OmbRef<OmbFeature>& OmbGeoHolder::geoReadWrite() {
    // Copy-on-write: a read-only feature is replaced by its clone before write access is given, so
    // the shared original is not changed through this holder. A null feature stays null.
    if (feature_ && feature_->isReadOnly()) feature_ = OmbRef<OmbFeature>(feature_->clone());
    return feature_;
}

void OmbGeoHolder::insertVisualizer(std::size_t index, const OmbRef<OmbVisualizerBase>& visualizer) {
    // The limit is size + 1 because inserting at index == size appends.
    checkIndex(index, visualizers_.size() + 1);
    visualizers_.insert(visualizers_.begin() + std::ptrdiff_t(index), visualizer);
}

void OmbGeoHolder::removeVisualizer(std::size_t index) {
    checkIndex(index, visualizers_.size());
    visualizers_.erase(visualizers_.begin() + std::ptrdiff_t(index));
}

const OmbRef<OmbVisualizerBase>& OmbGeoHolder::visualizer(std::size_t index) const {
    checkIndex(index, visualizers_.size());
    return visualizers_[index];
}

void OmbGeoHolder::clear() {
    feature_ = OmbRef<OmbFeature>();
    visualizers_.clear();
    unclipped_ = OmbRef<OmbFeature>();
    projParams_ = OmbRef<OmbProjectParams>();
}

bool OmbPieceQueue::start(OmbGeoHolder& holder, const std::vector<OmbRef<OmbFeature>>& pieces) {
    if (pieces.empty()) return false;
    holder.geoObject(pieces.front());
    // The first piece is already in the holder, so only the rest are queued.
    pieces_.assign(pieces.begin() + 1, pieces.end());
    visualizers_ = holder.visualizers();
    unclipped_ = holder.unclipped();
    params_ = holder.projParams();
    return true;
}

bool OmbPieceQueue::next(OmbGeoHolder& holder) {
    if (pieces_.empty()) return false;
    // clear drops the previous piece's visualizers first, so adding them again does not pile them
    // up.
    holder.clear();
    holder.geoObject(pieces_.front());
    for (const OmbRef<OmbVisualizerBase>& v : visualizers_) holder.addVisualizer(v);
    holder.unclipped(unclipped_);
    holder.projParams(params_);
    pieces_.pop_front();
    return true;
}

void OmbPieceQueue::clear() {
    pieces_.clear();
    visualizers_.clear();
    unclipped_ = OmbRef<OmbFeature>();
    params_ = OmbRef<OmbProjectParams>();
}

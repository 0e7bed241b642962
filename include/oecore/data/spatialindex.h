// OmbSpatialIndex: the spatial index of file-backed data sets. An R*-tree
// whose boxes are kept in 16 bits a coordinate relative to the index's
// bounds (OmbBoxQuantizer), each with a data item (a file number for the
// multi-file data set). Window queries never miss an entry whose rectangle
// meets the window; they may add a few that only share a cell with it, so
// callers check the features themselves.
//
// One thread at a time may change an index; queries alone may run together.
#pragma once

#include <oecore/linalg/rect.h>
#include <oecore/rstartree/boxquantizer.h>
#include <oecore/rstartree/rstartree.h>

#include <vector>

template <class Data>
class OmbSpatialIndex {
public:
    explicit OmbSpatialIndex(const OmbRect& bounds)
        : bounds_(bounds), quantizer_(bounds.xmin, bounds.ymin, bounds.xmax, bounds.ymax) {}

    const OmbRect& indexBounds() const noexcept { return bounds_; }
    std::size_t size() const noexcept { return tree_.size(); }
    std::size_t memoryUsage() const noexcept { return tree_.memoryUsage(); }
    void setUnderflowCutOff(int cutOff) { tree_.setUnderflowCutOff(cutOff); }

    // The rectangle is clipped to the index bounds first.
    void insert(const OmbRect& rect, const Data& data) { tree_.insert(entryBox(rect), data); }
    bool remove(const OmbRect& rect, const Data& data) { return tree_.remove(entryBox(rect), data); }
    template <class Visit>
    bool windowQuery(const OmbRect& window, Visit&& visit) const {
        // Outside the bounds there is nothing, not even the entries that
        // clipping left on the edge.
        if (!window.overlap(bounds_)) return true;
        return tree_.windowQuery(quantizer_.window(window.xmin, window.ymin, window.xmax, window.ymax),
                                 [&visit](const OmbBoxQuantizer::Box&, const Data& d) { return visit(d); });
    }
    void query(const OmbRect& window, std::vector<Data>& out) const {
        windowQuery(window, [&out](const Data& d) {
            out.push_back(d);
            return true;
        });
    }
    // The tree, for writers of its structure.
    const OmbRStarTree<std::uint16_t, Data>& tree() const noexcept { return tree_; }
    // The stored box, back in coordinates.
    OmbRect storedRect(const OmbRect& rect) const {
        OmbRect r;
        quantizer_.back(entryBox(rect), r.xmin, r.ymin, r.xmax, r.ymax);
        return r;
    }

private:
    OmbBoxQuantizer::Box entryBox(const OmbRect& r) const { return quantizer_.entry(r.xmin, r.ymin, r.xmax, r.ymax); }

    OmbRect bounds_;
    OmbBoxQuantizer quantizer_;
    OmbRStarTree<std::uint16_t, Data> tree_;
};

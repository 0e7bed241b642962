// OmbUpdateRegion ("UpdateRegion"): where features changed, per data set,
// so that a view redraws only those places (OmbView::update with a region).
// An OmbChangeCollector fills one from what memory data sets report; an
// application may also add the bounds of each feature it inserts, removes
// or changes (before and after a move) itself. The view widens each place
// by the layers' margins and by the feature's presentation (see
// OmbOrdinaryLayer::presentationMargins).
//
// Thread safety: one thread at a time.
#pragma once

#include <oecore/core/engineobject.h>
#include <oecore/geometry/feature.h>
#include <oecore/linalg/rect.h>

#include <cstdint>
#include <map>
#include <vector>

// A pixel rectangle with inclusive corners; empty when x2 < x1 or y2 < y1.
struct OmbIntRect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool empty() const noexcept { return x2 < x1 || y2 < y1; }
    // Overlapping or sharing an edge.
    bool touches(const OmbIntRect& o) const noexcept {
        return !empty() && !o.empty() && x1 <= o.x2 + 1 && o.x1 <= x2 + 1 && y1 <= o.y2 + 1 && o.y1 <= y2 + 1;
    }
    friend bool operator==(const OmbIntRect&, const OmbIntRect&) = default;
    // The whole pixels a rectangle in pixel coordinates covers on a width
    // by height drawable; empty when it misses the drawable or is invalid
    // or not finite.
    static OmbIntRect covering(const OmbRect& pixels, int width, int height);
};

class OmbUpdateRegion : public OmbEngineObject {
    OMB_DECLARE_ENGINE_CLASS()

public:
    // A changed place in the data set's system, with the feature when known
    // (its presentation may reach beyond its bounds).
    struct DirtyRect {
        OmbRect rect;
        OmbRef<OmbFeature> feature;
    };
    using Map = std::map<std::uint64_t, std::vector<DirtyRect>>;

    OmbUpdateRegion* clone() const override { return new OmbUpdateRegion(*this); }

    // The feature's bounds under its data set's id (from the feature's id);
    // features without one are left out.
    void addBounds(const OmbRef<OmbFeature>& feature);
    void addBounds(const OmbRef<OmbFeature>& feature, const OmbRect& rect);
    void clear() { rects_.clear(); }
    bool empty() const noexcept { return rects_.empty(); }
    Map::const_iterator begin() const { return rects_.begin(); }
    Map::const_iterator end() const { return rects_.end(); }

    // Rectangles that touch or overlap joined: each result grows the first
    // remaining rectangle by every later one that touches it, once over.
    static std::vector<OmbIntRect> clusterRectangles(std::vector<OmbIntRect> rects);

private:
    Map rects_;
};

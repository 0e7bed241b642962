/*
 * Collects the rectangles of changed features per dataset and turns pixel rectangles into
 * whole-pixel ones that clusterRectangles can merge. covering snaps outward to pixel edges and
 * clips to the drawable. clusterRectangles joins rects that touch in one pass over the list.
 */
#include <oecore/view/updateregion.h>

#include <algorithm>
#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbUpdateRegion, OmbEngineObject, "UpdateRegion", 0)

OmbIntRect OmbIntRect::covering(const OmbRect& pixels, int width, int height) {
    // Invalid or non-finite input gives an empty rect.
    if (pixels.isInvalid() || !std::isfinite(pixels.xmin) || !std::isfinite(pixels.ymin) ||
        !std::isfinite(pixels.xmax) || !std::isfinite(pixels.ymax))
        return {};
    // Clamped before the casts, so that far values stay in range.
    const OmbIntRect r{static_cast<int>(std::max(0.0, std::floor(pixels.xmin))),
                       static_cast<int>(std::max(0.0, std::floor(pixels.ymin))),
                       static_cast<int>(std::min(double(width), std::ceil(pixels.xmax))) - 1,
                       static_cast<int>(std::min(double(height), std::ceil(pixels.ymax))) - 1};
    // E.g. pixels from (-3.2, 1.5) to (10.1, 20) in an 8 by 30 drawable give x1 0, y1 1, x2 7, y2
    // 19. A rect starting at or past the right or bottom edge gives an empty rect.
    return r.x1 < width && r.y1 < height ? r : OmbIntRect();
}

void OmbUpdateRegion::addBounds(const OmbRef<OmbFeature>& feature) {
    if (feature) addBounds(feature, feature->bounds());
}

void OmbUpdateRegion::addBounds(const OmbRef<OmbFeature>& feature, const OmbRect& rect) {
    // Features without an id and invalid rects are dropped. Rects are grouped by dataset id and
    // keep their feature.
    if (!feature || feature->id().isEmpty() || rect.isInvalid()) return;
    rects_[feature->id().dsid].push_back({rect, feature});
}

std::vector<OmbIntRect> OmbUpdateRegion::clusterRectangles(std::vector<OmbIntRect> rects) {
    // Fewer than two rects need no merging and come back unchanged.
    if (rects.size() < 2) return rects;
    std::vector<OmbIntRect> clusters;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        OmbIntRect grown = rects[i];
        // Rects already merged into an earlier one were emptied and are skipped.
        if (grown.empty()) continue;
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            if (!grown.touches(rects[j])) continue;
            // grown is tested against each later rect after it has grown, so a rect that touches
            // only the union of earlier merges joins too.
            grown = {std::min(grown.x1, rects[j].x1), std::min(grown.y1, rects[j].y1), std::max(grown.x2, rects[j].x2),
                     std::max(grown.y2, rects[j].y2)};
            rects[j] = OmbIntRect();
        }
        clusters.push_back(grown);
    }
    return clusters;
}

// Partial updates after data changes: dirty rectangles of a data set into
// pixel rectangles of the view, clustered and redrawn.
#include <oecore/data/dataset.h>
#include <oecore/view/layerset.h>
#include <oecore/view/ordinarylayer.h>
#include <oecore/view/view.h>

#include <algorithm>

namespace {

// The ordinary layers under layer whose chains read the data set.
void layersReading(const OmbRef<OmbLayer>& layer, std::uint64_t dataSetId, std::vector<OmbOrdinaryLayer*>& out) {
    if (auto* set = dynamic_cast<OmbLayerSet*>(layer.get())) {
        for (const OmbRef<OmbLayer>& child : *set->layers()) layersReading(child, dataSetId, out);
        return;
    }
    auto* ordinary = dynamic_cast<OmbOrdinaryLayer*>(layer.get());
    if (!ordinary || !ordinary->input()) return;
    std::vector<std::uint64_t> sources;
    ordinary->input()->getDataSources(sources);
    if (std::find(sources.begin(), sources.end(), dataSetId) != sources.end()) out.push_back(ordinary);
}

// Whether a set that places its children together (labels) reads the data
// set; such sets are flushed, to organize anew.
bool placedTogetherReads(const OmbRef<OmbLayer>& layer, std::uint64_t dataSetId) {
    auto* set = dynamic_cast<OmbLayerSet*>(layer.get());
    if (!set) return false;
    if (set->placesChildrenTogether()) {
        std::vector<OmbOrdinaryLayer*> readers;
        layersReading(layer, dataSetId, readers);
        if (!readers.empty()) set->flushCache(false);
        return !readers.empty();
    }
    bool reads = false;
    for (const OmbRef<OmbLayer>& child : *set->layers()) reads = placedTogetherReads(child, dataSetId) || reads;
    return reads;
}

void widen(OmbRect& pixels, const OmbPixelMargins& margins) {
    pixels.xmin -= margins.left;
    pixels.xmax += margins.right;
    pixels.ymin -= margins.up;
    pixels.ymax += margins.down;
}

}  // namespace

void OmbView::update(const OmbRef<OmbUpdateRegion>& region, bool force) {
    if (!updateEnabled_ || !region || region->empty() || !drawable_) return;
    const OmbRect shown = area();
    if (!(shown.width() > 0) || !(shown.height() > 0) || drawable_->width() <= 0 || drawable_->height() <= 0) return;
    if (is3d_ || drawable_->swap() || drawable_->asExternalDrawable()) {
        update(force);
        return;
    }
    // A change under labels placed together may move labels anywhere.
    bool whole = false;
    for (const auto& [dataSetId, dirty] : *region)
        for (const OmbRef<OmbLayer>& layer : *layers_) whole = placedTogetherReads(layer, dataSetId) || whole;
    if (whole) {
        update(force);
        return;
    }
    for (const auto& [dataSetId, dirty] : *region) updateRegion(dataSetId, dirty, force);
}

void OmbView::updateRegion(std::uint64_t dataSetId, const std::vector<OmbUpdateRegion::DirtyRect>& dirty, bool force) {
    const OmbRef<OmbDataSet> dataSet = OmbDataSet::dataSet(dataSetId);
    if (!dataSet) return;
    std::vector<OmbOrdinaryLayer*> readers;
    for (const OmbRef<OmbLayer>& layer : *layers_) layersReading(layer, dataSetId, readers);
    if (readers.empty()) return;

    // The request as a full update would make it: the drawing system, the
    // size of a pixel in it, the update context the visualizers see.
    OmbLayer::UpdateInfo request;
    request.layerInfo = OmbRef<OmbLayerInfo>(new OmbLayerInfo);
    request.drawable = drawable_;
    OmbRect bounds;
    const OmbRect shown = calculateAreasToUpdate(nullptr, bounds);
    initLayerInfo(*request.layerInfo, shown, bounds, nullptr, false);
    const OmbLayerInfo& info = *request.layerInfo;
    const OmbRef<OmbCrs>& from = dataSet->crs();
    const bool onScreen = from && *from == *OmbCrs::screenCoordinateSystem();

    std::vector<OmbIntRect> pixels;
    for (const OmbUpdateRegion::DirtyRect& d : dirty) {
        OmbRect rect = d.rect;
        if (onScreen)
            rect = info.viewTransform.inverse().apply(d.rect);
        else if (from && info.crs && *from != *info.crs && !from->projectTo(*info.crs, d.rect, rect))
            continue;
        OmbRect covered = OmbRect::invalid();
        for (const OmbOrdinaryLayer* layer : readers) {
            OmbRect withMargins = rect;
            layer->addMarginGet(withMargins, request.layerInfo);
            OmbRect layerPixels = info.viewTransform.apply(withMargins);
            if (d.feature) widen(layerPixels, layer->presentationMargins(d.feature, request));
            covered.bounds(layerPixels);
        }
        // Smoothed edges reach into the next pixel. Far or infinite places
        // are cut to the drawable first, so that they are redrawn, not lost.
        covered.extend(1, 1);
        const OmbRect drawn(0, 0, drawable_->width(), drawable_->height());
        const OmbIntRect r = OmbIntRect::covering(covered.clipByCopy(drawn), drawable_->width(), drawable_->height());
        if (!r.empty()) pixels.push_back(r);
    }
    for (const OmbIntRect& cluster : OmbUpdateRegion::clusterRectangles(pixels))
        update(OmbRect(cluster.x1, cluster.y1, cluster.x2 + 1, cluster.y2 + 1), force);
}

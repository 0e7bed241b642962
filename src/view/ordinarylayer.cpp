/*
 * Draws a layer by pulling features from one input operator chain and turning each into
 * scene-graph nodes with the visualizers the chain attached to it. doUpdate picks one of three
 * paths from the cache mode and the kind of pass. internalUpdate reads and shows directly.
 * updateStatic keeps the nodes of one read and shows them again until its frame no longer fits.
 * updateDynamic adds nodes from reads of areas not yet covered and skips features it already
 * holds. All three read through internalUpdate, which widens the query area by the margins and
 * hands each feature's nodes to show or to a sink; changing the input or the cache mode drops both
 * caches.
 */
#include <oecore/core/abort.h>
#include <oecore/core/exception.h>
#include <oecore/view/ordinarylayer.h>
#include <oecore/vis/visualizer.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbOrdinaryLayer, OmbLayer, "OrdinaryLayer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbOrdinaryLayer)

OMB_DESCRIBE_CLASS(OmbOrdinaryLayer) {
    using L = OmbOrdinaryLayer;
    // CacheMode goes through the cacheMode setter rather than the field, so a change read from a
    // description also drops the caches.
    d.property<OmbOrdinaryLayerCacheMode>(
        "CacheMode", [](const L& l) { return l.cacheMode(); },
        [](L& l, OmbOrdinaryLayerCacheMode m) { l.cacheMode(m); }, OmbOrdinaryLayerCacheMode::None);
    d.property<double>(
        "GeographicMargin", [](const L& l) { return l.geographicMargin; },
        [](L& l, double m) { l.geographicMargin = m; }, 0.0);
    // Input is attached through input(), which claims the operator and throws SharingViolation
    // when the claim fails.
    d.object<OmbOperator>(
        "Input", [](const L& l) { return l.input(); }, [](L& l, const OmbRef<OmbOperator>& op) { l.input(op); });
    d.property<int>(
        "PixelMarginDown", [](const L& l) { return l.pixelMarginDown; }, [](L& l, int m) { l.pixelMarginDown = m; }, 0);
    d.property<int>(
        "PixelMarginLeft", [](const L& l) { return l.pixelMarginLeft; }, [](L& l, int m) { l.pixelMarginLeft = m; }, 0);
    d.property<int>(
        "PixelMarginRight", [](const L& l) { return l.pixelMarginRight; }, [](L& l, int m) { l.pixelMarginRight = m; },
        0);
    d.property<int>(
        "PixelMarginUp", [](const L& l) { return l.pixelMarginUp; }, [](L& l, int m) { l.pixelMarginUp = m; }, 0);
}

namespace {

// Equal ids (or, without one, equal bounds) are the same feature.
std::string cacheKey(const OmbFeature& feature) {
    // A feature with an id keys on its dataset and object id, e.g. dsid 3 and goid 17 give "3:17".
    if (!feature.id().isEmpty()) return std::to_string(feature.id().dsid) + ":" + std::to_string(feature.id().goid);
    // Without geometry the bounds are OmbRect::invalid(), so all features that have neither id nor
    // geometry print the same bounds and share one key.
    const OmbRect b = feature.geometry() ? feature.geometry()->bounds() : OmbRect::invalid();
    char text[128];
    // %.17g prints each double with enough digits to round-trip, so bounds that differ in a
    // coordinate give different keys.
    std::snprintf(text, sizeof text, "@%.17g,%.17g,%.17g,%.17g", b.xmin, b.ymin, b.xmax, b.ymax);
    return text;
}

// The presentation of one feature through the visualizers the chain gave it.
void present(const OmbGeoHolder& holder, const OmbLayer::UpdateInfo& info, const OmbLayerInfo& request,
             std::vector<OmbRef<OmbSGNode2>>& out) {
    const OmbFeature* feature = holder.geoReadOnly().get();
    // A holder without a feature presents nothing.
    if (!feature) return;
    OmbCreatePresParams params = OmbOrdinaryLayer::presentationParams(info.drawable.get(), request);
    params.unclippedFeature = holder.unclipped();
    // Selection styling applies only when the update draws selectable features and the request
    // asks for selection visualization.
    params.selection = info.drawAsSelectable && request.selectionVisualization;
    for (const OmbRef<OmbVisualizerBase>& item : holder.visualizers()) {
        // Only OmbVisualizer entries are used; other kinds are skipped, as are visualizers whose
        // condition is false for this feature in the request's context. A null presentation adds
        // no node.
        const auto* visualizer = dynamic_cast<const OmbVisualizer*>(item.get());
        if (!visualizer || !visualizer->conditionIsTrue(feature, *params.context)) continue;
        if (OmbRef<OmbSGNode2> node = visualizer->createPresentation2(feature, params)) out.push_back(node);
    }
}

}  // namespace

// Builds the parameters shared by every feature of one request; the context is the address of the
// request's update context, taken through getOrCreateUpdateContext.
OmbCreatePresParams OmbOrdinaryLayer::presentationParams(OmbDrawable* drawable, const OmbLayerInfo& request) {
    OmbCreatePresParams params;
    params.drawable = drawable;
    params.viewArea = request.bounds;
    params.updateArea = request.area;
    params.unrotatedViewArea = request.updateRect;
    params.viewRotation = request.cameraBearing;
    params.context = &request.getOrCreateUpdateContext();
    return params;
}

// Copies the margins and the cache mode but not the caches. The input goes through
// OmbOperatorMap::copyOfInput and is attached with input(), which claims it and drops the caches.
OmbOrdinaryLayer::OmbOrdinaryLayer(const OmbOrdinaryLayer& other)
    : OmbLayer(other),
      pixelMarginLeft(other.pixelMarginLeft),
      pixelMarginRight(other.pixelMarginRight),
      pixelMarginUp(other.pixelMarginUp),
      pixelMarginDown(other.pixelMarginDown),
      geographicMargin(other.geographicMargin),
      cacheMode_(other.cacheMode_) {
    input(OmbOperatorMap::copyOfInput(other.input_));
}

OmbOrdinaryLayer::~OmbOrdinaryLayer() {
    // Releases the claim that input() took on the operator.
    if (input_) input_->releaseOwnership();
}

void OmbOrdinaryLayer::input(const OmbRef<OmbOperator>& op) {
    // Setting the same operator does nothing. The new operator is claimed before the old one is
    // released, so a failed claim throws and leaves the current input and caches in place.
    if (op == input_) return;
    if (op && !op->takeOwnership(0)) OMB_THROW(SharingViolation, OmbString::literal("input"));
    if (input_) input_->releaseOwnership();
    input_ = op;
    // Both caches hold nodes from the old chain, so any change of input drops them.
    dropCaches();
}

void OmbOrdinaryLayer::cacheMode(OmbOrdinaryLayerCacheMode mode) {
    // Only a real change of mode drops the caches.
    if (mode == cacheMode_) return;
    cacheMode_ = mode;
    dropCaches();
}

// After this the next update in a caching mode reads from the chain again.
void OmbOrdinaryLayer::dropCaches() {
    buffer_.reset();
    cache_.reset();
}

// Widens rect in place and leaves an invalid rect as it is. Pixel margins scale by the layer's
// units per pixel, e.g. pixelMarginLeft 10 at 2.5 units per pixel lowers xmin by 25. The
// geographic margin in meters is turned into units with the CRS's meters per unit at the rect's
// center, e.g. 100 m at 2 m per unit gives 50 units. It is skipped when there is no CRS, when that
// lookup fails, or when it gives a factor that is not positive.
void OmbOrdinaryLayer::addMarginGet(OmbRect& rect, const OmbRef<OmbLayerInfo>& info) const {
    if (rect.isInvalid()) return;
    rect.xmin -= pixelMarginLeft * info->unitsPerPixelX;
    rect.xmax += pixelMarginRight * info->unitsPerPixelX;
    rect.ymin -= pixelMarginDown * info->unitsPerPixelY;
    rect.ymax += pixelMarginUp * info->unitsPerPixelY;
    double mx = 0, my = 0;
    if (geographicMargin > 0 && info->crs && info->crs->metersXY(rect.center(), mx, my) && mx > 0 && my > 0)
        rect.extend(geographicMargin / mx, geographicMargin / my);
}

OmbRef<OmbBoundsCalculator> OmbOrdinaryLayer::getBoundsCalculator() const {
    // Without an input a null calculator is returned, and getBoundsOfDataSets then gives an
    // invalid rect.
    return input_ ? input_->getBoundsCalculator() : OmbRef<OmbBoundsCalculator>();
}

OmbRef<OmbFeatureEnumerator> OmbOrdinaryLayer::getFeatures(const OmbRef<OmbCrs>& crs,
                                                           const OmbRef<OmbFeatureQuery>& query) {
    return input_ ? input_->getFeatures(crs, query) : OmbRef<OmbFeatureEnumerator>();
}

OmbRect OmbOrdinaryLayer::getBoundsOfDataSets(const OmbRef<OmbCrs>& crs) {
    const OmbRef<OmbBoundsCalculator> bounds = getBoundsCalculator();
    return bounds ? bounds->bounds(crs) : OmbRect::invalid();
}

void OmbOrdinaryLayer::getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema) {
    if (input_) input_->getAttributeSchema(schema);
}

void OmbOrdinaryLayer::doFlushCache(bool deep) {
    dropCaches();
    // A shallow flush only drops this layer's caches; a deep one also flushes the input chain.
    if (deep && input_) OmbOperator::doFlushOperator(input_, true);
}

void OmbOrdinaryLayer::doUpdateCompleted() {
    if (input_) input_->updateCompleted();
}

// Reads with the adjusted info but maps each node through toView with the info as given. The
// caches are neither used nor filled. Because a sink is passed, finishPasses is not called here.
void OmbOrdinaryLayer::doCreatePresentation2(const UpdateInfo& given, std::vector<OmbRef<OmbSGNode2>>& nodes) {
    UpdateInfo info = given;
    adjust(info);
    internalUpdate(info, OmbRect::invalid(),
                   [this, &nodes, &given](const OmbFeature&, std::vector<OmbRef<OmbSGNode2>>& presented) {
                       for (const OmbRef<OmbSGNode2>& node : presented) nodes.push_back(toView(node, given));
                   });
}

void OmbOrdinaryLayer::doUpdate(const UpdateInfo& given) {
    // Selection passes skip a layer that is not selectable before any adjusting or reading.
    if (given.selectionPass && !selectable()) return;
    UpdateInfo info = given;
    adjust(info);
    // Dynamic caching throws when the update already runs under a caching layer, that is when
    // cacheLevel is not 0.
    if (cacheMode_ == OmbOrdinaryLayerCacheMode::Dynamic && info.layerInfo->cacheLevel != 0)
        OMB_THROW(InvalidOperation,
                  name() + OmbString(": Cache mode Dynamic not supported under another cached layer."));
    const DrawingState drawing(given);
    // Caching applies only to full drawing passes. It is not used when only ids are wanted, in a
    // selection pass, or under selection visualization. Static caching also needs keptByCaller to
    // be false; otherwise the pass reads directly.
    const bool cachable = !info.onlyIds && !info.selectionPass && !info.layerInfo->selectionVisualization;
    if (cachable && cacheMode_ == OmbOrdinaryLayerCacheMode::Static && !info.keptByCaller)
        updateStatic(info);
    else if (cachable && cacheMode_ == OmbOrdinaryLayerCacheMode::Dynamic)
        updateDynamic(info);
    else
        internalUpdate(info);
}

void OmbOrdinaryLayer::internalUpdate(const UpdateInfo& info, const OmbRect& area, const Sink& sink,
                                      const std::function<bool(const OmbFeature&)>& wanted) {
    if ((info.selectionPass && !selectable()) || !input_) return;
    // An invalid area means the whole area of the layer info.
    OmbRect query = area.isInvalid() ? info.layerInfo->area : area;
    addMarginGet(query, info.layerInfo);
    // The request is a clone, so widening its area and raising its cache level leave the caller's
    // info untouched.
    OmbRef<OmbLayerInfo> request(info.layerInfo->clone());
    request->area = query;
    // Static mode, or a caller that keeps the result, asks the chain for cache level 2, but only
    // when no level is set already.
    if ((cacheMode_ == OmbOrdinaryLayerCacheMode::Static || info.keptByCaller) && request->cacheLevel == 0)
        request->cacheLevel = 2;
    ++chainReads_;
    // The chain stays prepared for this request and the wanted ids while the guard lives, which
    // covers the whole read loop.
    const OmbOperatorPrepareGuard prepared(input_, request, info.ids, this);
    OmbGeoHolder holder;
    std::vector<OmbRef<OmbSGNode2>> presented;
    while (input_->get(holder, this)) {
        // Each feature first gives an abort or interrupt the chance to stop the read.
        Omb_checkAbortAndInterrupt();
        const OmbRef<OmbFeature>& feature = holder.geoReadOnly();
        // The filter runs before counting, so features it skips are neither counted nor presented.
        if (!feature || (wanted && !wanted(*feature))) continue;
        // presented is reused for every feature, so it is cleared first.
        presented.clear();
        counter().addItems(1);
        present(holder, info, *request, presented);
        // With a sink the nodes go to it and are not shown. Without one they are shown at once,
        // and the passes are finished after the loop.
        if (sink)
            sink(*feature, presented);
        else
            show(info, presented);
    }
    if (!sink) finishPasses(info);
}

void OmbOrdinaryLayer::show(const UpdateInfo& info, const std::vector<OmbRef<OmbSGNode2>>& nodes) const {
    // Without a visitor nothing is drawn; otherwise each node is mapped by toView before the
    // visitor accepts it.
    if (!info.visitor) return;
    for (const OmbRef<OmbSGNode2>& node : nodes) toView(node, info)->accept(*info.visitor);
}

// --- kept presentation ------------------------------------------------------------

void OmbOrdinaryLayer::updateStatic(const UpdateInfo& info) {
    // The buffer is rebuilt when it is absent or its frame no longer fits the current one. A
    // rebuild reads the whole bounds once, or the area when the bounds are invalid, and keeps
    // every node. Until then the kept nodes are shown without reading.
    const Frame now = Frame::of(info, info.layerInfo->area);
    if (!buffer_ || !buffer_->frame.fits(now, true)) {
        buffer_ = std::make_unique<StaticBuffer>();
        buffer_->frame =
            Frame::of(info, info.layerInfo->bounds.isInvalid() ? info.layerInfo->area : info.layerInfo->bounds);
        std::vector<OmbRef<OmbSGNode2>>& kept = buffer_->nodes;
        internalUpdate(info, buffer_->frame.area, [&kept](const OmbFeature&, std::vector<OmbRef<OmbSGNode2>>& nodes) {
            kept.insert(kept.end(), nodes.begin(), nodes.end());
        });
    }
    show(info, buffer_->nodes);
    finishPasses(info);
}

void OmbOrdinaryLayer::updateDynamic(const UpdateInfo& info) {
    const Frame now = Frame::of(info, info.layerInfo->area);
    // The cache starts over when its frame no longer fits, when it holds more than
    // dynamicCacheLimit features, or when it holds more covered rects than a thousandth of that.
    // E.g. with a limit of 100000, it starts over once more than 100 rects are recorded.
    if (!cache_ || !cache_->frame.fits(now, false) || cache_->features.size() > dynamicCacheLimit ||
        cache_->covered.size() > dynamicCacheLimit / 1000) {
        cache_ = std::make_unique<DynamicCache>();
        cache_->frame = now;
    }
    DynamicCache& cache = *cache_;
    // A read is needed only when one earlier rect alone covers no part of... more exactly, when no
    // single earlier rect covers the whole current area; several rects that cover it only together
    // still lead to a read.
    const bool read =
        std::any_of(cache.covered.begin(), cache.covered.end(), [&](const OmbRect& r) { return r.covers(now.area); });
    if (!read) {
        // The bounds, so that pans within them need no reading; features
        // read before keep the nodes they have.
        const OmbRect reach = info.layerInfo->bounds.covers(now.area) ? info.layerInfo->bounds : now.area;
        internalUpdate(
            info, reach,
            [&cache](const OmbFeature& feature, std::vector<OmbRef<OmbSGNode2>>& nodes) {
                // The key marks the feature as held, so later reads of overlapping areas skip it
                // and its nodes are not added twice.
                cache.features.insert(cacheKey(feature));
                cache.nodes.insert(cache.nodes.end(), nodes.begin(), nodes.end());
            },
            [&cache](const OmbFeature& feature) { return !cache.features.count(cacheKey(feature)); });
        // The rect is recorded even when the read returned nothing, so the same empty area is not
        // read again.
        cache.covered.push_back(reach);
    }
    show(info, cache.nodes);
    finishPasses(info);
}

/*
 * Base of map layers: holds the enabled flag, scale range, opacity, condition and two attribute
 * sets, and takes a layer through each update. initialPrepare comes first: it runs any pending
 * cache flush, evaluates the condition and decides whether the layer is active or partially
 * active. It reports a change when that participation or the opacity differs, then calls
 * doPrepare. update and createPresentation2 call their subclass hooks only for layers that take
 * part, passing update info adjusted by ownInfo. DrawingState applies opacity to a drawable for
 * one scope, and Frame tells whether a kept presentation still fits the current view.
 */
#include <oecore/core/exception.h>
#include <oecore/sg/visitor2.h>
#include <oecore/view/layer.h>

#include <algorithm>
#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbLayer, OmbResourceObject, "Layer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLayer)

OmbEventHandler<OmbLayer, OmbNoEventArgs> OmbLayer::enabledChangedEvent;

OMB_DESCRIBE_CLASS(OmbLayer) {
    using L = OmbLayer;
    d.object<OmbCondition>(
        "Condition", [](const L& l) { return l.condition(); },
        [](L& l, const OmbRef<OmbCondition>& c) { l.condition(c); });
    d.property<bool>(
        "Enabled", [](const L& l) { return l.enabled(); }, [](L& l, bool on) { l.enabled(on); }, true);
    d.property<bool>(
        "EnabledDuringQuickUpdates", [](const L& l) { return l.enabledDuringQuickUpdates(); },
        [](L& l, bool on) { l.enabledDuringQuickUpdates(on); }, true);
    d.property<double>(
        "MaxScale", [](const L& l) { return l.maxScale(); }, [](L& l, double s) { l.maxScale(s); },
        std::numeric_limits<double>::max());
    d.property<double>(
        "MinScale", [](const L& l) { return l.minScale(); }, [](L& l, double s) { l.minScale(s); }, 0.0);
    d.property<double>(
        "Opacity", [](const L& l) { return l.opacity(); }, [](L& l, double o) { l.opacity(o); }, 1.0);
    // An empty user property set is reported as null.
    d.object<OmbAttributeSet>(
        "UserProperties", [](const L& l) { return l.userProperties()->size() ? l.userProperties() : nullptr; },
        [](L& l, const OmbRef<OmbAttributeSet>& p) { l.userProperties(p); });
    d.property<bool>(
        "Selectable", [](const L& l) { return l.selectable(); }, [](L& l, bool on) { l.selectable(on); }, false);
}

namespace {

std::uint32_t nextLayerId() {
    static std::atomic<std::uint32_t> next{1};
    // The counter is atomic, so layers created on different threads get distinct ids, starting at
    // 1.
    return next++;
}

}  // namespace

OmbLayer::OmbLayer() : layerAttributes_(new OmbAttributeSet), iid_(nextLayerId()) {
    // Null stands for a new empty set, owned by this layer.
    userProperties(OmbRef<OmbAttributeSet>());
}

OmbLayer::OmbLayer(const OmbLayer& other)
    : OmbResourceObject(other),
      enabled_(other.enabled()),
      enabledDuringQuickUpdates_(other.enabledDuringQuickUpdates_),
      selectable_(other.selectable_),
      minScale_(other.minScale_),
      maxScale_(other.maxScale_),
      opacity_(other.opacity()),
      condition_(other.condition_),
      layerAttributes_(other.layerAttributes_->clone()),
      iid_(nextLayerId()) {
    // The copy gets its own clone of the user properties, because userProperties throws
    // SharingViolation for a set that cannot be taken.
    userProperties(OmbRef<OmbAttributeSet>(other.userProperties_->clone()));
}

OmbLayer::~OmbLayer() { userProperties_->releaseOwnership(); }

void OmbLayer::userProperties(const OmbRef<OmbAttributeSet>& properties) {
    OmbRef<OmbAttributeSet> taken = properties ? properties : OmbRef<OmbAttributeSet>(new OmbAttributeSet);
    // Passing the set already held returns before takeOwnership is attempted again.
    if (taken == userProperties_) return;
    // The new set is taken before the old one is released, so a failure leaves the current set in
    // place.
    if (!taken->takeOwnership(OmbAttributeSet::LayerOwner))
        OMB_THROW(SharingViolation, OmbString::literal("AttributeSet"));
    if (userProperties_) userProperties_->releaseOwnership();
    userProperties_ = taken;
}

OmbRef<OmbLayer> OmbLayer::cloneWithMap(OmbOperatorMap* map) const {
    // The map is in effect only while clone runs.
    const OmbOperatorMap::Scope scope(map);
    return OmbRef<OmbLayer>(static_cast<OmbLayer*>(clone()));
}

// The base layer has no features, no data set bounds and no schema.
OmbRef<OmbFeatureEnumerator> OmbLayer::getFeatures(const OmbRef<OmbCrs>&, const OmbRef<OmbFeatureQuery>&) { return {}; }

OmbRect OmbLayer::getBoundsOfDataSets(const OmbRef<OmbCrs>&) { return OmbRect::invalid(); }

void OmbLayer::getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>&) {}

bool OmbLayer::enabled() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return enabled_;
}

// Only the flag is set under the mutex; onEnabledChanged and the event run after the lock is
// released. Setting the same value returns early with no event.
void OmbLayer::enabled(bool on) {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (enabled_ == on) return;
        enabled_ = on;
    }
    onEnabledChanged();
    enabledChangedEvent.raise(this, {});
}

// NaN becomes 1; other values are clamped, so 1.5 gives 1 and -0.2 gives 0.
void OmbLayer::opacity(double value) { opacity_ = std::isnan(value) ? 1.0 : std::clamp(value, 0.0, 1.0); }

void OmbLayer::layerAttributes(const OmbRef<OmbAttributeSet>& attributes) {
    layerAttributes_ = attributes ? attributes : OmbRef<OmbAttributeSet>(new OmbAttributeSet);
}

bool OmbLayer::isActive(double scale, bool quick) const { return isActive(scale, scale, quick); }

bool OmbLayer::isActive(double lowScale, double highScale, bool quick) const {
    // The layer range is closed below and open above: with minScale 1000 and maxScale 50000, scale
    // 1000 is active and 50000 is not.
    return conditionMet_ && enabled() && minScale_ <= highScale && lowScale < maxScale_ &&
           (!quick || enabledDuringQuickUpdates_);
}

void OmbLayer::activityFor(const OmbLayerInfo& info, bool& active, bool& partially) const {
    const bool quick = info.isQuickUpdate();
    // A positive maxScale in the info means it carries a scale range besides dataScale.
    const bool hasRange = info.maxScale > 0;
    active = partially = false;
    if (isActive(info.dataScale, quick)) {
        // Active at dataScale and wholly inside the range means active; reaching only part of the
        // range means partially active.
        const bool inside = !hasRange || (minScale_ <= info.minScale && info.maxScale < maxScale_);
        active = inside;
        partially = !inside;
    } else if (hasRange && isActive(info.minScale, info.maxScale, quick)) {
        partially = true;
    }
}

void OmbLayer::flushCache(bool deep) {
    // The flush waits for the next initialPrepare; a deep request stays set until then.
    if (deep) flushDeep_ = true;
    flushPending_ = true;
}

void OmbLayer::doFlushLayer(const OmbRef<OmbLayer>& layer, bool deep) {
    if (layer) layer->doFlushCache(deep);
}

const OmbLayer::UpdateInfo& OmbLayer::ownInfo(const UpdateInfo& info, UpdateInfo& copy) const {
    const double ownOpacity = opacity();
    const bool attributes = layerAttributes_->size() > 0;
    const bool clearSelectable = info.drawAsSelectable && !selectable_;
    // When nothing needs adjusting, the caller's info is returned with no copy. Otherwise the
    // caller-owned copy is filled and returned.
    if (!attributes && ownOpacity == 1 && !clearSelectable) return info;
    copy = info;
    if (attributes || ownOpacity != 1) {
        // layerInfo is cloned before its opacity or attributes change, so the parent's info stays
        // untouched.
        copy.layerInfo = OmbRef<OmbLayerInfo>(info.layerInfo->clone());
        if (attributes) {
            OmbRef<OmbAttributeSet> merged(info.layerInfo->updateAttributes()->clone());
            merged->merge(*layerAttributes_);
            copy.layerInfo->updateAttributes(merged);
        }
        // Opacity multiplies down the nesting: a 0.5 layer inside a 0.5 set draws at 0.25.
        copy.layerInfo->opacity *= ownOpacity;
    }
    if (clearSelectable) copy.drawAsSelectable = false;
    return copy;
}

OmbLayer::PrepareResult OmbLayer::initialPrepare(const UpdateInfo& info) {
    const OmbPerformanceCounterScope timing(counter_);
    PrepareResult result;
    // exchange reads and clears the request in one step.
    if (flushPending_.exchange(false)) {
        doFlushCache(flushDeep_.exchange(false));
        result.changed = true;
    }
    UpdateInfo copy;
    const UpdateInfo& own = ownInfo(info, copy);
    // The condition is evaluated against the adjusted info's update context; no condition counts
    // as met.
    conditionMet_ = !condition_ || condition_->eval(OmbReadOnlyAttributes(own.layerInfo->getOrCreateUpdateContext()));
    bool activeNow = false, partially = false;
    activityFor(*own.layerInfo, activeNow, partially);
    active_ = activeNow;
    partiallyActive_ = partially;
    const bool takesPart = activeNow || partially;
    const double seenOpacity = own.layerInfo->opacity;
    // A layer inactive now and before does nothing, and doPrepare is skipped.
    if (!takesPart && !previouslyActive_) return result;
    // Starting or stopping to take part, or a new opacity, reports a change.
    if (takesPart != previouslyActive_ || seenOpacity != previousOpacity_) {
        result.changed = true;
        previouslyActive_ = takesPart;
        previousOpacity_ = seenOpacity;
    }
    if (takesPart && doPrepare(own).changed) result.changed = true;
    return result;
}

void OmbLayer::update(const UpdateInfo& info) {
    // The flags come from the last initialPrepare, which must run first.
    if (!active_ && !partiallyActive_) return;
    const OmbPerformanceCounterScope timing(counter_);
    UpdateInfo copy;
    doUpdate(ownInfo(info, copy));
}

void OmbLayer::createPresentation2(const UpdateInfo& info, std::vector<OmbRef<OmbSGNode2>>& nodes) {
    if (!active_ && !partiallyActive_) return;
    const OmbPerformanceCounterScope timing(counter_);
    UpdateInfo copy;
    doCreatePresentation2(ownInfo(info, copy), nodes);
}

void OmbLayer::updateCompleted() { doUpdateCompleted(); }

bool OmbLayer::takeOwnership(int) {
    bool expected = false;
    // Only the first call, while owned_ is false, succeeds.
    return owned_.compare_exchange_strong(expected, true);
}

// Saves the drawable's alpha and colour transform, then multiplies the alpha by the layer opacity.
// The colour transform is set only when it is not identity, and the destructor restores both.
OmbLayer::DrawingState::DrawingState(const UpdateInfo& info) : drawable_(info.drawable.get()) {
    if (!drawable_) return;
    alpha_ = drawable_->globalAlpha();
    transform_ = drawable_->colorTransform();
    drawable_->globalAlpha(alpha_ * info.layerInfo->opacity);
    if (!info.layerInfo->colorTransform.isIdentity()) drawable_->colorTransform(info.layerInfo->colorTransform);
}

OmbLayer::DrawingState::~DrawingState() {
    if (!drawable_) return;
    drawable_->globalAlpha(alpha_);
    drawable_->colorTransform(transform_);
}

void OmbLayer::finishPasses(const UpdateInfo& info) {
    // Only drawing visitors render remaining passes; other visitors are ignored.
    if (auto* draw = dynamic_cast<OmbDrawVisitor2*>(info.visitor)) draw->renderRemainingPasses();
}

// --- kept presentation ------------------------------------------------------------

OmbLayer::Frame OmbLayer::Frame::of(const UpdateInfo& info, const OmbRect& area) {
    Frame frame;
    frame.area = area;
    frame.scale = info.layerInfo->viewScale;
    frame.rotation = info.layerInfo->cameraBearing;
    // The drawable's size is used when there is a drawable, else the info's pixel size.
    frame.width = info.drawable ? info.drawable->width() : info.layerInfo->pixelWidth;
    frame.height = info.drawable ? info.drawable->height() : info.layerInfo->pixelHeight;
    return frame;
}

bool OmbLayer::Frame::fits(const Frame& now, bool growArea) const {
    // Scales match within 0.05% relative: kept 10000 fits 10004 but not 10005. Rotation must match
    // within 0.001.
    const bool sameScale = (scale == 0 && now.scale == 0) || (scale != 0 && std::abs(now.scale / scale - 1) < 0.0005);
    if (width != now.width || height != now.height || !sameScale || std::abs(now.rotation - rotation) >= 0.001)
        return false;
    if (!growArea) return true;
    OmbRect kept = area;
    // The kept area is grown by 0.1% of its width and height, so a new area off by a hair still
    // counts as covered.
    kept.extend(area.width() * 0.001, area.height() * 0.001);
    return kept.covers(now.area);
}

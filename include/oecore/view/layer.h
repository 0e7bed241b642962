// OmbLayer: one stratum of the map that a view draws in order. The base
// decides whether the layer takes part in an update (enabled, scale range,
// condition on the update context, quick updates, selection passes),
// applies its opacity and attributes to what its subtree sees, and leaves
// the work to its subclasses (doPrepare, doUpdate, doCreatePresentation2).
//
// One view update calls initialPrepare on every top-level layer, then
// update on every one, then updateCompleted on every one.
//
// Scale ranges: a layer is active at scale s when MinScale <= s < MaxScale;
// the view snaps a scale of exactly 1:50 000 just above 50 000, so that a
// MaxScale of 50 000 is off there and a MinScale of 50 000 on.
//
// Thread safety: enabled(bool), opacity(double) and flushCache(bool) may be
// called from any thread while an update runs; their effect is seen by the
// next update (a flush is done on the updating thread at the next
// initialPrepare). Everything else runs on the updating thread.
#pragma once

#include <oecore/attr/condition.h>
#include <oecore/core/event.h>
#include <oecore/core/performancecounter.h>
#include <oecore/core/resourceobject.h>
#include <oecore/core/vec.h>
#include <oecore/draw/drawable.h>
#include <oecore/geometry/id.h>
#include <oecore/ops/layerinfo.h>
#include <oecore/ops/operator.h>
#include <oecore/sg/visitor2.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <vector>

class OmbLayer : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    struct PrepareResult {
        // The layer's presentation changed since the last update.
        bool changed = false;
    };

    // What is passed down the layer tree in one update pass.
    struct UpdateInfo {
        OmbRef<OmbLayerInfo> layerInfo;
        // A draw visitor, or one that collects presentation objects.
        OmbAbstractVisitor2* visitor = nullptr;
        OmbRef<OmbDrawable> drawable;
        bool is3D = false;
        // The selected features; may be null.
        OmbRef<OmbVec<OmbId>> ids;
        // The pass shows only the given ids.
        bool onlyIds = false;
        // A selection or hit-testing pass: only selectable layers take part.
        bool selectionPass = false;
        // A caching caller keeps the output: static buffers are not used.
        bool keptByCaller = false;
        // Cleared by a non-selectable layer for its subtree.
        bool drawAsSelectable = true;
    };

    // What a kept presentation was made for: an update fits it at the same
    // drawable size, scale (within 0.05 %) and rotation (within 0.001
    // degrees), and with growArea, an area within the kept one (grown by
    // 0.1 %).
    struct Frame {
        OmbRect area = OmbRect::invalid();
        double scale = 0;
        double rotation = 0;
        int width = 0;
        int height = 0;
        static Frame of(const UpdateInfo& info, const OmbRect& area);
        bool fits(const Frame& now, bool growArea) const;
    };

    OmbLayer();
    OmbLayer(const OmbLayer& other);
    ~OmbLayer() override;

    // A copy whose operators are copied through the map (shared operators
    // stay shared).
    virtual OmbRef<OmbLayer> cloneWithMap(OmbOperatorMap* map) const;
    virtual void onEnabledChanged() {}
    // Counts changes of what the layer shows that no update asked for.
    virtual std::uint64_t changeCounter() const { return 0; }
    virtual std::uint64_t cacheId() const { return iid_; }
    // The features the layer's chain yields for a query; null for layers
    // without one.
    virtual OmbRef<OmbFeatureEnumerator> getFeatures(const OmbRef<OmbCrs>& crs, const OmbRef<OmbFeatureQuery>& query);
    virtual bool isAsynchronous() const { return false; }
    virtual OmbRect getBoundsOfDataSets(const OmbRef<OmbCrs>& crs);
    virtual void getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema);

    bool enabled() const;
    // Raises enabledChangedEvent after onEnabledChanged when the value
    // changes.
    void enabled(bool on);
    bool enabledDuringQuickUpdates() const noexcept { return enabledDuringQuickUpdates_; }
    void enabledDuringQuickUpdates(bool on) { enabledDuringQuickUpdates_ = on; }
    bool selectable() const noexcept { return selectable_; }
    void selectable(bool on) { selectable_ = on; }
    double minScale() const noexcept { return minScale_; }
    void minScale(double scale) { minScale_ = scale; }
    double maxScale() const noexcept { return maxScale_; }
    void maxScale(double scale) { maxScale_ = scale; }
    double opacity() const noexcept { return opacity_.load(); }
    // Kept within 0..1.
    void opacity(double value);
    const OmbRef<OmbCondition>& condition() const noexcept { return condition_; }
    void condition(const OmbRef<OmbCondition>& condition) { condition_ = condition; }
    // The application's own values for the layer; never null. The layer
    // owns the set: OmbXSharingViolation ("AttributeSet") for a set that
    // another owner has.
    const OmbRef<OmbAttributeSet>& userProperties() const noexcept { return userProperties_; }
    void userProperties(const OmbRef<OmbAttributeSet>& properties);
    // Merged into the update attributes while this layer works; never null.
    const OmbRef<OmbAttributeSet>& layerAttributes() const noexcept { return layerAttributes_; }
    void layerAttributes(const OmbRef<OmbAttributeSet>& attributes);

    bool isActive(double scale, bool quick) const;
    bool isActive(double lowScale, double highScale, bool quick) const;
    // The results of the last initialPrepare.
    bool active() const noexcept { return active_; }
    bool partiallyActive() const noexcept { return partiallyActive_; }
    bool conditionMet() const noexcept { return conditionMet_; }

    // Asks for the layer's caches to be dropped at the next initialPrepare;
    // deep reaches the operator chains too.
    void flushCache(bool deep);
    bool hasPendingFlush() const noexcept { return flushPending_.load(); }
    void resetPendingFlush() noexcept { flushPending_ = false; }
    static void doFlushLayer(const OmbRef<OmbLayer>& layer, bool deep);

    PrepareResult initialPrepare(const UpdateInfo& info);
    void update(const UpdateInfo& info);
    void createPresentation2(const UpdateInfo& info, std::vector<OmbRef<OmbSGNode2>>& nodes);
    void updateCompleted();

    const OmbPerformanceCounter& performanceCounter() const noexcept { return counter_; }

    // A layer belongs to one container (a view, a set, a configuration).
    bool takeOwnership(int = 0);
    void releaseOwnership() noexcept { owned_ = false; }
    bool isOwned() const noexcept { return owned_.load(); }

    static OmbEventHandler<OmbLayer, OmbNoEventArgs> enabledChangedEvent;

protected:
    // Subclasses count the features they present as the counter's items.
    OmbPerformanceCounter& counter() noexcept { return counter_; }
    // Draws the passes the update's draw visitor held back (none for other
    // visitors).
    static void finishPasses(const UpdateInfo& info);
    // The layer's opacity and colour transform on the drawable while it
    // draws.
    class DrawingState {
    public:
        explicit DrawingState(const UpdateInfo& info);
        ~DrawingState();
        DrawingState(const DrawingState&) = delete;
        DrawingState& operator=(const DrawingState&) = delete;

    private:
        OmbDrawable* drawable_;
        double alpha_ = 1;
        OmbColorTransform transform_;
    };
    virtual void doFlushCache(bool) {}
    virtual PrepareResult doPrepare(const UpdateInfo&) { return {}; }
    virtual void doUpdate(const UpdateInfo&) {}
    virtual void doCreatePresentation2(const UpdateInfo&, std::vector<OmbRef<OmbSGNode2>>&) {}
    virtual void doUpdateCompleted() {}

private:
    // The info this layer's subtree sees: its attributes merged into the
    // update attributes, its opacity multiplied in, drawing as selectable
    // cleared below a layer that is not selectable. Returns info itself
    // when nothing changes.
    const UpdateInfo& ownInfo(const UpdateInfo& info, UpdateInfo& copy) const;
    // Active, partially active or not for the update.
    void activityFor(const OmbLayerInfo& info, bool& active, bool& partially) const;

    mutable std::mutex mutex_;
    bool enabled_ = true;
    bool enabledDuringQuickUpdates_ = true;
    bool selectable_ = false;
    double minScale_ = 0;
    double maxScale_ = std::numeric_limits<double>::max();
    std::atomic<double> opacity_{1.0};
    OmbRef<OmbCondition> condition_;
    OmbRef<OmbAttributeSet> userProperties_;
    OmbRef<OmbAttributeSet> layerAttributes_;
    bool conditionMet_ = true;
    bool active_ = false;
    bool partiallyActive_ = false;
    bool previouslyActive_ = false;
    double previousOpacity_ = -1;
    std::atomic<bool> flushPending_{false};
    std::atomic<bool> flushDeep_{false};
    std::uint32_t iid_;
    OmbPerformanceCounter counter_;
    std::atomic<bool> owned_{false};
};

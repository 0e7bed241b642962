// OmbOrdinaryLayer ("OrdinaryLayer"): pulls the features of its operator
// chain (Input) for the visible area, grown by its margins, turns each into
// presentation through the visualizers the chain attached, and hands the
// nodes to the update's visitor as they come (drawing them) or to the
// caller (createPresentation2). Passes held back by render state are drawn
// after all the layer's features.
//
// CacheMode:
//   None     every update reads the chain.
//   Static   the presentation of the bounds is kept; an update at the same
//            drawable size, scale (within 0.05 %) and rotation (within
//            0.001 degrees) whose area lies within the kept bounds (grown
//            by 0.1 %) draws from it without reading the chain.
//   Dynamic  the presentation of every feature read at the current scale
//            is kept, keyed by feature id (by its geometry's bounds for
//            features without one); an update whose area lies within what
//            was read draws from it, otherwise it reads the chain for the
//            update's bounds and adds what is new. A change of scale, rotation or
//            drawable size, more than dynamicCacheLimit features or a
//            thousandth as many readings, starts over. Not allowed under another caching layer.
//   Selection passes and passes restricted to ids always read the chain.
//
// Margins: PixelMarginLeft/Right/Up/Down (pixels) and GeographicMargin
// (metres) grow the query so that symbols and labels of features just
// outside the view still show their part inside it.
#pragma once

#include <oecore/view/layer.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

struct OmbCreatePresParams;

// How far a presentation reaches beyond a feature's bounds, in pixels on
// each side (up is towards the top of the drawable).
struct OmbPixelMargins {
    double left = 0, right = 0, up = 0, down = 0;
};

enum class OmbOrdinaryLayerCacheMode : int { None = 0, Static = 1, Dynamic = 2 };
OMB_DESCRIBE_ENUM(OmbOrdinaryLayerCacheMode, "OrdinaryLayerCacheMode", {{"None", 0}, {"Static", 1}, {"Dynamic", 2}})

class OmbOrdinaryLayer : public OmbLayer {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    static constexpr std::size_t dynamicCacheLimit = 100000;

    OmbOrdinaryLayer() = default;
    // The copy reads a copy of the chain (made through the current map).
    OmbOrdinaryLayer(const OmbOrdinaryLayer& other);
    ~OmbOrdinaryLayer() override;
    OmbOrdinaryLayer* clone() const override { return new OmbOrdinaryLayer(*this); }

    const OmbRef<OmbOperator>& input() const noexcept { return input_; }
    // OmbXSharingViolation ("input") when the operator feeds another
    // consumer.
    void input(const OmbRef<OmbOperator>& op);
    OmbOrdinaryLayerCacheMode cacheMode() const noexcept { return cacheMode_; }
    // Drops what the old mode kept.
    void cacheMode(OmbOrdinaryLayerCacheMode mode);
    bool buffered() const noexcept { return cacheMode_ == OmbOrdinaryLayerCacheMode::Static; }
    void buffered(bool on) { cacheMode(on ? OmbOrdinaryLayerCacheMode::Static : OmbOrdinaryLayerCacheMode::None); }

    int pixelMarginLeft = 0;
    int pixelMarginRight = 0;
    int pixelMarginUp = 0;
    int pixelMarginDown = 0;
    // Metres.
    double geographicMargin = 0;

    // rect grown by the margins for the update's system and pixel size.
    void addMarginGet(OmbRect& rect, const OmbRef<OmbLayerInfo>& info) const;
    // The extent of the chain's features (for the view's partial updates).
    OmbRef<OmbBoundsCalculator> getBoundsCalculator() const;
    // How far the feature's presentation in this layer reaches beyond its
    // bounds in the update (for the view's partial updates): the feature,
    // brought into the system the chain draws in, is presented with every
    // visualizer the chain's visualization operators hold whose condition
    // it meets, and the leaves are measured as the drawable draws them
    // (symbol sizes, line widths, text extents). Operators between the data
    // and the visualizers are not applied. Zero margins when none shows it.
    OmbPixelMargins presentationMargins(const OmbRef<OmbFeature>& feature, const UpdateInfo& info) const;
    // What the visualizers are told of the request.
    static OmbCreatePresParams presentationParams(OmbDrawable* drawable, const OmbLayerInfo& request);

    OmbRef<OmbFeatureEnumerator> getFeatures(const OmbRef<OmbCrs>& crs, const OmbRef<OmbFeatureQuery>& query) override;
    OmbRect getBoundsOfDataSets(const OmbRef<OmbCrs>& crs) override;
    void getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema) override;

    // How many times the chain was read; for tests and statistics.
    std::uint64_t chainReads() const noexcept { return chainReads_; }

protected:
    void doFlushCache(bool deep) override;
    void doUpdate(const UpdateInfo& info) override;
    void doCreatePresentation2(const UpdateInfo& info, std::vector<OmbRef<OmbSGNode2>>& nodes) override;
    void doUpdateCompleted() override;

    // The update as this layer's chain sees it; the same by default.
    virtual void adjust(UpdateInfo&) const {}
    // A node as the update's visitor takes it; the node itself by default.
    virtual OmbRef<OmbSGNode2> toView(const OmbRef<OmbSGNode2>& node, const UpdateInfo&) const { return node; }

    // Each feature's presentation, for a sink.
    using Sink = std::function<void(const OmbFeature& feature, std::vector<OmbRef<OmbSGNode2>>& nodes)>;
    // Reads the chain for the info's area (or the given one) and hands
    // each feature's presentation to the sink, or draws it without one;
    // features that wanted refuses are passed over.
    void internalUpdate(const UpdateInfo& info, const OmbRect& area = OmbRect::invalid(), const Sink& sink = {},
                        const std::function<bool(const OmbFeature&)>& wanted = {});

private:
    struct StaticBuffer {
        Frame frame;
        std::vector<OmbRef<OmbSGNode2>> nodes;
    };
    struct DynamicCache {
        Frame frame;
        // What was read so far.
        std::vector<OmbRect> covered;
        // The features read, and their nodes in the order read.
        std::set<std::string> features;
        std::vector<OmbRef<OmbSGNode2>> nodes;
    };
    void updateStatic(const UpdateInfo& info);
    void updateDynamic(const UpdateInfo& info);
    void show(const UpdateInfo& info, const std::vector<OmbRef<OmbSGNode2>>& nodes) const;
    void dropCaches();

    OmbRef<OmbOperator> input_;
    OmbOrdinaryLayerCacheMode cacheMode_ = OmbOrdinaryLayerCacheMode::None;
    std::unique_ptr<StaticBuffer> buffer_;
    std::unique_ptr<DynamicCache> cache_;
    std::uint64_t chainReads_ = 0;
};

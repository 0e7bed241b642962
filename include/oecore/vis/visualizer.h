// OmbVisualizer: turns one feature into presentation, a small 2D scene
// graph that a visitor draws or hit-tests. Every visual property is an
// attribute variable resolved per feature against the update context with
// the feature's own attributes stacked on top (a feature attribute hides an
// update attribute of the same name). A visualizer keeps nothing per
// feature, so one serves any number of layers and threads.
//
// Each property remembers whether it was given ("was given" flags), so that
// merging two visualizers can tell given values from defaults.
#pragma once

#include <oecore/attr/attributevariable.h>
#include <oecore/geometry/feature.h>
#include <oecore/ops/operator.h>
#include <oecore/ops/visualizerbase.h>
#include <oecore/sg/node2.h>

enum class OmbPresType : int {
    NauticalChart = 0,
    Symbol = 1,
    Text = 2,
    Line = 3,
    Polygon = 4,
    Raster = 5,
    Mesh = 6,
    Set = 7
};

// What the layer gives a visualizer for one feature.
struct OmbCreatePresParams {
    OmbDrawable* drawable = nullptr;
    // In Crs units.
    OmbRect viewArea = OmbRect::invalid();
    OmbRect updateArea = OmbRect::invalid();
    // The feature before the chain clipped it to the area, or null.
    OmbRef<OmbFeature> unclippedFeature;
    // The layer info's update context; never null.
    const OmbAttributeSetList* context = &emptyContext;
    bool firstPart = true;
    bool bufferedByLayer = false;
    bool addPresentationObjectInfo = true;
    // Drawn through the selection visualizers: labels keep their place.
    bool selection = false;
    OmbRect unrotatedViewArea = OmbRect::invalid();
    // Degrees.
    double viewRotation = 0;

    // For callers without an update context.
    static const OmbAttributeSetList emptyContext;
    // Pixels per Crs unit of the drawable's transform (1 without one).
    double pixelsPerUnit() const;
};

class OmbVisualizer : public OmbVisualizerBase {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using ColorVar = OmbRef<OmbAttributeVariable<OmbColor>>;

    // The presentation of the feature, or null when the visualizer has
    // nothing to show for it (condition false, parameters that do not
    // resolve, a geometry it does not draw).
    virtual OmbRef<OmbSGNode2> createPresentation2(const OmbFeature* feature,
                                                   const OmbCreatePresParams& params) const = 0;
    virtual bool disableAutoThin() const { return false; }
    virtual OmbRef<OmbVisualizer> multipassMerge(const OmbVisualizer*) const { return {}; }
    // How far (pixels) the presentation may reach beyond the geometry.
    virtual double maxSizeOfEdgeEffects() const { return 0; }
    virtual OmbPresType presentationObjectType() const = 0;
    // The context's sets, then the feature's attributes.
    virtual void initializeAttributesForVisualization(OmbAttributeSetList& list, const OmbFeature* feature,
                                                      const OmbAttributeSetList& context) const;
    virtual OmbRef<OmbBoundsCalculator> getBoundsCalculator() const { return {}; }

    // Draws one feature outside any view with the drawable's transform.
    void draw(const OmbFeature& feature, OmbDrawable& drawable) const;

    const OmbRef<OmbAttributeVariable<OmbPickingSupport>>& pickingSupport() const noexcept { return picking_; }
    void pickingSupport(const OmbRef<OmbAttributeVariable<OmbPickingSupport>>& v) { picking_ = v; }
    // Null while not given; the class's default colour is used then.
    const ColorVar& color() const noexcept { return color_; }
    void color(const ColorVar& color) { color_ = color; }
    bool colorIsDefault() const noexcept { return !color_; }
    virtual OmbColor defaultColor() const = 0;

    // The variable's value for the attributes, or fallback when the
    // variable was not given; false when a given variable has no value.
    template <class T>
    static bool resolve(const OmbRef<OmbAttributeVariable<T>>& variable, const OmbReadOnlyAttributes& attributes,
                        const T& fallback, T& out) {
        if (!variable) {
            out = fallback;
            return true;
        }
        return variable->eval(attributes, out);
    }

protected:
    OmbVisualizer() = default;
    OmbVisualizer(const OmbVisualizer& other) = default;

    // Marks the node as this visualizer's presentation of the feature.
    void attachPresInfo(OmbSGNode2& node, const OmbFeature* feature, const OmbCreatePresParams& params) const;

private:
    OmbRef<OmbAttributeVariable<OmbPickingSupport>> picking_;
    ColorVar color_;
};

// The pixels a length in a visualizer's length unit takes.
double Omb_lengthInPixels(double length, OmbVisualizerLengthUnit unit, const OmbCreatePresParams& params);

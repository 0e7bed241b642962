// OmbLineVis ("LineVisualizer"): strokes line and polygon features.
// Polygons cut by the view are outlined along their real rings only (from
// the unclipped feature, when the layer gives it), never along the cut.
// A non-zero OrthogonalOffset strokes a parallel line that far to the side
// (positive to the left of the line's direction) with the plain pen;
// otherwise the line style draws the line.
#pragma once

#include <oecore/vis/linestyle.h>
#include <oecore/vis/visualizer.h>

class OmbLineVis : public OmbVisualizer {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLineVis() = default;
    OmbLineVis(const OmbLineVis& other) = default;
    // Given properties of a, then those of b for what a left at default.
    OmbLineVis(const OmbLineVis& a, const OmbLineVis& b);
    OmbLineVis* clone() const override { return new OmbLineVis(*this); }

    OmbRef<OmbSGNode2> createPresentation2(const OmbFeature* feature, const OmbCreatePresParams& params) const override;
    OmbRef<OmbVisualizerBase> merge(const OmbVisualizerBase* other, bool extended) const override;
    OmbPresType presentationObjectType() const override { return OmbPresType::Line; }
    OmbColor defaultColor() const override { return {0, 0, 255, 255}; }
    double maxSizeOfEdgeEffects() const override;

    OmbRef<OmbAttributeVariable<bool>> antiAlias;
    OmbRef<OmbAttributeVariable<OmbVisualizerLengthUnit>> lengthUnit;
    OmbRef<OmbAttributeVariable<OmbLineCap>> lineCap;
    OmbRef<OmbAttributeVariable<OmbLineJoin>> lineJoin;
    OmbRef<OmbAttributeVariable<double>> orthogonalOffset;
    // Null while not given: "LineStyles.solid".
    OmbRef<OmbAttributeVariable<OmbRef<OmbLineStyle>>> style;
    OmbRef<OmbAttributeVariable<double>> width;

    // The lines that stroke a line or polygon feature: the line itself, a
    // polygon's rings, or (given the unclipped feature) its real rings cut
    // to the update area.
    static std::vector<OmbRef<OmbLineGeometry>> strokedLines(const OmbFeature& feature,
                                                             const OmbCreatePresParams& params);

private:
    struct PresParams {
        OmbPen pen;
        double offset;
        OmbRef<OmbLineStyle> style;
    };
    bool initializePresParams(const OmbFeature* feature, const OmbCreatePresParams& params, PresParams& out) const;
    // One stroked line, offset sideways when asked.
    OmbRef<OmbSGNode2> presentLine(const OmbLineGeometry& line, const PresParams& p,
                                   const OmbCreatePresParams& params) const;
};

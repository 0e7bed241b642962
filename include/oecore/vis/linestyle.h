// OmbLineStyle ("LineStyle"): how a line visualizer strokes a line, as
// layers drawn in order (OmbLineStyleStroke, "LineStyleStroke"): each
// layer's width is the visualizer's width times WidthFactor plus WidthAdd
// pixels, its colour its own or the visualizer's, its dashes given in
// multiples of its width ("4 2": dashes four widths long, gaps of two). A
// layer with a RenderPass above 0 is drawn in that pass, after everything
// of lower passes: road casings (pass 1) stay under every road's fill
// (pass 2) where roads cross.
//
// Predefined: "LineStyles.solid", "LineStyles.dash", "LineStyles.dot",
// "LineStyles.dashDot" and "LineStyles.casing" (a black casing one and a
// half pixels wide each side, under the line).
#pragma once

#include <oecore/attr/attributevariable.h>
#include <oecore/core/refvec.h>
#include <oecore/core/resourceobject.h>
#include <oecore/sg/node2.h>

#include <optional>

class OmbLineStyleStroke : public OmbEngineObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLineStyleStroke* clone() const override { return new OmbLineStyleStroke(*this); }

    double widthFactor = 1;
    double widthAdd = 0;
    // None: the visualizer's colour.
    std::optional<OmbColor> color;
    // Dash and gap lengths in widths; empty for a solid layer.
    std::vector<double> dashes;
    double dashOffset = 0;
    int renderPass = 0;

    // Throws OmbXIllegalArgument for text that is not numbers above 0.
    void dashesText(const OmbString& text);
    OmbString dashesText() const;
};

class OmbLineStyle : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using Strokes = OmbRefVec<OmbLineStyleStroke>;

    OmbLineStyle();
    OmbLineStyle(const OmbLineStyle& other);
    OmbLineStyle* clone() const override { return new OmbLineStyle(*this); }

    const OmbRef<Strokes>& strokes() const noexcept { return strokes_; }
    void strokes(const OmbRef<Strokes>& strokes);

    // The line drawn with the pen's colour, width, caps and joins through
    // each layer; a style without layers draws the pen as it is.
    OmbRef<OmbSGNode2> createLineStylePresentation2(const OmbPointArray& points, bool closed, const OmbPen& pen) const;

    // "LineStyles.solid".
    static OmbRef<OmbLineStyle> solid();
    static void createPredefined();
    static void destroyPredefined();

private:
    OmbRef<Strokes> strokes_;
};

// Line style attribute variables ("DirectAttributeVariable<LineStyle>" and
// the keyed ones): a style by its predefined name ("LineStyles.dash") or
// the style object itself. Feature attributes never name a style, so there
// is no indirect form.
template <>
struct OmbAttributeVariableTraits<OmbRef<OmbLineStyle>> {
    static const char* name() { return "LineStyle"; }
    static bool fromAttribute(const OmbAttributeValue&, OmbRef<OmbLineStyle>&) { return false; }
    // The predefined name; empty for a style of one's own.
    static OmbString toText(const OmbRef<OmbLineStyle>& value);
    static bool fromText(const OmbString& text, OmbRef<OmbLineStyle>& out);
};

extern template class OmbKeyValueTable<OmbRef<OmbLineStyle>>;
extern template class OmbAttributeVariable<OmbRef<OmbLineStyle>>;
extern template class OmbDirectAttributeVariable<OmbRef<OmbLineStyle>>;
extern template class OmbIndirectAttributeVariable<OmbRef<OmbLineStyle>>;
extern template class OmbKeyedAttributeVariable<OmbRef<OmbLineStyle>>;

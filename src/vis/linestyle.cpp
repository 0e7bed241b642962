/*
 * A line style is a collection of strokes, each drawn along the same points. A stroke scales and
 * offsets the pen width, may recolour it, dashes in multiples of the width, and may be drawn in a
 * numbered render pass. createLineStylePresentation2 turns the points and a base pen into one leaf
 * per stroke. Predefined styles are built through the runtime's callbacks, registered as
 * "LineStyles." plus their name, and released again; solid() falls back to a fresh empty style.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/exception.h>
#include <oecore/core/runtime.h>
#include <oecore/vis/linestyle.h>

#include <cmath>
#include <sstream>

OMB_DEFINE_ENGINE_CLASS(OmbLineStyleStroke, OmbEngineObject, "LineStyleStroke", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLineStyleStroke)
OMB_DEFINE_ENGINE_CLASS(OmbLineStyle, OmbResourceObject, "LineStyle", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLineStyle)

OMB_DESCRIBE_CLASS(OmbLineStyleStroke) {
    using S = OmbLineStyleStroke;
    d.property<double>(
        "WidthFactor", [](const S& s) { return s.widthFactor; }, [](S& s, double v) { s.widthFactor = v; }, 1.0);
    d.property<double>(
        "WidthAdd", [](const S& s) { return s.widthAdd; }, [](S& s, double v) { s.widthAdd = v; }, 0.0);
    d.property<OmbString>(
        "Color", [](const S& s) { return s.color ? s.color->toString() : OmbString(); },
        [](S& s, const OmbString& v) {
            OmbColor c;
            // An unset colour reads as an empty string; text that OmbColor cannot parse throws and
            // leaves the old colour in place.
            if (!OmbColor::fromString(v, c))
                OMB_THROW(IllegalArgument, OmbString("LineStyleStroke.Color: \"") + v + "\" is not a colour");
            s.color = c;
        });
    d.property<OmbString>(
        "Dashes", [](const S& s) { return s.dashesText(); }, [](S& s, const OmbString& v) { s.dashesText(v); });
    d.property<double>(
        "DashOffset", [](const S& s) { return s.dashOffset; }, [](S& s, double v) { s.dashOffset = v; }, 0.0);
    d.property<int>(
        "RenderPass", [](const S& s) { return s.renderPass; }, [](S& s, int v) { s.renderPass = v; }, 0);
}

OMB_DESCRIBE_CLASS(OmbLineStyle) {
    d.collection<OmbLineStyle::Strokes>(
        "Strokes", "LineStyleStrokeCollection", [](const OmbLineStyle& s) { return s.strokes(); },
        [](OmbLineStyle& s, const OmbRef<OmbLineStyle::Strokes>& v) { s.strokes(v); });
}

namespace {

// Indices into the predefined array, whose size is PredefinedCount.
enum { Solid, Dash, Dot, DashDot, Casing, PredefinedCount };
OmbRef<OmbLineStyle> predefined[PredefinedCount];

[[maybe_unused]] const bool registered =
    (OmbRuntime::registerPredefinedClass(OmbRuntime::PredefinedClass::LineStyles, OmbLineStyle::createPredefined,
                                         OmbLineStyle::destroyPredefined),
     true);

// The dash text goes through dashesText, so invalid text would throw here.
OmbRef<OmbLineStyleStroke> stroke(const char* dashes, double widthFactor = 1, double widthAdd = 0, int pass = 0) {
    OmbRef<OmbLineStyleStroke> s(new OmbLineStyleStroke);
    s->dashesText(OmbString(dashes));
    s->widthFactor = widthFactor;
    s->widthAdd = widthAdd;
    s->renderPass = pass;
    return s;
}

OmbRef<OmbLineStyle> style(const char* name, std::initializer_list<OmbRef<OmbLineStyleStroke>> strokes) {
    OmbRef<OmbLineStyle> s(new OmbLineStyle);
    s->name(OmbString(name));
    for (const OmbRef<OmbLineStyleStroke>& layer : strokes) s->strokes()->add(layer);
    // Each predefined style is registered under the "LineStyles." prefix, for example
    // "LineStyles.dash".
    OmbRuntime::registerPredefined(OmbString("LineStyles.") + name, OmbRef<OmbEngineObject>(s));
    return s;
}

}  // namespace

// Every word must be a finite number above 0, and there must be an even count: "4 2 1 2" is
// accepted, while "4 2 1" and "4x 2" throw. Empty text gives no dashes. The member is replaced
// only after all checks pass, so on a throw the old dashes stay.
void OmbLineStyleStroke::dashesText(const OmbString& text) {
    std::istringstream in{std::string(text.view())};
    std::vector<double> values;
    std::string word;
    while (in >> word) {
        std::size_t used = 0;
        double v = 0;
        try {
            v = std::stod(word, &used);
        } catch (const std::exception&) {
            // Words std::stod cannot read throw; setting used to 0 sends them to the same error as
            // words read only in part.
            used = 0;
        }
        if (used != word.size() || !(v > 0) || !std::isfinite(v))
            OMB_THROW(IllegalArgument, OmbString("LineStyleStroke.Dashes: \"") + text +
                                           "\" must be dash and gap lengths above 0, in pairs");
        values.push_back(v);
    }
    if (values.size() % 2 != 0)
        OMB_THROW(IllegalArgument,
                  OmbString("LineStyleStroke.Dashes: \"") + text + "\" must be dash and gap lengths above 0, in pairs");
    dashes = std::move(values);
}

OmbString OmbLineStyleStroke::dashesText() const {
    std::ostringstream out;
    // Numbers are printed with the stream's default six significant digits, separated by single
    // spaces.
    for (std::size_t i = 0; i < dashes.size(); ++i) out << (i ? " " : "") << dashes[i];
    return OmbString(out.str());
}

OmbLineStyle::OmbLineStyle() : strokes_(new Strokes) {}

// The copy clones the stroke collection, so adding to or removing from one style's strokes leaves
// the other's list unchanged.
OmbLineStyle::OmbLineStyle(const OmbLineStyle& other)
    : OmbResourceObject(other), strokes_(OmbRef<Strokes>(other.strokes_->clone())) {}

void OmbLineStyle::strokes(const OmbRef<Strokes>& strokes) {
    // A null collection is replaced by an empty one, so the drawing code can dereference strokes_
    // without a check.
    strokes_ = strokes ? strokes : OmbRef<Strokes>(new Strokes);
}

OmbRef<OmbSGNode2> OmbLineStyle::createLineStylePresentation2(const OmbPointArray& points, bool closed,
                                                              const OmbPen& pen) const {
    const auto leaf = [&](const OmbPen& p) {
        OmbSGRenderState2 state;
        state.pen = p;
        return OmbRef<OmbSGNode2>(
            new OmbSGLeafNode2(OmbRef<OmbSGGeometry2>(new OmbSGLine2(points, closed)), std::move(state)));
    };
    // With no strokes, the line is drawn once with the pen unchanged.
    if (strokes_->empty()) return leaf(pen);
    OmbRef<OmbSGBranchNode2> layers(new OmbSGBranchNode2);
    for (const OmbRef<OmbLineStyleStroke>& layer : *strokes_) {
        if (!layer) continue;
        OmbPen p = pen;
        // For a pen of width 2 with factor 1 and add 3, the stroke is 5 wide.
        p.width = pen.width * layer->widthFactor + layer->widthAdd;
        if (layer->color) p.color = *layer->color;
        // Dash lengths are multiples of the stroke's width: "4 2" at width 2 gives 8 and 4,
        // appended after any dashes the pen already has.
        for (const double d : layer->dashes) p.dashes.push_back(d * p.width);
        p.dashOffset = layer->dashOffset * p.width;
        OmbRef<OmbSGNode2> node = leaf(p);
        // Passes of 0 or below draw in place, with no pass node.
        if (layer->renderPass > 0) {
            OmbRef<OmbSGRenderPassNode2> pass(new OmbSGRenderPassNode2(layer->renderPass));
            pass->addChild(node);
            node = pass;
        }
        layers->addChild(node);
    }
    // A single stroke is returned without its branch; if every stroke is null, the empty branch is
    // returned.
    return layers->children().size() == 1 ? layers->children().front() : OmbRef<OmbSGNode2>(layers);
}

OmbRef<OmbLineStyle> OmbLineStyle::solid() {
    // Before createPredefined runs or after destroyPredefined, a fresh style with no strokes is
    // returned, which draws the pen unchanged.
    return predefined[Solid] ? predefined[Solid] : OmbRef<OmbLineStyle>(new OmbLineStyle);
}

void OmbLineStyle::createPredefined() {
    predefined[Solid] = style("solid", {});
    predefined[Dash] = style("dash", {stroke("4 2")});
    predefined[Dot] = style("dot", {stroke("1 1.5")});
    predefined[DashDot] = style("dashDot", {stroke("4 2 1 2")});
    // The casing is a black stroke 3 wider than the pen in pass 1, plus a stroke at the pen's
    // width in pass 2.
    OmbRef<OmbLineStyleStroke> casing = stroke("", 1, 3, 1);
    casing->color = OmbColor(0, 0, 0);
    predefined[Casing] = style("casing", {casing, stroke("", 1, 0, 2)});
}

void OmbLineStyle::destroyPredefined() {
    for (OmbRef<OmbLineStyle>& s : predefined) s.reset();
}

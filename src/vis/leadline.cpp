/*
 * Builds a lead line from a feature's position to its placed label. ends finds the two endpoints
 * in pixel space from the attachment mode, then shortens the line by the margins.
 * createPresentation2 maps the position to pixels with the drawable's transform, calls ends and
 * maps the endpoints back to world coordinates. It then draws a plain default-pen line, or hands a
 * line feature to the configured line visualizer.
 */
#include <oecore/geometry/linegeometry.h>
#include <oecore/vis/leadline.h>

#include <algorithm>
#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbLeadLineSettings, OmbEngineObject, "LeadLineSettings", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLeadLineSettings)

OMB_DESCRIBE_CLASS(OmbLeadLineSettings) {
    using S = OmbLeadLineSettings;
    d.property<OmbLeadLineAttachment>(
        "AttachTo", [](const S& s) { return s.attachTo; }, [](S& s, OmbLeadLineAttachment x) { s.attachTo = x; },
        OmbLeadLineAttachment::Hotspot);
    d.property<double>(
        "EndMargin", [](const S& s) { return s.endMargin; }, [](S& s, double x) { s.endMargin = x; }, 0.0);
    d.property<double>(
        "StartMargin", [](const S& s) { return s.startMargin; }, [](S& s, double x) { s.startMargin = x; }, 0.0);
    d.object<OmbLineVis>(
        "Visualizer", [](const S& s) { return s.visualizer; },
        [](S& s, const OmbRef<OmbLineVis>& x) { s.visualizer = x; });
}

namespace {

double distance(const OmbPoint& a, const OmbPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Of candidates at equal distance, the first listed wins, since std::min_element keeps the first
// smallest.
OmbPoint closest(const OmbPoint& from, std::initializer_list<OmbPoint> candidates) {
    return *std::min_element(candidates.begin(), candidates.end(), [&](const OmbPoint& a, const OmbPoint& b) {
        return distance(from, a) < distance(from, b);
    });
}

}  // namespace

bool OmbLeadLineSettings::ends(const OmbPoint& from, const OmbRect& label, const OmbPoint& hotSpot, OmbPoint& start,
                               OmbPoint& end) const {
    // No line when the label rectangle is invalid or its inside test holds for from.
    if (label.isInvalid() || label.inside(from)) return false;
    const double cx = (label.xmin + label.xmax) / 2, cy = (label.ymin + label.ymax) / 2;
    switch (attachTo) {
        // The hotspot is used as given, so it must be in the same pixel space as from.
        case OmbLeadLineAttachment::Hotspot: end = hotSpot; break;
        case OmbLeadLineAttachment::Nearest:
            // Clamps from into the box: from (-5,3) with x in 0..10 and y in 0..4 gives (0,3).
            end = OmbPoint(std::clamp(from.x, label.xmin, label.xmax), std::clamp(from.y, label.ymin, label.ymax));
            break;
        case OmbLeadLineAttachment::NearestSide:
            end = closest(from, {OmbPoint(cx, label.ymin), OmbPoint(cx, label.ymax), OmbPoint(label.xmin, cy),
                                 OmbPoint(label.xmax, cy)});
            break;
        case OmbLeadLineAttachment::NearestCorner:
            end = closest(from, {OmbPoint(label.xmin, label.ymin), OmbPoint(label.xmax, label.ymin),
                                 OmbPoint(label.xmin, label.ymax), OmbPoint(label.xmax, label.ymax)});
            break;
    }
    // Margins below zero (or no number) count as none.
    const double before = std::max(0.0, startMargin), after = std::max(0.0, endMargin);
    const double length = distance(from, end);
    // The line must be longer than both margins together, which also keeps the division below from
    // using zero. From (0,0) to (10,0) with margins 2 and 3 gives (2,0) to (7,0); with length 5,
    // no line is drawn.
    if (!std::isfinite(length) || length <= before + after) return false;
    const OmbPoint unit((end.x - from.x) / length, (end.y - from.y) / length);
    start = OmbPoint(from.x + unit.x * before, from.y + unit.y * before);
    end = OmbPoint(end.x - unit.x * after, end.y - unit.y * after);
    return true;
}

OmbRef<OmbSGNode2> OmbLeadLineSettings::createPresentation2(const OmbFeature& feature, const OmbPoint& position,
                                                            const OmbRect& label, const OmbPoint& hotSpot,
                                                            const OmbCreatePresParams& params) const {
    if (!params.drawable) return {};
    // Label and hotspot are compared against the transformed position, so they are expected in
    // pixel coordinates.
    const OmbTransform2& toPixels = params.drawable->transform2();
    OmbPoint start, end;
    if (!ends(toPixels.apply(position), label, hotSpot, start, end)) return {};
    // Mapped back so the line lies in the feature's own coordinates, like the rest of the
    // presentation.
    const OmbTransform2 toWorld = toPixels.inverse();
    const OmbPointArray line{toWorld.apply(start), toWorld.apply(end)};
    // Without a visualizer the line is a single leaf drawn with a default pen.
    if (!visualizer) {
        OmbSGRenderState2 state;
        state.pen = OmbPen();
        return OmbRef<OmbSGNode2>(
            new OmbSGLeafNode2(OmbRef<OmbSGGeometry2>(new OmbSGLine2(line, false)), std::move(state)));
    }
    // The feature's attributes may drive the line's colour and width; the
    // line is no presentation of the feature of its own.
    const OmbRef<OmbFeature> lineFeature(new OmbFeature(OmbRef<OmbGeometry>(new OmbLineGeometry(line)), feature.crs(),
                                                        OmbRef<OmbAttributeSet>(feature.attributes()->clone()),
                                                        feature.id()));
    OmbCreatePresParams lineParams = params;
    lineParams.addPresentationObjectInfo = false;
    return visualizer->createPresentation2(lineFeature.get(), lineParams);
}

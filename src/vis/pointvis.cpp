/*
 * Places a point visualizer's content at insert positions on a feature and hands each placed item
 * to label organization. createPresentation2 resolves attributes once and lets presentAlong draw
 * the whole feature if it can. Otherwise it resolves a Placement, finds positions, asks presentAt
 * for content at each and passes that content through finishLabel. finishLabel wraps content in a
 * label-organizing node when organizing settings resolve, or leaves it in place with an optional
 * lead line.
 */
#include <oecore/vis/pointvis.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbPointVis, OmbVisualizer, "PointVisualizer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbPointVis)

namespace {

template <class T>
using Var = OmbRef<OmbAttributeVariable<T>>;

}  // namespace

// Object entries are attribute variables or settings objects resolved per feature; property
// entries (At, AzimuthRotation, LeadLine, Repeat, RotationMode) are plain values with the stated
// default, shared by all features.
OMB_DESCRIBE_CLASS(OmbPointVis) {
    using P = OmbPointVis;
    d.object<OmbAttributeVariable<bool>>(
        "AntiAlias", [](const P& v) { return v.antiAlias; }, [](P& v, const Var<bool>& x) { v.antiAlias = x; });
    d.property<double>(
        "At", [](const P& v) { return v.at; }, [](P& v, double x) { v.at = x; }, 0.0);
    d.object<OmbAttributeVariable<bool>>(
        "AtCenter", [](const P& v) { return v.atCenter; }, [](P& v, const Var<bool>& x) { v.atCenter = x; });
    d.property<bool>(
        "AzimuthRotation", [](const P& v) { return v.azimuthRotation; }, [](P& v, bool x) { v.azimuthRotation = x; },
        false);
    d.object<OmbAttributeVariable<bool>>(
        "ClipToViewArea", [](const P& v) { return v.clipToViewArea; },
        [](P& v, const Var<bool>& x) { v.clipToViewArea = x; });
    d.object<OmbLabelOrganizingSettings>(
        "LabelOrganizingSettings", [](const P& v) { return v.labelOrganizingSettings; },
        [](P& v, const OmbRef<OmbLabelOrganizingSettings>& x) { v.labelOrganizingSettings = x; });
    d.property<bool>(
        "LeadLine", [](const P& v) { return v.leadLine; }, [](P& v, bool x) { v.leadLine = x; }, false);
    d.object<OmbLeadLineSettings>(
        "LeadLineSettings", [](const P& v) { return v.leadLineSettings; },
        [](P& v, const OmbRef<OmbLeadLineSettings>& x) { v.leadLineSettings = x; });
    d.object<OmbAttributeVariable<OmbVisualizerLengthUnit>>(
        "LengthUnit", [](const P& v) { return v.lengthUnit; },
        [](P& v, const Var<OmbVisualizerLengthUnit>& x) { v.lengthUnit = x; });
    d.object<OmbAttributeVariable<double>>(
        "OffsetX", [](const P& v) { return v.offsetX; }, [](P& v, const Var<double>& x) { v.offsetX = x; });
    d.object<OmbAttributeVariable<double>>(
        "OffsetY", [](const P& v) { return v.offsetY; }, [](P& v, const Var<double>& x) { v.offsetY = x; });
    d.property<OmbRepeat>(
        "Repeat", [](const P& v) { return v.repeat; }, [](P& v, OmbRepeat x) { v.repeat = x; }, OmbRepeat::No);
    d.object<OmbAttributeVariable<double>>(
        "Rotation", [](const P& v) { return v.rotation; }, [](P& v, const Var<double>& x) { v.rotation = x; });
    d.property<OmbRotationMode>(
        "RotationMode", [](const P& v) { return v.rotationMode; }, [](P& v, OmbRotationMode x) { v.rotationMode = x; },
        OmbRotationMode::Fixed);
    d.object<OmbAttributeVariable<double>>(
        "Scale", [](const P& v) { return v.scale; }, [](P& v, const Var<double>& x) { v.scale = x; });
}

// Sets each listed reference from a when it is set, else from b. The plain properties such as at,
// repeat and rotationMode are not touched and keep this object's values.
void OmbPointVis::mergeFrom(const OmbPointVis& a, const OmbPointVis& b) {
    const auto either = [](const auto& x, const auto& y) { return x ? x : y; };
    color(either(a.color(), b.color()));
    pickingSupport(either(a.pickingSupport(), b.pickingSupport()));
    antiAlias = either(a.antiAlias, b.antiAlias);
    atCenter = either(a.atCenter, b.atCenter);
    clipToViewArea = either(a.clipToViewArea, b.clipToViewArea);
    labelOrganizingSettings = either(a.labelOrganizingSettings, b.labelOrganizingSettings);
    leadLineSettings = either(a.leadLineSettings, b.leadLineSettings);
    lengthUnit = either(a.lengthUnit, b.lengthUnit);
    offsetX = either(a.offsetX, b.offsetX);
    offsetY = either(a.offsetY, b.offsetY);
    rotation = either(a.rotation, b.rotation);
    scale = either(a.scale, b.scale);
}

bool OmbPointVis::resolvePlacement(const OmbReadOnlyAttributes& attributes, const OmbCreatePresParams& params,
                                   Placement& out) const {
    OmbVisualizerLengthUnit unit = OmbVisualizerLengthUnit::Pixels;
    double dx = 0, dy = 0;
    // All variables resolve with their defaults before the offset is converted; any failure
    // rejects the feature.
    if (!resolve(antiAlias, attributes, false, out.antiAlias) ||
        !resolve(lengthUnit, attributes, OmbVisualizerLengthUnit::Pixels, unit) ||
        !resolve(offsetX, attributes, 0.0, dx) || !resolve(offsetY, attributes, 0.0, dy) ||
        !resolve(rotation, attributes, 0.0, out.rotation) || !resolve(scale, attributes, 1.0, out.scale))
        return false;
    // OffsetY is negated, so an OffsetY of 4 in pixels gives an offset.y of -4.
    out.offset = OmbPoint(Omb_lengthInPixels(dx, unit, params), -Omb_lengthInPixels(dy, unit, params));
    // Scale must be positive and finite: a scale of 0 or below leaves the feature undrawn.
    return std::isfinite(out.offset.x) && std::isfinite(out.offset.y) && std::isfinite(out.rotation) && out.scale > 0 &&
           std::isfinite(out.scale);
}

std::vector<OmbInsertPos> OmbPointVis::positions(const OmbFeature& feature, const OmbReadOnlyAttributes& attributes,
                                                 const OmbCreatePresParams& params) const {
    bool center = false, clip = false;
    if (!feature.geometry() || !resolve(atCenter, attributes, false, center) ||
        !resolve(clipToViewArea, attributes, false, clip))
        return {};
    // Intervals are lengths on the screen.
    const bool lengthAlong = repeat == OmbRepeat::Interval || repeat == OmbRepeat::Distributed;
    // For Interval and Distributed repeats, at is divided by pixels per unit: an at of 100 with 4
    // pixels per unit spaces positions 25 units apart. Other modes pass at unchanged.
    std::vector<OmbInsertPos> found =
        Omb_insertPositions(*feature.geometry(), repeat, lengthAlong ? at / params.pixelsPerUnit() : at, center);
    // Clipping applies only when it is requested and the view area is valid; positions outside the
    // area are removed in place.
    if (clip && !params.viewArea.isInvalid())
        std::erase_if(found, [&](const OmbInsertPos& p) { return !params.viewArea.inside(p.point); });
    return found;
}

double OmbPointVis::angleAt(const OmbInsertPos& position, const Placement& placement,
                            const OmbCreatePresParams& params) const {
    // A position whose direction equals noDirection contributes a line angle of 0. Otherwise a
    // direction of 0 radians gives 90 degrees.
    const bool hasDirection = position.direction != OmbInsertPos::noDirection;
    // The line's own angle: its direction is a quarter turn behind it.
    const double lineAngle = hasDirection ? (position.direction + M_PI / 2) * 180 / M_PI : 0;
    // With azimuthRotation, the rotation is negated before the mode adds to it.
    double angle = azimuthRotation ? -placement.rotation : placement.rotation;
    switch (rotationMode) {
        case OmbRotationMode::Fixed: break;
        case OmbRotationMode::FixedToView: angle -= params.viewRotation; break;
        case OmbRotationMode::Rotated: angle += lineAngle; break;
        case OmbRotationMode::Up:
        case OmbRotationMode::FlipUp:
            angle += lineAngle;
            // Never upside down.
            angle = std::remainder(angle, 360.0);
            if (angle > 90.0) angle -= 180.0;
            if (angle <= -90.0) angle += 180.0;
            break;
    }
    return angle;
}

OmbRef<OmbSGNode2> OmbPointVis::createPresentation2(const OmbFeature* feature,
                                                    const OmbCreatePresParams& params) const {
    if (!feature || !feature->geometry()) return {};
    OmbAttributeSetList list;
    initializeAttributesForVisualization(list, feature, *params.context);
    const OmbReadOnlyAttributes attributes(list);
    OmbRef<OmbSGNode2> node = presentAlong(*feature, attributes, params);
    // Content that presentAlong draws for the whole feature takes precedence; positions are used
    // only when it gives nothing.
    if (!node) {
        OmbRef<OmbSGBranchNode2> branch(new OmbSGBranchNode2);
        Placement placement;
        // An unresolvable placement drops the whole feature before any position is computed.
        if (!resolvePlacement(attributes, params, placement)) return {};
        for (const OmbInsertPos& position : positions(*feature, attributes, params))
            if (OmbRef<OmbSGNode2> content = presentAt(*feature, position, attributes, params))
                branch->addChild(finishLabel(content, *feature, position, placement.offset, attributes, params));
        // Positions that give no content are skipped. None at all gives no node, and a single
        // child is returned without its branch.
        if (branch->children().empty()) return {};
        node = branch->children().size() == 1 ? branch->children().front() : OmbRef<OmbSGNode2>(branch);
    }
    attachPresInfo(*node, feature, params);
    return node;
}

bool OmbPointVis::organizeParams(const OmbReadOnlyAttributes& attributes, OmbRef<OmbLabelOrganizeParams>& out,
                                 OmbCandidateInfo& common) const {
    // Without settings, or when they fail to resolve, out is left untouched and the caller draws
    // the content in place.
    if (!labelOrganizingSettings) return false;
    OmbRef<OmbLabelOrganizeParams> params(new OmbLabelOrganizeParams);
    // Settings that do not resolve for the feature leave its labels alone.
    if (!labelOrganizingSettings->value(attributes, *params)) return false;
    common.removesConflicts = params->removeConflicts;
    // A duplicate key is read only when duplicates are removed, an attribute is named and the
    // feature has a value for it; otherwise duplicateKey keeps what it had.
    if (params->removeDuplicates && params->duplicateAttribute)
        if (const OmbAttributeValue* key = attributes.findValue(params->duplicateAttribute))
            OmbAttributeVariableTraits<OmbString>::fromAttribute(*key, common.duplicateKey);
    out = params;
    return true;
}

OmbSGLabelOrgNode2::LeadLine OmbPointVis::leadLineMaker(const OmbFeature& feature, const OmbInsertPos& position,
                                                        const OmbCreatePresParams& params) const {
    // Returns an empty function when lead lines are off. With lead lines on but no settings, one
    // shared default settings object is used.
    if (!leadLine) return {};
    static const OmbRef<OmbLeadLineSettings> plain(new OmbLeadLineSettings);
    OmbRef<OmbLeadLineSettings> settings = leadLineSettings ? leadLineSettings : plain;
    // Placement may come after the layer's context is gone.
    OmbCreatePresParams kept = params;
    kept.context = &OmbCreatePresParams::emptyContext;
    kept.unclippedFeature = nullptr;
    // The function holds its own references to the settings and the feature, plus copies of the
    // point and params, so it can run after this call returns. At each call it points the params
    // at the given drawable and passes the anchor and the placed candidate's bounds and hot spot
    // to the settings.
    return [settings, feature = OmbRef<OmbFeature>(const_cast<OmbFeature*>(&feature)), at = position.point, kept](
               const OmbCandidateInfo& placed, OmbDrawable& drawable) {
        OmbCreatePresParams onDrawable = kept;
        onDrawable.drawable = &drawable;
        return settings->createPresentation2(*feature, at, placed.bounds, placed.hotSpot, onDrawable);
    };
}

OmbRef<OmbSGNode2> OmbPointVis::finishLabel(const OmbRef<OmbSGNode2>& content, const OmbFeature& feature,
                                            const OmbInsertPos& position, const OmbPoint& offset,
                                            const OmbReadOnlyAttributes& attributes,
                                            const OmbCreatePresParams& params) const {
    OmbRef<OmbLabelOrganizeParams> organize;
    OmbCandidateInfo common;
    if (organizeParams(attributes, organize, common)) {
        // With organizing settings, selection drawing uses the selected-candidate generator and
        // ordinary drawing uses the point generator. Both get the lead-line function, which takes
        // the placed candidate.
        if (params.selection)
            return OmbRef<OmbSGNode2>(
                new OmbSGSelectedLabelOrgNode2(organize, feature.iid(),
                                               OmbRef<OmbSelectedCandidateGenerator>(new OmbSelectedCandidateGenerator(
                                                   content, position, offset, common)),
                                               leadLineMaker(feature, position, params)));
        return OmbRef<OmbSGNode2>(new OmbSGLabelOrgNode2(
            organize, feature.iid(),
            OmbRef<OmbCandidateGenerator>(new OmbPointCandidateGenerator(content, position, offset, *organize, common)),
            leadLineMaker(feature, position, params)));
    }
    const OmbSGLabelOrgNode2::LeadLine line = leadLineMaker(feature, position, params);
    // Without organizing, a lead line needs both an enabled maker and a drawable to measure on;
    // otherwise the content comes back as it is.
    if (!line || !params.drawable) return content;
    // The label where it stands.
    OmbCandidateInfo own;
    OmbLazyCandidateGenerator::measure(*content, *params.drawable, own);
    const OmbPoint anchor = params.drawable->transform2().apply(position.point);
    // The hot spot is the anchor in drawable coordinates plus the offset: an anchor of (100, 50)
    // with an offset of (5, -4) gives (105, 46).
    own.hotSpot = OmbPoint(anchor.x + offset.x, anchor.y + offset.y);
    OmbRef<OmbSGNode2> drawn = line(own, *params.drawable);
    // A lead line that draws nothing leaves the plain content. Otherwise the line is added ahead
    // of the content in one branch.
    if (!drawn) return content;
    OmbRef<OmbSGBranchNode2> both(new OmbSGBranchNode2);
    both->addChild(drawn);
    both->addChild(content);
    return both;
}

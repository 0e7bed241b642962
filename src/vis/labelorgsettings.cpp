/*
 * Label-organizing settings in which each setting is an attribute variable, resolved per feature.
 * value turns them into OmbLabelOrganizeParams: it applies defaults, rejects values that are not
 * numbers, clamps ranges, and decodes two modes packed into the count by offsets of one and two
 * million.
 */
#include <oecore/vis/labelorgsettings.h>
#include <oecore/vis/visualizer.h>

#include <algorithm>
#include <cmath>
#include <limits>

OMB_DEFINE_ENGINE_CLASS(OmbLabelOrganizingSettings, OmbEngineObject, "LabelOrganizingSettings", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLabelOrganizingSettings)

namespace {

template <class T>
using Var = OmbRef<OmbAttributeVariable<T>>;

// Counts from these thresholds switch on a mode, and what remains after subtracting the threshold
// is the number of alternatives.
constexpr std::int64_t modeAFrom = 1'000'000;
constexpr std::int64_t modeBFrom = 2'000'000;

}  // namespace

OMB_DESCRIBE_CLASS(OmbLabelOrganizingSettings) {
    using S = OmbLabelOrganizingSettings;
    d.object<OmbAttributeVariable<std::int64_t>>(
        "Count", [](const S& s) { return s.count; }, [](S& s, const Var<std::int64_t>& x) { s.count = x; });
    d.object<OmbAttributeVariable<OmbString>>(
        "DuplicateAttribute", [](const S& s) { return s.duplicateAttribute; },
        [](S& s, const Var<OmbString>& x) { s.duplicateAttribute = x; });
    d.object<OmbAttributeVariable<double>>(
        "Dx", [](const S& s) { return s.dx; }, [](S& s, const Var<double>& x) { s.dx = x; });
    d.object<OmbAttributeVariable<double>>(
        "Dy", [](const S& s) { return s.dy; }, [](S& s, const Var<double>& x) { s.dy = x; });
    d.object<OmbAttributeVariable<double>>(
        "MaximumTextCurvature", [](const S& s) { return s.maximumTextCurvature; },
        [](S& s, const Var<double>& x) { s.maximumTextCurvature = x; });
    d.object<OmbAttributeVariable<double>>(
        "Priority", [](const S& s) { return s.priority; }, [](S& s, const Var<double>& x) { s.priority = x; });
    d.object<OmbAttributeVariable<bool>>(
        "RemoveConflicts", [](const S& s) { return s.removeConflicts; },
        [](S& s, const Var<bool>& x) { s.removeConflicts = x; });
    d.object<OmbAttributeVariable<bool>>(
        "RemoveDuplicates", [](const S& s) { return s.removeDuplicates; },
        [](S& s, const Var<bool>& x) { s.removeDuplicates = x; });
    d.object<OmbAttributeVariable<bool>>(
        "RemoveOffScreen", [](const S& s) { return s.removeOffScreen; },
        [](S& s, const Var<bool>& x) { s.removeOffScreen = x; });
}

bool OmbLabelOrganizingSettings::value(const OmbReadOnlyAttributes& attributes, OmbLabelOrganizeParams& params) const {
    // Each variable is resolved against the feature's attributes, with the fallback as its
    // default. Any failure returns false, with dx and dy possibly already written into params.
    const auto resolve = [&attributes](const auto& variable, const auto& fallback, auto& out) {
        return OmbVisualizer::resolve(variable, attributes, fallback, out);
    };
    std::int64_t c = 0;
    OmbString duplicate;
    double curvature = 0, rank = 0;
    // Defaults: 4 alternatives, 10 for both displacements, no curvature, priority 0, conflicts and
    // duplicates removed, off-screen labels kept.
    if (!resolve(count, std::int64_t(4), c) || !resolve(duplicateAttribute, OmbString(), duplicate) ||
        !resolve(dx, 10.0, params.dx) || !resolve(dy, 10.0, params.dy) ||
        !resolve(maximumTextCurvature, 0.0, curvature) || !resolve(priority, 0.0, rank) ||
        !resolve(removeConflicts, true, params.removeConflicts) ||
        !resolve(removeDuplicates, true, params.removeDuplicates) ||
        !resolve(removeOffScreen, false, params.removeOffScreen))
        return false;
    // Displacements and ranks that are no numbers would place nothing.
    if (!std::isfinite(params.dx) || !std::isfinite(params.dy) || std::isnan(rank)) return false;
    // An empty attribute name gives 0 instead of an atom.
    params.duplicateAttribute = duplicate.empty() ? 0 : OmbAtoms::atom(duplicate);
    // A negative or NaN curvature becomes 0, since std::max returns its first argument when the
    // comparison fails.
    params.maximumTextCurvature = std::max(0.0, curvature);
    // Mode B wins over mode A: 2'000'005 gives mode B with 5 alternatives, 1'000'003 gives mode A
    // with 3, and 3'000'000 gives mode B with 1'000'000, clamped below to 65535.
    params.modeB = c >= modeBFrom;
    params.modeA = !params.modeB && c >= modeAFrom;
    if (params.modeB) c -= modeBFrom;
    if (params.modeA) c -= modeAFrom;
    // More alternatives than 16 bits hold are as many as they hold, not a
    // wrapped few.
    params.count = static_cast<std::uint16_t>(std::clamp<std::int64_t>(c, 0, 0xffff));
    // A label that removes nothing and has no alternatives is given the highest priority a double
    // holds.
    params.priority = !params.removeConflicts && !params.removeDuplicates && params.count == 0
                          ? std::numeric_limits<double>::max()
                          : rank;
    return true;
}

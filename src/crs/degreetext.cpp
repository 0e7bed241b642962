// Latitudes and longitudes as degrees, minutes and seconds of text.
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/crs/crs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Chooses the hemisphere letters (N/S or E/W), the operation names used in messages and, when
// parsing, the degree limit of 90 or 999.
enum class Axis { Latitude, Longitude };

// Rounds |value| at the last component's precision and splits it, so that
// rounding carries into the larger units instead of showing 60.
OmbRef<OmbVec<OmbString>> format(double value, int decimals, bool withSeconds, Axis axis) {
    // Out-of-range precision is clamped, not refused: -1 decimals formats as 0 and 20 as 12.
    decimals = std::clamp(decimals, 0, 12);
    // Everything is counted in units of the last component's smallest digit: seconds at 2 decimals
    // give 3600 * 100 = 360000 units per degree.
    const double unitsPerDegree = (withSeconds ? 3600.0 : 60.0) * std::pow(10.0, decimals);
    // Rounding happens once, here, on the magnitude. Example: 10.99999 in degrees and minutes at 0
    // decimals gives round(659.9994) = 660 units, which splits into 11 degrees and 00 minutes.
    const double units = std::round(std::fabs(value) * unitsPerDegree);
    // Counted in 64-bit integers below: a value that does not fit (or is no
    // number at all) is refused rather than printed as garbage.
    constexpr double largestUnits = 9.2e18;
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with infinities and unit counts past 9.2e18, just below the 64-bit integer limit.
    if (!(units < largestUnits)) {
        OmbStringBuilder shown, name, should;
        shown << OmbFormat::real(value);
        name << "Crs.Format" << (axis == Axis::Latitude ? "Latitude" : "Longitude") << "AsDegreesMinutes"
             << (withSeconds ? "Seconds" : "");
        should << "a finite number of degrees within +-" << std::floor(largestUnits / unitsPerDegree) << " at "
               << decimals << " decimals";
        OMB_THROW(RangeError, shown.str(), name.str(), should.str());
    }
    // Whole units of the last component, and its decimals as an integer.
    const double steps = std::pow(10.0, decimals);
    // Example with seconds at 2 decimals: 12.3456789 gives 4444444 units, so 44444 whole seconds
    // and fraction 44; 44444 splits into 12 degrees and 1244 seconds, that is 20 minutes 44, shown
    // as 12, 20, 44.44, N.
    const double wholeLast = std::floor(units / steps);
    const double fraction = units - wholeLast * steps;
    const long long degrees = (long long)(wholeLast / (withSeconds ? 3600 : 60));
    const long long rest = (long long)wholeLast - degrees * (withSeconds ? 3600 : 60);
    OmbRef<OmbVec<OmbString>> parts(new OmbVec<OmbString>);
    char text[64];
    std::snprintf(text, sizeof text, "%lld", degrees);
    parts->add(OmbString(text));
    // Formats the last component with a two-digit whole part and, with decimals, the fraction
    // zero-padded to exactly that many digits, so fraction 5 at 2 decimals shows as .05.
    const auto last = [&](long long whole) {
        if (decimals == 0)
            std::snprintf(text, sizeof text, "%02lld", whole);
        else
            std::snprintf(text, sizeof text, "%02lld.%0*lld", whole, decimals, (long long)fraction);
        parts->add(OmbString(text));
    };
    if (withSeconds) {
        std::snprintf(text, sizeof text, "%02lld", rest / 60);
        parts->add(OmbString(text));
        last(rest % 60);
    } else {
        last(rest);
    }
    // A value that rounds to zero, such as -0.001 in minutes at 0 decimals, has 0 units and is
    // labelled N or E rather than S or W.
    const bool negative = value < 0 && units > 0;
    parts->add(OmbString(axis == Axis::Latitude ? (negative ? "S" : "N") : (negative ? "W" : "E")));
    return parts;
}

// The operation as messages name it, by axis and whether seconds are given.
OmbString contextOf(Axis axis, bool withSeconds) {
    return OmbString(std::string(axis == Axis::Latitude ? "Crs.ParseLatitude" : "Crs.ParseLongitude") +
                     (withSeconds ? "(deg,min,sec,hemi)" : "(deg,min,hemi)"));
}

// One component of text: checked as described on OmbCrs::parseLatitude.
double component(const OmbString& raw, const char* name, int maxDigits, bool last, bool signAllowed, bool hasHemisphere,
                 const OmbString& context, bool& negative) {
    // Only spaces and tabs are trimmed; a component of nothing but blanks becomes empty and is
    // reported as having no digits.
    std::string text(raw);
    const std::size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    text = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    const OmbString shown(text);
    const OmbString digits = OmbString(std::to_string(maxDigits));
    if (text.empty()) OMB_THROW(NoDigitsInDegMinSecComponent, OmbString(name), digits, context);
    // A minus is refused when a hemisphere letter gives the sign, and also on minutes and seconds,
    // which pass signAllowed false. On degrees it sets the shared negative flag, which negates the
    // whole value, not only the degrees.
    if (text[0] == '-') {
        if (hasHemisphere) OMB_THROW(MinusInDegMinSecComponent, shown, OmbString(name), context);
        if (!signAllowed) OMB_THROW(NonDigitInDegMinSecComponent, shown, OmbString(name), context);
        negative = true;
        text.erase(0, 1);
    }
    // Either a dot or a comma may separate decimals, but not both kinds and not more than one:
    // 12,5 passes, while 1.2.3 and 1.2,3 do not.
    const std::size_t dots = std::count(text.begin(), text.end(), '.');
    const std::size_t commas = std::count(text.begin(), text.end(), ',');
    if (dots && commas) OMB_THROW(BothCommaAndDotInDegMinSecComponent, shown, OmbString(name), context);
    if (dots + commas > 1) OMB_THROW(TooManySeparatorsInDegMinSecComponent, shown, OmbString(name), context);
    const std::size_t separator = text.find_first_of(".,");
    // Only the last component given may carry a fraction, so degrees followed by minutes, or
    // minutes followed by seconds, must be whole.
    if (separator != std::string::npos && !last) {
        const OmbString kind(dots ? "dot" : "comma");
        if (std::string(name) == "degrees") OMB_THROW(DecimalSeparatorInDegreesComponent, shown, kind, context);
        OMB_THROW(DecimalSeparatorInMinutesComponent, shown, kind, context);
    }
    const std::string whole = text.substr(0, separator);
    const std::string fraction = separator == std::string::npos ? std::string() : text.substr(separator + 1);
    // A separator with nothing before it, such as .5, is its own error; a lone minus leaves
    // nothing at all and counts as having no digits.
    if (whole.empty()) {
        if (separator != std::string::npos) OMB_THROW(NoIntPartInDegMinSecComponent, shown, OmbString(name), context);
        OMB_THROW(NoDigitsInDegMinSecComponent, OmbString(name), digits, context);
    }
    for (const char c : whole)
        if (c < '0' || c > '9') OMB_THROW(NonDigitInDegMinSecComponent, shown, OmbString(name), context);
    for (const char c : fraction)
        if (c < '0' || c > '9') OMB_THROW(NonDigitInDegMinSecComponentFrac, shown, OmbString(name), context);
    if (int(whole.size()) > maxDigits) {
        if (maxDigits == 3) OMB_THROW(TooManyDigitsInDegMinSecComponent1to3, shown, OmbString(name), context);
        OMB_THROW(TooManyDigitsInDegMinSecComponent1to2, shown, OmbString(name), context);
    }
    // The text is rebuilt with a dot and read in the classic locale, so 12,5 becomes 12.5 whatever
    // the global locale uses as its decimal point.
    std::istringstream number(whole + (fraction.empty() ? "" : "." + fraction));
    number.imbue(std::locale::classic());
    double value = 0;
    number >> value;
    return value;
}

// Parses degrees, optional minutes and optional seconds, each through component with its own digit
// limit. A null pointer marks a component not given, and the last component given is the only one
// allowed a fraction.
double parse(const OmbString& d, const OmbString* m, const OmbString* s, const OmbString& hemisphere, Axis axis) {
    const OmbString context = contextOf(axis, s != nullptr);
    std::string h(hemisphere);
    const std::size_t b = h.find_first_not_of(" \t"), e = h.find_last_not_of(" \t");
    h = b == std::string::npos ? std::string() : h.substr(b, e - b + 1);
    const bool hasHemisphere = !h.empty();
    bool south = false;
    if (hasHemisphere) {
        // Matched case-insensitively as a single letter of the axis's pair, so n and S work for
        // latitudes but E is refused there; the pair's second letter, S or W, makes the value
        // negative.
        const char c = char(std::toupper(static_cast<unsigned char>(h[0])));
        const char* letters = axis == Axis::Latitude ? "NS" : "EW";
        if (h.size() != 1 || (c != letters[0] && c != letters[1]))
            OMB_THROW(RangeError, "hemisphere = " + hemisphere, context, axis == Axis::Latitude ? "N or S" : "E or W");
        south = c == letters[1];
    }
    bool negative = false;
    const double degrees = component(d, "degrees", 3, !m, true, hasHemisphere, context, negative);
    const double minutes = m ? component(*m, "minutes", 2, !s, false, hasHemisphere, context, negative) : 0;
    const double seconds = s ? component(*s, "seconds", 2, true, false, hasHemisphere, context, negative) : 0;
    const double limit = axis == Axis::Latitude ? 90 : 999;
    if (degrees > limit)
        OMB_THROW(RangeError, "degrees = " + d, context, axis == Axis::Latitude ? "0 to 90" : "0 to 999");
    // Minutes followed by seconds are whole.
    if (minutes >= 60) OMB_THROW(RangeError, "minutes = " + *m, context, s ? "0 to 59" : "0 to 59.999999...");
    if (seconds >= 60) OMB_THROW(RangeError, "seconds = " + *s, context, "0 to 59.999999...");
    // Example: 12, 30, S gives a magnitude of 12.5 and a value of -12.5; -12, 30 with no
    // hemisphere gives the same.
    const double magnitude = degrees + minutes / 60 + seconds / 3600;
    const double value = (south || negative) ? -magnitude : magnitude;
    // Checked on the sum, since 90 degrees alone passes the component limit: 90, 30, N gives 90.5
    // and is refused.
    if (axis == Axis::Latitude && magnitude > 90)
        OMB_THROW(RangeError, "parsed latitude = " + OmbString(std::to_string(value)), context, "-90 to 90");
    return value;
}

}  // namespace

OmbRef<OmbVec<OmbString>> OmbCrs::formatLatitudeAsDegreesMinutes(double value, int decimals) {
    return format(value, decimals, false, Axis::Latitude);
}
OmbRef<OmbVec<OmbString>> OmbCrs::formatLatitudeAsDegreesMinutesSeconds(double value, int decimals) {
    return format(value, decimals, true, Axis::Latitude);
}
OmbRef<OmbVec<OmbString>> OmbCrs::formatLongitudeAsDegreesMinutes(double value, int decimals) {
    return format(value, decimals, false, Axis::Longitude);
}
OmbRef<OmbVec<OmbString>> OmbCrs::formatLongitudeAsDegreesMinutesSeconds(double value, int decimals) {
    return format(value, decimals, true, Axis::Longitude);
}

// Every parse entry point passes minutes, so degrees are never the last component and must be
// whole; the three-argument forms leave seconds out.
double OmbCrs::parseLatitude(const OmbString& degrees, const OmbString& minutes, const OmbString& hemisphere) {
    return parse(degrees, &minutes, nullptr, hemisphere, Axis::Latitude);
}
double OmbCrs::parseLatitude(const OmbString& degrees, const OmbString& minutes, const OmbString& seconds,
                             const OmbString& hemisphere) {
    return parse(degrees, &minutes, &seconds, hemisphere, Axis::Latitude);
}
double OmbCrs::parseLongitude(const OmbString& degrees, const OmbString& minutes, const OmbString& hemisphere) {
    return parse(degrees, &minutes, nullptr, hemisphere, Axis::Longitude);
}
double OmbCrs::parseLongitude(const OmbString& degrees, const OmbString& minutes, const OmbString& seconds,
                              const OmbString& hemisphere) {
    return parse(degrees, &minutes, &seconds, hemisphere, Axis::Longitude);
}

// Krovak, north oriented: EPSG Guidance Note 7-2, methods 9819 (Krovak)
// and 1041 (Krovak North Orientated): the ellipsoid onto Gauss's conformal
// sphere, the sphere turned to oblique coordinates about the cone's axis,
// then a conformal cone touching at the pseudo standard parallel. Easting
// and northing are the negated westing and southing; the south-west form
// gives x = westing, y = southing. Exact within rounding;
// the inverse iterates the latitude to 1e-12 rad.
#include "projectiondescriptions.h"
#include "projectionmath.h"

#include <oecore/crs/projections/krovak.h>

#include <cmath>

using namespace OmbProjectionMath;

OMB_DEFINE_ENGINE_CLASS(OmbKrovak, OmbProjection, "KrovakNorthOrientedProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbKrovak)

OMB_DESCRIBE_CLASS(OmbKrovak) {
    Omb_describeCentre(d);
    d.property<double>(
        "ColatitudeConeAxis", [](const OmbKrovak& p) { return p.colatitudeConeAxis(); },
        [](OmbKrovak& p, double v) { p.colatitudeConeAxis(v); }, 30.28813975277778);
    d.property<double>(
        "PseudoStandardParallel", [](const OmbKrovak& p) { return p.pseudoStandardParallel(); },
        [](OmbKrovak& p, double v) { p.pseudoStandardParallel(v); }, 78.5);
    Omb_describeScaleFactor(d);
    Omb_describeFalseOrigin(d);
    d.property<bool>(
        "NorthOriented", [](const OmbKrovak& p) { return p.northOriented(); },
        [](OmbKrovak& p, bool v) { p.northOriented(v); }, true);
}

namespace {

// Holds the constants for the three stages: ellipsoid to Gauss sphere, turn to oblique
// coordinates, and conic.
class KrovakCachedNumbers : public OmbProjCachedNumbers {
public:
    KrovakCachedNumbers(const OmbGeodeticDatum& datum, const OmbKrovak& p)
        : OmbProjCachedNumbers(datum, p.metersPerProjUnit()) {
        const double latC = p.centralLatitude() * radiansPerDegree;
        const double sinC = std::sin(latC), cosC = std::cos(latC);
        // A is the Gauss sphere's radius at the central latitude, and B is the exponent that maps
        // ellipsoidal latitude to spherical latitude.
        const double A = a * std::sqrt(1 - e2) / (1 - e2 * sinC * sinC);
        B = std::sqrt(1 + e2 * cosC * cosC * cosC * cosC / (1 - e2));
        const double gamma0 = std::asin(sinC / B);
        // t0 makes the central latitude map to gamma0: at latC the argument of atan in project
        // becomes tan(π/4 + gamma0/2), so U = gamma0.
        t0 = std::tan(M_PI / 4 + gamma0 / 2) * std::pow((1 + e * sinC) / (1 - e * sinC), e * B / 2) /
             std::pow(std::tan(M_PI / 4 + latC / 2), B);
        const double latP = p.pseudoStandardParallel() * radiansPerDegree;
        n = std::sin(latP);
        // n is the cone constant. r0 is the cone radius at the pseudo standard parallel, scaled by
        // the scale factor.
        r0 = p.scaleFactor() * A / std::tan(latP);
        tanHalfP = std::tan(M_PI / 4 + latP / 2);
        // Precomputed so that r equals r0 exactly when T is the pseudo standard parallel.
        tanP = std::pow(tanHalfP, n);
        const double alpha = p.colatitudeConeAxis() * radiansPerDegree;
        sinAlpha = std::sin(alpha), cosAlpha = std::cos(alpha);
        centralLongitude = p.centralLongitude();
        // Kept in metres, because forward adds the false origin to the south-west coordinates
        // before the unit conversion and the sign change.
        falseEasting = p.falseEasting() * metersPerUnit, falseNorthing = p.falseNorthing() * metersPerUnit;
    }

    double B, t0, n, r0, tanHalfP, tanP, sinAlpha, cosAlpha;
    double centralLongitude, falseEasting, falseNorthing;
};

const KrovakCachedNumbers& numbers(const OmbProjCachedNumbers* cached) {
    return *static_cast<const KrovakCachedNumbers*>(cached);
}

}  // namespace

OmbKrovak::OmbKrovak() {
    centralLatitude(49.5);
    centralLongitude(24.833333333333333);
    scaleFactor(0.9999);
}

OmbProjCachedNumbers* OmbKrovak::init(const OmbGeodeticDatum& datum) const {
    return new KrovakCachedNumbers(datum, *this);
}

void OmbKrovak::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    checkLatitude(p);
    const KrovakCachedNumbers& c = numbers(cached);
    const double lat = p.y * radiansPerDegree;
    const double es = c.e * std::sin(lat);
    const double U =
        2 *
        (std::atan(c.t0 * std::pow(std::tan(lat / 2 + M_PI / 4), c.B) / std::pow((1 + es) / (1 - es), c.e * c.B / 2)) -
         M_PI / 4);
    // Taken as central longitude minus point longitude, so V grows westward, in line with westing.
    const double V = c.B * wrapLongitude(c.centralLongitude - p.x) * radiansPerDegree;
    // T and D are the latitude and longitude on the sphere after it is turned by the cone axis's
    // colatitude.
    const double T = asinSafe(c.cosAlpha * std::sin(U) + c.sinAlpha * std::cos(U) * std::cos(V));
    const double D = asinSafe(std::cos(U) * std::sin(V) / std::cos(T));
    const double theta = c.n * D;
    const double r = c.r0 * c.tanP / std::pow(std::tan(T / 2 + M_PI / 4), c.n);
    // Westing and southing, negated when north oriented.
    const double sign = northOriented_ ? -1 : 1;
    // The false origin is added before the sign is applied, so it is an offset of westing and
    // southing. With north orientation, it enters easting and northing negated.
    p.x = sign * (r * std::sin(theta) + c.falseEasting) * c.unitsPerMeter;
    p.y = sign * (r * std::cos(theta) + c.falseNorthing) * c.unitsPerMeter;
}

void OmbKrovak::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const KrovakCachedNumbers& c = numbers(cached);
    const double sign = northOriented_ ? -1 : 1;
    // Reverses the sign and the unit first, then removes the false origin in metres, so the conic
    // step runs in the same frame as forward.
    const double southing = sign * p.y * c.metersPerUnit - c.falseNorthing;
    const double westing = sign * p.x * c.metersPerUnit - c.falseEasting;
    const double r = std::hypot(southing, westing);
    const double theta = std::atan2(westing, southing);
    const double D = theta / c.n;
    // Solves r = r0·tanP / tan(T/2 + π/4)^n for T, using tanP = tanHalfP^n.
    const double T = 2 * (std::atan(std::pow(c.r0 / r, 1 / c.n) * c.tanHalfP) - M_PI / 4);
    const double U = asinSafe(c.cosAlpha * std::sin(T) - c.sinAlpha * std::cos(T) * std::cos(D));
    const double V = asinSafe(std::cos(T) * std::sin(D) / std::cos(U));
    // k covers every term except the one that depends on the ellipsoidal latitude itself, so that
    // latitude is iterated, starting from U.
    const double k = std::pow(c.t0, -1 / c.B) * std::pow(std::tan(U / 2 + M_PI / 4), 1 / c.B);
    double lat = U;
    for (int i = 0;; ++i) {
        // A limit of 30 passes. The step is then reported through projectionError.
        if (i == 30) projectionError(p, "Krovak.unproject failed");
        const double es = c.e * std::sin(lat);
        const double next = 2 * (std::atan(k * std::pow((1 + es) / (1 - es), c.e / 2)) - M_PI / 4);
        // The test comes after next is computed, so lat ends as the newest estimate.
        const bool settled = std::fabs(next - lat) <= 1e-12;
        lat = next;
        if (settled) break;
    }
    // Dividing V by B undoes the scaling from the forward step. The subtraction mirrors the
    // reversed longitude difference.
    p.x = wrapLongitude(c.centralLongitude - V / c.B * degreesPerRadian);
    p.y = lat * degreesPerRadian;
}

void OmbKrovak::nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    mx = my = cached->metersPerUnit / scaleFactor();
}

bool OmbKrovak::equivalent(const OmbProjection& other) const {
    if (!sameParameters(other)) return false;
    const auto& k = static_cast<const OmbKrovak&>(other);
    // Besides the shared parameters, the cone axis, the pseudo standard parallel and the
    // orientation must match exactly.
    return colatitudeConeAxis_ == k.colatitudeConeAxis_ && pseudoStandardParallel_ == k.pseudoStandardParallel_ &&
           northOriented_ == k.northOriented_;
}

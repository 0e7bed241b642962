// Oblique and polar stereographic projections on the ellipsoid.
//
// Both oblique variants map the ellipsoid conformally onto a sphere and
// project that sphere stereographically; they differ in the sphere.
// UnitedStates: the conformal latitude chi with the longitude unchanged,
// scaled to true scale k0 at the centre (Snyder, Map Projections - A Working
// Manual, USGS PP 1395, eqs. 3-1, 21-27 to 21-30, 21-36 to 21-39).
// International: Gauss's conformal sphere of radius sqrt(rho0 nu0) with the
// longitude multiplied by n (EPSG Guidance Note 7-2, method 9809, "Oblique
// Stereographic"); the inverse there is taken through the spherical
// stereographic inverse on the same sphere, which holds in every quadrant.
// Polar stereographic: Snyder eqs. 21-33, 21-34, 21-35 to 21-40, with the
// scale given at the pole (EPSG 9810) or by a standard parallel (EPSG 9829).
// Exact within rounding.
#include "projectiondescriptions.h"
#include "projectionmath.h"

#include <oecore/core/exception.h>
#include <oecore/crs/projections/azimuthal.h>

#include <cmath>

using namespace OmbProjectionMath;

OMB_DEFINE_ENGINE_CLASS(OmbStereographic, OmbAzimuthalGlobal, "StereographicProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbStereographic)
OMB_DEFINE_ENGINE_CLASS(OmbPolarStereographic, OmbAzimuthalGlobal, "PolarStereographicProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbPolarStereographic)

OMB_DESCRIBE_CLASS(OmbStereographic) {
    Omb_describeScaleFactor(d);
    // Variant defaults to UnitedStates, so a description that leaves it out gets the sphere of the
    // chi conformal latitude with the longitude unchanged.
    d.property<OmbStereographicVariant>(
        "Variant", [](const OmbStereographic& p) { return p.variant(); },
        [](OmbStereographic& p, OmbStereographicVariant v) { p.variant(v); }, OmbStereographicVariant::UnitedStates);
}

OMB_DESCRIBE_CLASS(OmbPolarStereographic) {
    using P = OmbPolarStereographic;
    // NorthPole defaults to true; its setter also moves the central latitude to 90 or -90.
    d.property<bool>(
        "NorthPole", [](const P& p) { return p.northPole(); }, [](P& p, bool v) { p.northPole(v); }, true);
    Omb_describeScaleFactor(d);
    // A StandardParallel of 0 means the scale comes from ScaleFactor at the pole; init refuses a
    // nonzero parallel combined with a scale factor other than 1.
    d.property<double>(
        "StandardParallel", [](const P& p) { return p.standardParallel(); },
        [](P& p, double v) { p.standardParallel(v); });
}

namespace {

// The isometric latitude of a geodetic latitude (radians).
double isometric(double lat, double e) {
    // psi = atanh(sin lat) - e atanh(e sin lat): 0 at the equator, infinite at the poles, and
    // plain atanh(sin lat) when e is 0.
    const double s = std::sin(lat);
    return std::atanh(s) - e * std::atanh(e * s);
}

// Both variants reduce to the same n, halfLogC and diameter, so project and unproject never branch
// on the variant; on a sphere (e2 = 0) n and c are 1 and the two variants coincide.
class StereographicCachedNumbers : public OmbProjCachedNumbers {
public:
    StereographicCachedNumbers(const OmbGeodeticDatum& datum, const OmbStereographic& p)
        : OmbProjCachedNumbers(datum, p.metersPerProjUnit()) {
        const double lat0 = p.centralLatitude() * radiansPerDegree;
        const double s0 = std::sin(lat0), c0 = std::cos(lat0);
        const double k0 = p.scaleFactor();
        if (p.variant() == OmbStereographicVariant::International) {
            n = std::sqrt(1 + e2 * c0 * c0 * c0 * c0 / (1 - e2));
            const double sinChi = std::tanh(n * isometric(lat0, e));
            const double c = (n + s0) * (1 - sinChi) / ((n - s0) * (1 + sinChi));
            halfLogC = std::log(c) / 2;
            // This is sqrt(rho0 nu0) at the central latitude.
            const double radius = a * std::sqrt(1 - e2) / (1 - e2 * s0 * s0);
            diameter = 2 * radius * k0;
        } else {
            n = 1;
            halfLogC = 0;
            // The conformal sphere's scale at the centre is m0 / cos(chi0).
            const double m0 = c0 / std::sqrt(1 - e2 * s0 * s0);
            // Since sin chi = tanh psi, cos chi = 1 / cosh psi; at the equator psi = 0 and m0 = 1,
            // so the diameter is 2 a k0.
            const double cosChi0 = 1 / std::cosh(isometric(lat0, e));
            diameter = 2 * a * k0 * m0 / cosChi0;
        }
        // For UnitedStates, n = 1 and halfLogC = 0, so chi0 is the plain conformal latitude.
        const double chi0 = std::asin(std::tanh(n * isometric(lat0, e) + halfLogC));
        sinChi0 = std::sin(chi0), cosChi0 = std::cos(chi0);
        // The diameter is turned into projected units here; the false origin is used as given,
        // already in those units.
        diameter *= unitsPerMeter;
        centralLongitude = p.centralLongitude();
        falseEasting = p.falseEasting(), falseNorthing = p.falseNorthing();
    }

    // The conformal latitude's sine and cosine for a geodetic latitude.
    void conformal(double lat, double& sinChi, double& cosChi) const {
        // q is the sphere's isometric latitude; tanh and 1/cosh give sin and cos of chi without
        // asin and stay finite at the poles, where q is infinite and sinChi is ±1.
        const double q = n * isometric(lat, e) + halfLogC;
        sinChi = std::tanh(q);
        cosChi = 1 / std::cosh(q);
    }
    // 1 + cos of the angle between the centre and the point on the sphere.
    double denominator(double sinChi, double cosChi, double dLon) const {
        // This runs from 2 at the centre down to 0 at its antipode; at the centre the projected
        // offsets come out as 0 and 0.
        return 1 + sinChi0 * sinChi + cosChi0 * cosChi * std::cos(dLon);
    }

    double n, halfLogC, diameter, sinChi0, cosChi0;
    double centralLongitude, falseEasting, falseNorthing;
};

const StereographicCachedNumbers& stereographic(const OmbProjCachedNumbers* cached) {
    return *static_cast<const StereographicCachedNumbers*>(cached);
}

class PolarCachedNumbers : public OmbProjCachedNumbers {
public:
    PolarCachedNumbers(const OmbGeodeticDatum& datum, const OmbPolarStereographic& p)
        : OmbProjCachedNumbers(datum, p.metersPerProjUnit()) {
        // The sign folds the south-pole case into the north-pole formulas: the latitude is negated
        // going in, and y is flipped coming out.
        sign = p.northPole() ? 1 : -1;
        if (p.standardParallel() != 0) {
            // init has already required the parallel to lie in the pole's hemisphere, so latC is
            // positive.
            const double latC = sign * p.standardParallel() * radiansPerDegree;
            const double s = std::sin(latC);
            const double mC = std::cos(latC) / std::sqrt(1 - e2 * s * s);
            // Chosen so that factor times isometricExp(latC) equals a mC, the parallel's true
            // radius, which keeps true scale along the standard parallel.
            factor = a * mC / isometricExp(latC, e);
        } else {
            // With e = 0 the root is 1, and factor reduces to 2 a k0.
            factor = 2 * a * p.scaleFactor() / std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
        }
        factor *= unitsPerMeter;
        centralLongitude = p.centralLongitude();
        falseEasting = p.falseEasting(), falseNorthing = p.falseNorthing();
    }

    double sign;    // 1 about the north pole, -1 about the south pole
    double factor;  // rho = factor * t, in projected units
    double centralLongitude, falseEasting, falseNorthing;
};

const PolarCachedNumbers& polar(const OmbProjCachedNumbers* cached) {
    return *static_cast<const PolarCachedNumbers*>(cached);
}

inline void polarForward(const PolarCachedNumbers& c, OmbPoint& p) {
    // The longitude difference is not wrapped here, since only its sine and cosine are used.
    const double dLon = (p.x - c.centralLongitude) * radiansPerDegree;
    const double rho = c.factor * isometricExp(c.sign * p.y * radiansPerDegree, c.e);
    p.x = c.falseEasting + rho * std::sin(dLon);
    // On the central meridian x = FE and y = FN - rho about the north pole, or FN + rho about the
    // south pole.
    p.y = c.falseNorthing - c.sign * rho * std::cos(dLon);
}

}  // namespace

// --- oblique ----------------------------------------------------------------------

OmbStereographic::OmbStereographic(double centralLongitude, double centralLatitude, double scaleFactor,
                                   OmbStereographicVariant variant, double falseEasting, double falseNorthing)
    : variant_(variant) {
    set(centralLongitude, centralLatitude);
    this->scaleFactor(scaleFactor);
    this->falseEasting(falseEasting);
    this->falseNorthing(falseNorthing);
}

OmbProjCachedNumbers* OmbStereographic::init(const OmbGeodeticDatum& datum) const {
    return new StereographicCachedNumbers(datum, *this);
}

void OmbStereographic::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    checkLatitude(p);
    const StereographicCachedNumbers& c = stereographic(cached);
    double sinChi, cosChi;
    c.conformal(p.y * radiansPerDegree, sinChi, cosChi);
    // Wrapping comes before the multiplication by n, so the International variant scales a
    // difference that lies within ±180.
    const double dLon = c.n * wrapLongitude(p.x - c.centralLongitude) * radiansPerDegree;
    const double b = c.denominator(sinChi, cosChi, dLon);
    // Near the antipode the division by b would blow up.
    if (b <= 1e-15) projectionError(p, "the antipode of the centre has no image");
    p.x = c.falseEasting + c.diameter * cosChi * std::sin(dLon) / b;
    p.y = c.falseNorthing + c.diameter * (c.cosChi0 * sinChi - c.sinChi0 * cosChi * std::cos(dLon)) / b;
}

void OmbStereographic::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const StereographicCachedNumbers& c = stereographic(cached);
    const double x = p.x - c.falseEasting, y = p.y - c.falseNorthing;
    const double rho = std::hypot(x, y);
    // At rho = 0 the point is the centre; the defaults skip the division by rho.
    double sinChi = c.sinChi0, dLon = 0;
    if (rho > 0) {
        // The angular distance from the centre on the sphere, the inverse of the
        // diameter-times-tan(angle/2) distance.
        const double angle = 2 * std::atan(rho / c.diameter);
        const double sinA = std::sin(angle), cosA = std::cos(angle);
        // Clamping keeps rounding from pushing atanh outside [-1, 1].
        sinChi = std::clamp(cosA * c.sinChi0 + y * sinA * c.cosChi0 / rho, -1.0, 1.0);
        dLon = std::atan2(x * sinA, rho * c.cosChi0 * cosA - y * c.sinChi0 * sinA);
    }
    // This undoes conformal(): atanh(sinChi) = n psi + halfLogC.
    const double psi = (std::atanh(sinChi) - c.halfLogC) / c.n;
    double lat;
    if (!latitudeFromIsometricExp(std::exp(-psi), c.e, lat)) projectionError(p, "the latitude did not converge");
    p.x = wrapLongitude(c.centralLongitude + dLon / c.n * degreesPerRadian);
    p.y = lat * degreesPerRadian;
}

bool OmbStereographic::isValid(const OmbPoint& lola, const OmbProjCachedNumbers* cached) const {
    if (!OmbProjection::isValid(lola, cached)) return false;
    const StereographicCachedNumbers& c = stereographic(cached);
    double sinChi, cosChi;
    c.conformal(lola.y * radiansPerDegree, sinChi, cosChi);
    // The threshold is the same one project uses, so a point accepted here never raises the
    // antipode error.
    return c.denominator(sinChi, cosChi, c.n * wrapLongitude(lola.x - c.centralLongitude) * radiansPerDegree) > 1e-15;
}

bool OmbStereographic::equivalent(const OmbProjection& other) const {
    // The variant is compared as well, because the same parameters yield different spheres under
    // the two variants.
    return sameAzimuthalParameters(other) && variant_ == static_cast<const OmbStereographic&>(other).variant_;
}

// --- polar ------------------------------------------------------------------------

OmbPolarStereographic::OmbPolarStereographic(bool northPole) { this->northPole(northPole); }

void OmbPolarStereographic::northPole(bool north) {
    northPole_ = north;
    // The central latitude follows the pole, so the azimuthal base's centre is always the chosen
    // pole.
    centralLatitude(north ? 90 : -90);
}

OmbProjCachedNumbers* OmbPolarStereographic::init(const OmbGeodeticDatum& datum) const {
    // The name used in error messages, falling back to the registered class name.
    const OmbString where = name().empty() ? OmbString::literal("PolarStereographicProjection") : name();
    if (standardParallel_ != 0 && scaleFactor() != 1) OMB_THROW(PolarStereographicTooManyArgumentsSpecified, where);
    // For example, a north-pole projection with standard parallel -71 throws here.
    if (standardParallel_ != 0 && (standardParallel_ > 0) != northPole_)
        OMB_THROW(RangeError, "standardParallel", where, "same hemisphere as central pole");
    return new PolarCachedNumbers(datum, *this);
}

void OmbPolarStereographic::project(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    const PolarCachedNumbers& c = polar(cached);
    // Points that projectable rejects are left as they are.
    for (OmbPoint& p : points)
        if (projectable(p)) polarForward(c, p);
}

void OmbPolarStereographic::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    checkLatitude(p);
    polarForward(polar(cached), p);
}

void OmbPolarStereographic::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const PolarCachedNumbers& c = polar(cached);
    // Flipping y by the sign lets the south case reuse the north formulas; hypot / factor recovers
    // isometricExp of the latitude.
    const double x = p.x - c.falseEasting, y = c.sign * (p.y - c.falseNorthing);
    double lat;
    if (!latitudeFromIsometricExp(std::hypot(x, y) / c.factor, c.e, lat))
        projectionError(p, "the latitude did not converge");
    // Here x = rho sin dLon and y = -rho cos dLon, so atan2(x, -y) gives dLon back.
    p.x = wrapLongitude(c.centralLongitude + std::atan2(x, -y) * degreesPerRadian);
    p.y = c.sign * lat * degreesPerRadian;
}

bool OmbPolarStereographic::isValid(const OmbPoint& lola, const OmbProjCachedNumbers* cached) const {
    // This rejects the opposite pole: for the north pole, lola.y = -90 makes the sum 0.
    return OmbProjection::isValid(lola, cached) && std::fabs(lola.y + centralLatitude()) > 1e-9;
}

bool OmbPolarStereographic::equivalent(const OmbProjection& other) const {
    if (!sameAzimuthalParameters(other)) return false;
    const auto& p = static_cast<const OmbPolarStereographic&>(other);
    // The standard parallels are compared exactly.
    return northPole_ == p.northPole_ && standardParallel_ == p.standardParallel_;
}

// Lambert conformal conic, two standard parallels, on the ellipsoid.
//
// Snyder, Map Projections - A Working Manual, USGS PP 1395, eqs. 15-1 to
// 15-11 (forward), 14-4, 15-5, 15-7 to 15-9 and 7-9 (inverse; the latitude
// by fixed-point iteration to 1e-12 rad). EPSG method 9802. Exact within
// rounding; valid everywhere but at the pole away from the cone's apex.
#include "projectiondescriptions.h"
#include "projectionmath.h"

#include <oecore/core/exception.h>
#include <oecore/crs/projections/lambertconformalconic.h>

#include <cmath>

OMB_DEFINE_ENGINE_CLASS(OmbLambertConformalConic2SP, OmbProjection, "LambertConformalConicProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLambertConformalConic2SP)

OMB_DESCRIBE_CLASS(OmbLambertConformalConic2SP) {
    using L = OmbLambertConformalConic2SP;
    Omb_describeCentre(d);
    Omb_describeFalseOrigin(d);
    Omb_describeScaleFactor(d);
    d.property<double>(
         "StandardParallel1", [](const L& p) { return p.standardParallel1(); },
         [](L& p, double v) { p.standardParallel1(v); })
        .required();
    d.property<double>(
         "StandardParallel2", [](const L& p) { return p.standardParallel2(); },
         [](L& p, double v) { p.standardParallel2(v); })
        .required();
}

namespace {

using namespace OmbProjectionMath;

// Holds the cone constant, aF (a × scale factor × the F term, already in projected units), and
// rho0, the radius at the central latitude.
class LccCachedNumbers : public OmbProjCachedNumbers {
public:
    LccCachedNumbers(const OmbGeodeticDatum& datum, const OmbLambertConformalConic2SP& p)
        : OmbProjCachedNumbers(datum, p.metersPerProjUnit()) {
        const double phi1 = p.standardParallel1() * radiansPerDegree, phi2 = p.standardParallel2() * radiansPerDegree;
        const double m1 = m(phi1), m2 = m(phi2), t1 = t(phi1), t2 = t(phi2);
        // Equal parallels would make the log ratio 0/0, so a tangent cone uses n = sin(phi1). For
        // phi1 = phi2 = 45, cone ≈ 0.7071.
        cone = phi1 == phi2 ? std::sin(phi1) : (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
        // unitsPerMeter is folded in here, so rho, x and y come out in projected units and the
        // false origin is added without conversion. Dividing by cone makes aF negative for a
        // southern cone.
        aF = a * p.scaleFactor() * m1 / (cone * std::pow(t1, cone)) * unitsPerMeter;
        rho0 = rho(p.centralLatitude() * radiansPerDegree);
        centralLongitude = p.centralLongitude();
        falseEasting = p.falseEasting();
        falseNorthing = p.falseNorthing();
    }

    double m(double phi) const {
        const double s = std::sin(phi);
        // m(phi) = cos(phi) / sqrt(1 − e² sin²(phi)), the parallel radius divided by a.
        return std::cos(phi) / std::sqrt(1 - e2 * s * s);
    }
    double t(double phi) const { return isometricExp(phi, e); }
    // In projected units; 0 at the apex, infinite at the far pole.
    double rho(double phi) const {
        // At the pole on the apex side, the apex is returned directly instead of evaluating t
        // there.
        if (std::fabs(phi) >= M_PI / 2 && phi * cone > 0) return 0;
        return aF * std::pow(t(phi), cone);
    }

    double cone, aF, rho0;
    double centralLongitude, falseEasting, falseNorthing;
};

const LccCachedNumbers& numbers(const OmbProjCachedNumbers* cached) {
    return *static_cast<const LccCachedNumbers*>(cached);
}

inline void forward(const LccCachedNumbers& c, OmbPoint& p) {
    const double theta = c.cone * wrapLongitude(p.x - c.centralLongitude) * radiansPerDegree;
    const double r = c.rho(p.y * radiansPerDegree);
    p.x = c.falseEasting + r * std::sin(theta);
    // The centre maps to the false origin: there r = rho0 and theta = 0, so y = falseNorthing.
    p.y = c.falseNorthing + c.rho0 - r * std::cos(theta);
}

}  // namespace

OmbLambertConformalConic2SP::OmbLambertConformalConic2SP(double centralLongitude, double centralLatitude,
                                                         double standardParallel1, double standardParallel2,
                                                         double falseEasting, double falseNorthing, double scaleFactor)
    : standardParallel1_(standardParallel1), standardParallel2_(standardParallel2) {
    this->centralLongitude(centralLongitude);
    this->centralLatitude(centralLatitude);
    this->falseEasting(falseEasting);
    this->falseNorthing(falseNorthing);
    this->scaleFactor(scaleFactor);
    // Bad parallels throw at construction.
    checkParallels();
}

void OmbLambertConformalConic2SP::checkParallels() const {
    // Latitudes within 0.001 degree of the equator or a pole are refused.
    const auto inRange = [](double latitude) { return std::fabs(latitude) >= 0.001 && std::fabs(latitude) <= 89.999; };
    const OmbString where = name().empty() ? OmbString::literal("LambertConformalConicProjection") : name();
    if (standardParallel1_ == standardParallel2_) {
        if (!inRange(standardParallel1_))
            OMB_THROW(RangeError, "the single standard parallel", where,
                      "between -89.999 and -0.001 or between +0.001 and +89.999; did you want a PolarStereographic "
                      "or a Stereographic projection?");
        return;
    }
    const char* mercatorRange =
        "between -89.999 and -0.001 or between +0.001 and +89.999; did you want a Mercator projection?";
    // The average is checked first. Parallels such as 30 and −30 have an average of 0 and give a
    // cone near zero, so the message points to Mercator.
    if (!inRange((standardParallel1_ + standardParallel2_) / 2))
        OMB_THROW(RangeError, "average of standardParallel1 and standardParallel2", where, mercatorRange);
    if (!inRange(standardParallel1_)) OMB_THROW(RangeError, "standardParallel1", where, mercatorRange);
    if (!inRange(standardParallel2_)) OMB_THROW(RangeError, "standardParallel2", where, mercatorRange);
}

OmbProjCachedNumbers* OmbLambertConformalConic2SP::init(const OmbGeodeticDatum& datum) const {
    // Checked again because the described properties can change the parallels after construction.
    checkParallels();
    return new LccCachedNumbers(datum, *this);
}

void OmbLambertConformalConic2SP::project(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    const LccCachedNumbers& c = numbers(cached);
    // Points that projectable rejects are left unchanged. The single-point form checks the
    // latitude instead.
    for (OmbPoint& p : points)
        if (projectable(p)) forward(c, p);
}

void OmbLambertConformalConic2SP::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    checkLatitude(p);
    forward(numbers(cached), p);
}

void OmbLambertConformalConic2SP::unproject(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    for (OmbPoint& p : points) unproject(p, cached);
}

void OmbLambertConformalConic2SP::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const LccCachedNumbers& c = numbers(cached);
    // y is measured from the apex: rho0 minus the distance north of the false origin.
    const double x = p.x - c.falseEasting, y = c.rho0 - (p.y - c.falseNorthing);
    // For a southern cone, aF and rho are negative, so r and the atan2 arguments take that sign.
    // This keeps r/aF positive and measures theta the same way as forward.
    const double sign = c.cone < 0 ? -1 : 1;
    const double r = sign * std::hypot(x, y);
    const double theta = std::atan2(sign * x, sign * y);
    const double lon = wrapLongitude(theta / c.cone * degreesPerRadian + c.centralLongitude);
    // r equal to 0 is the apex, which maps to the pole on the cone's side. The longitude there
    // comes from theta alone.
    if (r == 0) {
        p.x = lon, p.y = sign * 90;
        return;
    }
    double phi;
    // t = (r/aF)^(1/cone) is turned into a latitude by iteration. If it does not converge,
    // projectionError is called.
    if (!latitudeFromIsometricExp(std::pow(r / c.aF, 1 / c.cone), c.e, phi))
        projectionError(p, "Lambert rcalc_phi calculation did not converge.");
    p.x = lon;
    p.y = phi * degreesPerRadian;
}

void OmbLambertConformalConic2SP::nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    mx = my = cached->metersPerUnit / scaleFactor();
}

OmbRect OmbLambertConformalConic2SP::getValidArea(const OmbProjCachedNumbers* cached) const {
    // The far pole, which has an infinite radius, is cut to 89.999 degrees. The apex pole stays
    // in.
    return numbers(cached).cone > 0 ? OmbRect(-180, -89.999, 180, 90) : OmbRect(-180, -90, 180, 89.999);
}

bool OmbLambertConformalConic2SP::isValid(const OmbPoint& lola, const OmbProjCachedNumbers* cached) const {
    if (!OmbProjection::isValid(lola, cached)) return false;
    const double farPole = numbers(cached).cone > 0 ? -90 : 90;
    // Points within 1e-9 degree of the far pole are invalid.
    return std::fabs(lola.y - farPole) > 1e-9;
}

bool OmbLambertConformalConic2SP::equivalent(const OmbProjection& other) const {
    if (!sameParameters(other)) return false;
    const auto& l = static_cast<const OmbLambertConformalConic2SP&>(other);
    // Besides the shared parameters, both standard parallels must match exactly and in the same
    // order.
    return standardParallel1_ == l.standardParallel1_ && standardParallel2_ == l.standardParallel2_;
}

// Orthographic on the ellipsoid, EPSG method 9840 (EPSG Guidance Note 7-2):
// E and N are the point's coordinates along the east and north axes of the
// plane touching the ellipsoid at the centre. The inverse intersects the
// ellipsoid with the line through the plane point along the centre's
// normal, taking the nearer intersection: exact, no iteration.
#include "projectiondescriptions.h"
#include "projectionmath.h"

#include <oecore/core/exception.h>
#include <oecore/crs/projections/orthographic.h>

#include <cmath>

using namespace OmbProjectionMath;

// Projects longitude and latitude in degrees onto the plane tangent to the ellipsoid at a chosen
// centre, and back. The work is done in metres, with conversion to projected units only at the
// ends. init caches the centre's sines, cosines and prime vertical radius together with the false
// origin in metres, and project, unproject and isValid all read those numbers. Points on the far
// side of the earth are refused by both isValid and project, with the same small tolerance.
// unproject refuses plane points whose normal line misses the ellipsoid.
OMB_DEFINE_ENGINE_CLASS(OmbOrthographic, OmbProjection, "OrthographicProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbOrthographic)

OMB_DESCRIBE_CLASS(OmbOrthographic) {
    using O = OmbOrthographic;
    // Both centre setters go through the range-checked variants, so out-of-range values in a
    // description raise RangeError.
    d.property<double>(
        "CentralLatitude", [](const O& p) { return p.centralLatitude(); },
        [](O& p, double v) { p.checkedCentralLatitude(v); });
    d.property<double>(
        "CentralLongitude", [](const O& p) { return p.centralLongitude(); },
        [](O& p, double v) { p.checkedCentralLongitude(v); });
    Omb_describeFalseOrigin(d);
}

namespace {

class OrthographicCachedNumbers : public OmbProjCachedNumbers {
public:
    OrthographicCachedNumbers(const OmbGeodeticDatum& datum, const OmbOrthographic& p)
        : OmbProjCachedNumbers(datum, p.metersPerProjUnit()) {
        const double lat0 = p.centralLatitude() * radiansPerDegree, lon0 = p.centralLongitude() * radiansPerDegree;
        sinLat0 = std::sin(lat0), cosLat0 = std::cos(lat0);
        sinLon0 = std::sin(lon0), cosLon0 = std::cos(lon0);
        nu0 = primeVerticalRadius(sinLat0);
        centralLongitude = p.centralLongitude();
        // The false origin is stored in metres because project and unproject apply it before
        // converting to projected units.
        falseEasting = p.falseEasting() * metersPerUnit, falseNorthing = p.falseNorthing() * metersPerUnit;
    }

    double sinLat0, cosLat0, sinLon0, cosLon0, nu0;
    double centralLongitude, falseEasting, falseNorthing;
};

const OrthographicCachedNumbers& numbers(const OmbProjCachedNumbers* cached) {
    return *static_cast<const OrthographicCachedNumbers*>(cached);
}

// The cosine of the angle between the centre's normal and the point's, which
// is positive on the visible side.
double facing(const OrthographicCachedNumbers& c, double lat, double dLon) {
    // Unit normals follow from geodetic latitude and longitude, so this is their dot product: 1 at
    // the centre itself and 0 on the horizon.
    return c.sinLat0 * std::sin(lat) + c.cosLat0 * std::cos(lat) * std::cos(dLon);
}

}  // namespace

OmbOrthographic::OmbOrthographic(double centralLongitude, double centralLatitude, double falseEasting,
                                 double falseNorthing) {
    // The setters are range checked, so constructing with an out-of-range centre throws.
    checkedCentralLongitude(centralLongitude);
    checkedCentralLatitude(centralLatitude);
    this->falseEasting(falseEasting);
    this->falseNorthing(falseNorthing);
}

void OmbOrthographic::checkedCentralLongitude(double degrees) {
    if (!(degrees >= -180 && degrees <= 180))
        OMB_THROW(RangeError, "centralLongitude", "OrthographicProjection", "in [-180,180]");
    centralLongitude(degrees);
}

void OmbOrthographic::checkedCentralLatitude(double degrees) {
    if (!(degrees >= -90 && degrees <= 90))
        OMB_THROW(RangeError, "centralLatitude", "OrthographicProjection", "in [-90,90]");
    centralLatitude(degrees);
}

OmbProjCachedNumbers* OmbOrthographic::init(const OmbGeodeticDatum& datum) const {
    return new OrthographicCachedNumbers(datum, *this);
}

void OmbOrthographic::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    checkLatitude(p);
    const OrthographicCachedNumbers& c = numbers(cached);
    const double lat = p.y * radiansPerDegree, dLon = (p.x - c.centralLongitude) * radiansPerDegree;
    // The tolerance lets points lying exactly on the horizon through despite rounding.
    if (facing(c, lat, dLon) < -1e-12) projectionError(p, "the point lies on the far side of the earth");
    const double s = std::sin(lat), co = std::cos(lat);
    const double nu = c.primeVerticalRadius(s);
    const double e = nu * co * std::sin(dLon);
    // The second term corrects for the centre's normal not passing through the earth's centre. At
    // the centre both terms vanish, so the centre maps to the false origin.
    const double n =
        nu * (s * c.cosLat0 - co * c.sinLat0 * std::cos(dLon)) + c.e2 * (c.nu0 * c.sinLat0 - nu * s) * c.cosLat0;
    p.x = (c.falseEasting + e) * c.unitsPerMeter;
    p.y = (c.falseNorthing + n) * c.unitsPerMeter;
}

void OmbOrthographic::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const OrthographicCachedNumbers& c = numbers(cached);
    // Coordinates in metres, measured from the tangent point.
    const double east = p.x * c.metersPerUnit - c.falseEasting, north = p.y * c.metersPerUnit - c.falseNorthing;
    // The centre's east, north and up axes, and the centre itself.
    const double ex = -c.sinLon0, ey = c.cosLon0;
    const double nx = -c.sinLat0 * c.cosLon0, ny = -c.sinLat0 * c.sinLon0, nz = c.cosLat0;
    const double ux = c.cosLat0 * c.cosLon0, uy = c.cosLat0 * c.sinLon0, uz = c.sinLat0;
    // The centre in earth-centred coordinates. The z component carries 1 - e2 because the normal
    // crosses the polar axis away from the earth's centre.
    const double px = c.nu0 * c.cosLat0 * c.cosLon0, py = c.nu0 * c.cosLat0 * c.sinLon0,
                 pz = c.nu0 * (1 - c.e2) * c.sinLat0;
    // The plane point in earth-centred coordinates; the east axis has no z component.
    const double qx = px + east * ex + north * nx, qy = py + east * ey + north * ny, qz = pz + north * nz;
    // (x^2 + y^2) / a^2 + z^2 / b^2 = 1 along q + t u.
    const double a2 = c.a * c.a, b2 = c.b * c.b;
    const double A = (ux * ux + uy * uy) / a2 + uz * uz / b2;
    const double B = 2 * ((qx * ux + qy * uy) / a2 + qz * uz / b2);
    const double C = (qx * qx + qy * qy) / a2 + qz * qz / b2 - 1;
    const double discriminant = B * B - 4 * A * C;
    // A negative discriminant means the normal line through the plane point misses the ellipsoid,
    // which happens beyond the horizon circle.
    if (discriminant < 0) projectionError(p, "the point lies outside the projected earth");
    // Both roots lie at or below the plane, and the larger one is the intersection on the visible
    // side. At the centre C is 0, so t = 0 and the centre itself is returned.
    const double t = (-B + std::sqrt(discriminant)) / (2 * A);
    const double x = qx + t * ux, y = qy + t * uy, z = qz + t * uz;
    p.x = wrapLongitude(std::atan2(y, x) * degreesPerRadian);
    // The geodetic latitude of a point on the surface, from tan phi = z / ((1 - e2) r).
    p.y = std::atan2(z, (1 - c.e2) * std::hypot(x, y)) * degreesPerRadian;
}

void OmbOrthographic::nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    // The plane touches the ellipsoid at the centre, so the scale there is 1.
    mx = my = cached->metersPerUnit;
}

bool OmbOrthographic::isValid(const OmbPoint& lola, const OmbProjCachedNumbers* cached) const {
    const OrthographicCachedNumbers& c = numbers(cached);
    // Adds the far-side test to the base check, using the same tolerance as project.
    return OmbProjection::isValid(lola, cached) &&
           facing(c, lola.y * radiansPerDegree, (lola.x - c.centralLongitude) * radiansPerDegree) >= -1e-12;
}

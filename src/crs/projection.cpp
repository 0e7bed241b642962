/*
 * Implements the shared machinery of map projections: numbers derived once from a datum, parameter
 * checks, and generic algorithms built only on the per-point project and unproject. Callers get an
 * OmbProjCachedNumbers from init and pass that pointer to every other method; the base methods
 * shown only read it and never store it. Rectangle transforms run an edge search split along lines
 * where extremes or discontinuities tend to lie. Scale, angle and azimuth come from finite
 * differences of about a metre, weighed by the ellipsoid's radii of curvature. A projected point
 * counts as valid only if it survives a round trip through unproject and project.
 */
#include "projections/edgesearch.h"
#include "projections/projectionmath.h"

#include <oecore/core/stringbuilder.h>
#include <oecore/crs/projection.h>

#include <cmath>
#include <limits>

OMB_DEFINE_ENGINE_CLASS(OmbProjection, OmbResourceObject, "Projection", 0)

OMB_DESCRIBE_CLASS(OmbProjection) { Omb_describeAuthority(d); }

namespace {

using namespace OmbProjectionMath;

// A NaN or infinite coordinate in either axis makes the point non-finite.
bool finite(const OmbPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// --- cached numbers ----------------------------------------------------------------

OmbProjCachedNumbers::OmbProjCachedNumbers(const OmbGeodeticDatum& datum, double unitMeters) {
    // The datum's ellipsoid is dereferenced without a check, so it must be set.
    const OmbEllipsoid& ellipsoid = *datum.ellipsoid();
    a = ellipsoid.equatorialRadius();
    f = ellipsoid.flattening();
    b = ellipsoid.polarRadius();
    e2 = ellipsoid.e2();
    // For a sphere e2 is 0, so e and ep2 are 0 as well.
    e = std::sqrt(e2);
    ep2 = e2 / (1 - e2);
    n = f / (2 - f);
    metersPerUnit = unitMeters;
    // unitMeters must be nonzero; a unit of 1000 m gives unitsPerMeter 0.001.
    unitsPerMeter = 1 / unitMeters;
}

// M = a(1-e2)/W^3 with W^2 = 1-e2*sin^2(lat): at the equator M = a(1-e2), at a pole M =
// a/sqrt(1-e2).
double OmbProjCachedNumbers::meridianRadius(double sinLat) const {
    const double w2 = 1 - e2 * sinLat * sinLat;
    return a * (1 - e2) / (w2 * std::sqrt(w2));
}

// N = a/W: at the equator N = a, and at a pole it equals M.
double OmbProjCachedNumbers::primeVerticalRadius(double sinLat) const {
    return a / std::sqrt(1 - e2 * sinLat * sinLat);
}

// Picks the radius of a spherical earth by keyword; latitude is in degrees and argument is used
// only by "#radiusFromArgument".
double OmbProjCachedNumbers::sphereRadius(const OmbString& source, double argument, double latitude) const {
    const std::string_view s(source.dataUtf8(), source.size());
    if (s.empty() || s == "#equatorialRadius") return a;
    if (s == "#radiusFromArgument") return argument;
    if (s == "#equalArea") {
        // With e = 0 the log term would divide by zero, and the authalic radius equals a anyway.
        if (e == 0) return a;
        const double q = 1 - (1 - e2) / (2 * e) * std::log((1 - e) / (1 + e));
        return a * std::sqrt(q / 2);
    }
    if (s == "#meanRadiusOfCurvatureAtCentralLatitude" || s == "#meanRadiusOfCurvatureAtStandardParallel") {
        const double sinLat = std::sin(latitude * radiansPerDegree);
        // The geometric mean of M and N at the given latitude.
        return std::sqrt(meridianRadius(sinLat) * primeVerticalRadius(sinLat));
    }
    // Any other keyword throws an ArgumentError naming it.
    OMB_THROW(Argument, "sphereRadiusSource \"" + source + "\"");
}

OmbMeriDistProjCachedNumbers::OmbMeriDistProjCachedNumbers(const OmbGeodeticDatum& datum, double unitMeters,
                                                           double centralLatitude)
    : OmbProjCachedNumbers(datum, unitMeters) {
    // Series coefficients in powers of e2, up to e2^4, for the meridian distance; a sphere gives
    // en = {1, 0, 0, 0, 0}.
    en[0] = 1 - e2 * (1.0 / 4 + e2 * (3.0 / 64 + e2 * (5.0 / 256 + e2 * 175.0 / 16384)));
    en[1] = e2 * (3.0 / 4 - e2 * (3.0 / 64 + e2 * (5.0 / 256 + e2 * 175.0 / 16384)));
    const double e4 = e2 * e2;
    en[2] = e4 * (15.0 / 32 - e2 * (5.0 / 384 + e2 * 175.0 / 24576));
    en[3] = e4 * e2 * (35.0 / 96 - e2 * 175.0 / 30720);
    en[4] = e4 * e4 * 315.0 / 1024;
    // m0 is the meridian distance of the central latitude, converted from degrees to radians
    // first.
    m0 = meridianDistance(centralLatitude * radiansPerDegree);
}

double OmbMeriDistProjCachedNumbers::meridianDistance(double lat) const {
    return meridianDistance(lat, std::sin(lat), std::cos(lat));
}

double OmbMeriDistProjCachedNumbers::latitudeFromMeridianDistance(double m) const {
    // Newton's method on M(lat) - m, whose derivative is the meridian radius.
    double lat = m / (a * en[0]);
    // Stops after 20 iterations or once a step falls below 1e-14 radians; without convergence the
    // last estimate is returned and no error is raised.
    for (int i = 0; i < 20; ++i) {
        const double s = std::sin(lat);
        const double step = (meridianDistance(lat, s, std::cos(lat)) - m) / meridianRadius(s);
        lat -= step;
        if (std::fabs(step) < 1e-14) break;
    }
    return lat;
}

// Ellipsoids compare equal regardless of sphere settings. Spheres compare their radius source,
// with empty meaning "#equatorialRadius", and compare the explicit radius only when it comes from
// the argument.
bool OmbEarthShapeParameters::sameEarthShape(const OmbEarthShapeParameters& other) const {
    if (shape_ != other.shape_) return false;
    if (shape_ == OmbEarthShape::Ellipsoid) return true;
    const auto effective = [](const OmbString& source) {
        return source.empty() ? OmbString::literal("#equatorialRadius") : source;
    };
    if (effective(sphereRadiusSource_) != effective(other.sphereRadiusSource_)) return false;
    return sphereRadiusSource_ != OmbString::literal("#radiusFromArgument") || sphereRadius_ == other.sphereRadius_;
}

// --- the base ---------------------------------------------------------------------

OmbProjection::OmbProjection(bool cyclicX, bool cyclicY) : cyclicX_(cyclicX), cyclicY_(cyclicY) {
    // A projection may wrap in at most one direction.
    if (cyclicX && cyclicY) OMB_THROW(InternalError, "Programming error: cyclicX && cyclicY");
}

const OmbRef<OmbLengthUnit>& OmbProjection::lengthUnit() const {
    if (lengthUnit_) return lengthUnit_;
    // The predefined metre, or one of our own while the runtime is down.
    static const OmbRef<OmbLengthUnit> metre(new OmbLengthUnit(1.0));
    // Falls back to a private one-metre unit when the predefined metre is unavailable.
    return OmbLengthUnit::meter() ? OmbLengthUnit::meter() : metre;
}

OmbProjCachedNumbers* OmbProjection::init(const OmbGeodeticDatum& datum) const {
    // Returns a newly allocated object that the caller must release.
    return new OmbProjCachedNumbers(datum, metersPerProjUnit());
}

bool OmbProjection::project(const OmbRect& in, const OmbProjCachedNumbers* cached, OmbRect& out) const {
    // The search calls the per-point project on the sample points it picks.
    OmbEdgeSearch search([&](OmbPoint& p) { project(p, cached); });
    // Extremes of x and y along a parallel lie at the central meridian or the
    // antimeridian, and the equator separates the hemispheres' behaviour.
    search.splitX(centralLongitude_);
    search.splitX(wrapLongitude(centralLongitude_ + 180));
    // The same antimeridian one turn west, so input rectangles reaching west of -180 are split
    // too.
    search.splitX(wrapLongitude(centralLongitude_ + 180) - 360);
    search.splitY(0);
    return search.bounds(in, out);
}

void OmbProjection::project(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    // Points with an out-of-range latitude become NaN instead of throwing.
    for (OmbPoint& p : points)
        if (projectable(p)) project(p, cached);
}

namespace {

// Throws a RangeError carrying the value, "Class.Property" and the expected range.
[[noreturn]] void parameterOutOfRange(const OmbProjection& projection, double value, const char* property,
                                      const char* should) {
    OmbStringBuilder text, where;
    text << OmbFormat::real(value);
    where << projection.myRuntimeClassName() << "." << property;
    OMB_THROW(RangeError, text.str(), where.str(), should);
}

}  // namespace

double OmbProjection::finiteParameter(double value, const char* property) const {
    if (!std::isfinite(value)) parameterOutOfRange(*this, value, property, "a finite number");
    return value;
}

double OmbProjection::latitudeParameter(double degrees, const char* property) const {
    // The negated test also rejects NaN, which fails every comparison.
    if (!(degrees >= -90 && degrees <= 90)) parameterOutOfRange(*this, degrees, property, "-90 to 90 degrees");
    return degrees;
}

void OmbProjection::scaleFactor(double k) {
    // Rejects zero, negatives, NaN and infinity.
    if (!(k > 0) || !std::isfinite(k)) parameterOutOfRange(*this, k, "ScaleFactor", "a finite number above 0");
    scaleFactor_ = k;
}

void OmbProjection::checkLatitude(const OmbPoint& lola) {
    if (latitudeInRange(lola.y)) return;
    OmbStringBuilder value;
    value << OmbFormat::real(lola.y);
    OMB_THROW(RangeError, value.str(), "the latitude of a point to project", "-90 to 90 degrees");
}

// Clears both coordinates to NaN so later stages see the point as unusable.
bool OmbProjection::projectable(OmbPoint& lola) {
    if (latitudeInRange(lola.y)) return true;
    lola.x = lola.y = std::numeric_limits<double>::quiet_NaN();
    return false;
}

bool OmbProjection::unproject(const OmbRect& in, const OmbProjCachedNumbers* cached, OmbRect& out) const {
    OmbEdgeSearch search([&](OmbPoint& p) { unproject(p, cached); });
    // Splits at the image of the projection's origin.
    const OmbPoint origin = projectedOrigin(cached);
    search.splitX(origin.x);
    search.splitY(origin.y);
    OmbRect found;
    if (!search.bounds(in, found)) return false;
    // The inverse is singular at a pole's image: a rectangle around it
    // reaches the pole and every longitude, inside its edges.
    for (const double pole : {-90.0, 90.0}) {
        OmbPoint image(centralLongitude_, pole);
        // Poles that the projection cannot map, or whose projection throws, are skipped.
        if (!isValid(image, cached)) continue;
        try {
            project(image, cached);
        } catch (const OmbException&) {
            continue;
        }
        // A pole image lying exactly on the rectangle's edge does not widen the result.
        if (!in.strictlyInside(image)) continue;
        found.include({-180, pole});
        found.include({180, pole});
    }
    out = found;
    return true;
}

void OmbProjection::unproject(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    for (OmbPoint& p : points) unproject(p, cached);
}

bool OmbProjection::metersXY(const OmbPoint& p, const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    // Points failing the round trip return false before any differencing.
    if (!isValidProjectedPoint(p, cached)) return false;
    return metersXYInternal(p, cached, mx, my);
}

OmbPoint OmbProjection::safePointForMetersXY(const OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    // Invalid points are replaced by the projected origin, which callers can pass to metersXY.
    return isValidProjectedPoint(p, cached) ? p : projectedOrigin(cached);
}

bool OmbProjection::metersXYInternal(const OmbPoint& p, const OmbProjCachedNumbers* cached, double& mx,
                                     double& my) const {
    // Central differences of unproject over about a metre, weighed by the
    // ellipsoid's radii of curvature.
    double nominalX, nominalY;
    // With nominalX = 1 the x step is one unit; larger nominal values shrink the step so that it
    // stays near a metre.
    nominalMetersXY(cached, nominalX, nominalY);
    auto groundPerUnit = [&](double dx, double dy) {
        OmbPoint a(p.x - dx / 2, p.y - dy / 2), b(p.x + dx / 2, p.y + dy / 2);
        unproject(a, cached);
        unproject(b, cached);
        const double lat = (a.y + b.y) / 2 * radiansPerDegree;
        const double s = std::sin(lat);
        const double north = (b.y - a.y) * radiansPerDegree * cached->meridianRadius(s);
        // Wrapping keeps a pair straddling the antimeridian a tiny step apart rather than nearly
        // 360 degrees.
        const double east =
            wrapLongitude(b.x - a.x) * radiansPerDegree * cached->primeVerticalRadius(s) * std::cos(lat);
        return std::hypot(north, east) / std::hypot(dx, dy);
    };
    // mx and my are ground metres per projected unit along x and along y.
    mx = groundPerUnit(1 / nominalX, 0);
    my = groundPerUnit(0, 1 / nominalY);
    // Returns false when unproject yields NaN or infinity, for example outside the world.
    return std::isfinite(mx) && std::isfinite(my);
}

// Converts a ground azimuth (clockwise from north) to a map angle counterclockwise from +x. An
// azimuth of 0 gives dLon = 0, so the result is the map direction of north.
double OmbProjection::angle(const OmbPoint& p, double azimuth, const OmbProjCachedNumbers* cached) const {
    OmbPoint lola = p;
    unproject(lola, cached);
    const double lat = lola.y * radiansPerDegree;
    const double s = std::sin(lat);
    const double az = azimuth * radiansPerDegree;
    // Half a metre either way along the azimuth.
    const double dLat = 0.5 * std::cos(az) / cached->meridianRadius(s) * degreesPerRadian;
    const double dLon =
        0.5 * std::sin(az) / (cached->primeVerticalRadius(s) * std::max(std::cos(lat), 1e-12)) * degreesPerRadian;
    OmbPoint a(lola.x - dLon, lola.y - dLat), b(lola.x + dLon, lola.y + dLat);
    project(a, cached);
    project(b, cached);
    return std::atan2(b.y - a.y, b.x - a.x) * degreesPerRadian;
}

// Inverse of angle: a map angle of 90 steps straight up in y, and the result is that direction's
// azimuth.
double OmbProjection::azimuth(const OmbPoint& p, double angle, const OmbProjCachedNumbers* cached) const {
    double nominalX, nominalY;
    nominalMetersXY(cached, nominalX, nominalY);
    const double an = angle * radiansPerDegree;
    const double dx = 0.5 * std::cos(an) / nominalX, dy = 0.5 * std::sin(an) / nominalY;
    OmbPoint a(p.x - dx, p.y - dy), b(p.x + dx, p.y + dy);
    unproject(a, cached);
    unproject(b, cached);
    const double lat = (a.y + b.y) / 2 * radiansPerDegree;
    const double s = std::sin(lat);
    const double north = (b.y - a.y) * cached->meridianRadius(s);
    const double east = wrapLongitude(b.x - a.x) * cached->primeVerticalRadius(s) * std::cos(lat);
    const double az = std::atan2(east, north) * degreesPerRadian;
    // atan2 yields (-180, 180]; negative values shift into [0, 360).
    return az < 0 ? az + 360 : az;
}

// The width assumes x grows linearly with longitude along the equator. Centre x 0 and quarter x
// 10,000,000 give width 40,000,000 and west -20,000,000.
bool OmbProjection::cyclicWorldX(const OmbProjCachedNumbers* cached, double& west, double& width) const {
    if (!cyclicX_) return false;
    OmbPoint centre(centralLongitude_, 0), quarter(centralLongitude_ + 90, 0);
    project(centre, cached);
    project(quarter, cached);
    width = 4 * (quarter.x - centre.x);
    west = centre.x - width / 2;
    return true;
}

void OmbProjection::adjustRect(OmbRect& rect, const OmbProjCachedNumbers* cached) const {
    double west, width;
    // A rectangle as wide as the world (or the whole plane) stays.
    if (!cyclicWorldX(cached, west, width) || !(rect.width() < width)) return;
    // A left edge on the world's edge, give or take rounding, stays there.
    rect.offset(-std::floor((rect.xmin - west) / width + 1e-12) * width, 0);
}

// The default valid area is the whole globe, in degrees.
OmbRect OmbProjection::getValidArea(const OmbProjCachedNumbers*) const { return {-180, -90, 180, 90}; }

bool OmbProjection::isValid(const OmbPoint& lola, const OmbProjCachedNumbers*) const {
    return finite(lola) && std::fabs(lola.y) <= 90;
}

bool OmbProjection::continuousValidity(const OmbPoint& lola, const OmbProjCachedNumbers* cached) const {
    return isValid(lola, cached);
}

// The tolerance is relative beyond 1: for p = (5,000,000, 0) it is 5 units.
bool OmbProjection::isValidProjectedPoint(const OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    if (!finite(p)) return false;
    OmbPoint lola = p;
    try {
        unproject(lola, cached);
        if (!isValid(lola, cached)) return false;
        OmbPoint back = lola;
        project(back, cached);
        // A point outside the projected world unprojects to one whose image
        // lies elsewhere.
        const double tolerance = 1e-6 * std::max({1.0, std::fabs(p.x), std::fabs(p.y)});
        return std::fabs(back.x - p.x) <= tolerance && std::fabs(back.y - p.y) <= tolerance;
    } catch (const OmbException&) {
        return false;
    }
}

OmbPointArray OmbProjection::worldPerimeter(const OmbProjCachedNumbers* cached) const {
    const OmbRect area = getValidArea(cached);
    OmbPointArray outline;
    // Each edge contributes 180 samples that exclude its end point, which starts the next edge;
    // failed or non-finite samples are dropped.
    auto walk = [&](OmbPoint from, OmbPoint to) {
        constexpr int steps = 180;
        for (int i = 0; i < steps; ++i) {
            const double t = double(i) / steps;
            OmbPoint p(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y));
            try {
                project(p, cached);
                if (finite(p)) outline.push_back(p);
            } catch (const OmbException&) {
            }
        }
    };
    walk({area.xmin, area.ymin}, {area.xmax, area.ymin});
    walk({area.xmax, area.ymin}, {area.xmax, area.ymax});
    walk({area.xmax, area.ymax}, {area.xmin, area.ymax});
    walk({area.xmin, area.ymax}, {area.xmin, area.ymin});
    // Repeats the first point to close the ring; an empty outline stays empty.
    if (!outline.empty()) outline.push_back(outline.front());
    return outline;
}

OmbPoint OmbProjection::projectedOrigin(const OmbProjCachedNumbers* cached) const {
    OmbPoint origin(centralLongitude_, centralLatitude_);
    project(origin, cached);
    return origin;
}

// Wraps longitude and clamps latitude into [-90, 90].
void OmbProjection::snapToWorld(OmbPoint& lola) const {
    lola.x = wrapLongitude(lola.x);
    lola.y = std::clamp(lola.y, -90.0, 90.0);
}

// Doubles are compared exactly, while units only need to be equivalent.
bool OmbProjection::sameParameters(const OmbProjection& other) const {
    return myRuntimeClass() == other.myRuntimeClass() && centralLongitude_ == other.centralLongitude_ &&
           centralLatitude_ == other.centralLatitude_ && falseEasting_ == other.falseEasting_ &&
           falseNorthing_ == other.falseNorthing_ && scaleFactor_ == other.scaleFactor_ &&
           lengthUnit()->equivalent(*other.lengthUnit());
}

// The offset left after converting the central-longitude difference into x must be a whole number
// of worlds, within 1e-5 units. With width 40,000,000, a +90 shift offset by +10,000,000 false
// easting gives offset 0, so the result is true.
bool OmbProjection::shiftedByWholeWorlds(const OmbProjection& other, double worldWidth) const {
    const double offset =
        (other.falseEasting_ - falseEasting_) - (other.centralLongitude_ - centralLongitude_) * worldWidth / 360;
    const double turns = offset / worldWidth;
    return std::fabs(turns - std::round(turns)) * worldWidth <= 1e-5;
}

void OmbProjection::projectionError(const OmbPoint& p, const char* what) const {
    OmbStringBuilder where;
    where << "point (" << OmbFormat::real(p.x) << ", " << OmbFormat::real(p.y) << "): " << what;
    // The runtime class name stands in for an empty name.
    OMB_THROW(ProjectionError, name().empty() ? OmbString(myRuntimeClassName()) : name(), where.str());
}

double OmbProjection::asinSafe(double x) const {
    if (std::fabs(x) <= 1) return std::asin(x);
    // Values beyond ±1 by at most 1e-14, from rounding, clamp to ±π/2; anything larger throws.
    if (std::fabs(x) <= 1.00000000000001) return x > 0 ? M_PI / 2 : -M_PI / 2;
    OmbStringBuilder value;
    value << OmbFormat::real(x);
    OMB_THROW(RangeError,
              "argument to asinSafe in map projection formula for " +
                  (name().empty() ? OmbString::literal(" (UNKNOWN PROJECTION)") : name()),
              value.str(), "in [-1, 1]");
}

/*
 * Pairs a projection with a geodetic datum, optionally named by an authority and code, and
 * converts and measures coordinates in that system. Every construction path ends in finish(),
 * which requires both parts, turns the lowercased authority and code into atoms for fast equality,
 * and builds the projection's cached numbers for the datum that every project, unproject and
 * metersXY call passes along. Converting to another CRS unprojects to long/lat, shifts datum only
 * when the datums differ, and projects into the target. Bounds and the rhumb-line Mercator numbers
 * are computed lazily, each behind its own std::call_once. Geodesic and rhumb-line measurements
 * work in long/lat on the datum's ellipsoid.
 */
#include "crscatalogue.h"
#include "projections/projectionmath.h"

#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/crs/crs.h>
#include <oecore/crs/projections/azimuthal.h>
#include <oecore/crs/projections/dynamiclocal.h>
#include <oecore/crs/projections/equidistantcylindrical.h>
#include <oecore/crs/projections/identity.h>
#include <oecore/crs/projections/lambertconformalconic.h>
#include <oecore/crs/projections/mercator.h>
#include <oecore/crs/projections/wrappedprojections.h>

#include <cmath>
#include <cstdlib>

using namespace OmbProjectionMath;

OMB_DEFINE_ENGINE_CLASS(OmbCrs, OmbResourceObject, "Crs", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbCrs)

OMB_DESCRIBE_CLASS(OmbCrs) {
    // Exposes the projection and datum as described members so they can be read and written
    // through the class description.
    d.object<OmbProjection>(
        "Projection", [](const OmbCrs& c) { return c.projection(); },
        [](OmbCrs& c, const OmbRef<OmbProjection>& v) { c.projection(v); });
    d.object<OmbGeodeticDatum>(
        "GeodeticDatum", [](const OmbCrs& c) { return c.geodeticDatum(); },
        [](OmbCrs& c, const OmbRef<OmbGeodeticDatum>& v) { c.geodeticDatum(v); });
    Omb_describeAuthority(d);
    // After a read, construct() either fills the parts from the catalogue or checks what was read,
    // then runs finish().
    d.afterRead([](OmbCrs& c) { c.construct(); });
}

namespace {

// Fallback name used in error messages when the CRS has none.
OmbString crsName(const OmbCrs& crs) { return crs.name().empty() ? OmbString::literal("Crs") : crs.name(); }

}  // namespace

// --- construction -----------------------------------------------------------------

OmbCrs::OmbCrs() = default;

// Both parts are required; finish() throws NullValue if either reference is null.
OmbCrs::OmbCrs(const OmbRef<OmbProjection>& projection, const OmbRef<OmbGeodeticDatum>& geodeticDatum)
    : projection_(projection), datum_(geodeticDatum) {
    finish();
}

// Unlike the labelled constructor below, this leaves codeIsLabelOnly_ at its default, so the
// authority and code are used as the identity of the system.
OmbCrs::OmbCrs(const OmbString& authority, const OmbString& authorityCode, const OmbRef<OmbProjection>& projection,
               const OmbRef<OmbGeodeticDatum>& geodeticDatum, OmbDatumShiftChoice)
    : authority_(authority), authorityCode_(authorityCode), projection_(projection), datum_(geodeticDatum) {
    finish();
}

// The authority and code here only label the given parts: operator== will not treat a matching
// code as equality, and toWellKnownText will not look the code up.
OmbCrs::OmbCrs(const OmbRef<OmbProjection>& projection, const OmbRef<OmbGeodeticDatum>& geodeticDatum,
               const OmbString& authority, const OmbString& authorityCode)
    : authority_(authority),
      authorityCode_(authorityCode),
      codeIsLabelOnly_(true),
      projection_(projection),
      datum_(geodeticDatum) {
    finish();
}

// The projection is chosen from the long/lat box by recommendedProjection().
OmbCrs::OmbCrs(const OmbPoint& lowerLeft, const OmbPoint& upperRight, const OmbRef<OmbGeodeticDatum>& geodeticDatum)
    : projection_(recommendedProjection(lowerLeft, upperRight)), datum_(geodeticDatum) {
    finish();
}

// finish() runs only when both parts are present, so copying an object that has not been read yet
// does not throw. The once flags, bounds and auxiliary numbers are not copied, so the copy
// computes them again on first use.
OmbCrs::OmbCrs(const OmbCrs& other)
    : OmbResourceObject(other),
      authority_(other.authority_),
      authorityCode_(other.authorityCode_),
      codeIsLabelOnly_(other.codeIsLabelOnly_),
      projection_(other.projection_),
      datum_(other.datum_) {
    if (projection_ && datum_) finish();
}

OmbCrs::~OmbCrs() = default;

// Three cases: both parts present (any code is then a label only), neither present (the code must
// be resolvable in the catalogue), or just one (always an error). For example, authority "EPSG"
// with code "4326" and no parts takes its projection and datum from the catalogue, and the code
// then counts as identity.
void OmbCrs::construct() {
    const bool hasCode = !authorityCode_.empty();
    if (projection_ && datum_) {
        codeIsLabelOnly_ = hasCode;
    } else if (!projection_ && !datum_) {
        // With neither part and no code there is nothing to build from.
        if (!hasCode) OMB_THROW(CrsNullValues, "projection", "geodeticDatum", crsName(*this));
        const OmbRef<OmbCrs> catalogued = fromAuthorityAndCode(authority_, authorityCode_);
        projection_ = catalogued->projection_;
        datum_ = catalogued->datum_;
        codeIsLabelOnly_ = false;
    } else {
        const char* missing = projection_ ? "geodeticDatum" : "projection";
        const char* present = projection_ ? "projection" : "geodeticDatum";
        // The variant message names both the missing and the present part when a code was also
        // given.
        if (hasCode) OMB_THROW(CrsNullValueVariant, missing, present, crsName(*this));
        OMB_THROW(CrsNullValue, missing, crsName(*this));
    }
    finish();
}

// Validates and derives all state that depends on the authority, the code, the projection and the
// datum; it must run again whenever they change.
void OmbCrs::finish() {
    if (!projection_) OMB_THROW(NullValue, "projection", crsName(*this));
    if (!datum_) OMB_THROW(NullValue, "geodeticDatum", crsName(*this));
    // An atom of 0 means no authority or code, and operator== never matches on a 0 atom.
    // Lowercasing makes "EPSG" and "epsg" equal.
    authorityAtom_ = authority_.empty() ? 0 : OmbAtoms::atom(authority_.toLower());
    codeAtom_ = authorityCode_.empty() ? 0 : OmbAtoms::atom(authorityCode_.toLower());
    // Replaces any earlier cached numbers; they belong to this projection and datum pair.
    cached_.reset(projection_->init(*datum_));
}

// Parses the code as a positive decimal integer. An empty code or "0" gives 0; "4326" gives 4326;
// "4326a", "-5" or anything above 2147483647 throws CrsIdError.
int OmbCrs::id() const {
    if (authorityCode_.empty() || authorityCode_ == OmbString::literal("0")) return 0;
    const std::string code(authorityCode_);
    char* end = nullptr;
    const long value = std::strtol(code.c_str(), &end, 10);
    if (end == code.c_str() || *end != '\0' || value <= 0 || value > 0x7fffffff)
        OMB_THROW(CrsIdError, crsName(*this), authorityCode_);
    return int(value);
}

OmbRect OmbCrs::bounds() const {
    // Starts from an infinite rectangle and lets the projection fit it to the valid area.
    const auto compute = [this] {
        OmbRect out = OmbRect::infinite();
        projection_->project(getValidArea(), cached_.get(), out);
        return out;
    };
    // A search along the world's edges: done once, except for the dynamic
    // local projection, whose world moves with it.
    if (dynamic_cast<const OmbDynamicLocalProjection*>(projection_.get())) return compute();
    // call_once makes concurrent first calls compute the bounds only once.
    std::call_once(boundsOnce_, [&] { bounds_ = compute(); });
    return bounds_;
}

// --- conversion -------------------------------------------------------------------

void OmbCrs::projectTo(const OmbCrs& target, OmbPoint& p) const {
    // Converting to the same or an equal CRS leaves the point as it is.
    if (&target == this || target == *this) return;
    unproject(p);
    // A latitude beyond the pole would come out of a datum shift as some
    // other point; it is refused before.
    if (projection_->georeferenced()) OmbProjection::checkLatitude(p);
    // The datum shift is skipped when the datums compare equal.
    if (!(*datum_ == *target.datum_)) datum_->changeDatumTo(*target.datum_, p);
    target.project(p);
}

// The array version follows the same path as the point version, applied to every point.
void OmbCrs::projectTo(const OmbCrs& target, OmbPointArray& points) const {
    if (&target == this || target == *this) return;
    unproject(points);
    if (projection_->georeferenced())
        for (OmbPoint& p : points) OmbProjection::projectable(p);
    if (!(*datum_ == *target.datum_)) datum_->changeDatumTo(*target.datum_, points);
    target.project(points);
}

// Reports failure by returning false: any OmbException thrown on the way is caught. The box goes
// through long/lat, is clipped to the world, is datum-shifted as a box, is projected, and is
// finally clipped to the target's bounds.
bool OmbCrs::projectTo(const OmbCrs& target, const OmbRect& in, OmbRect& out) const {
    if (&target == this || target == *this) {
        out = in;
        return true;
    }
    OmbRect lola;
    try {
        if (!projection_->unproject(in, cached_.get(), lola)) return false;
        // A box whose longitudes wrapped covers the whole width.
        if (lola.xmax - lola.xmin > 180 && projection_->georeferenced() && !in.isEmpty()) {
            OmbPoint west(in.xmin, (in.ymin + in.ymax) / 2), east(in.xmax, west.y);
            unproject(west);
            unproject(east);
            if (east.x < west.x) lola.xmin = -180, lola.xmax = 180;
        }
        // A box wholly outside the long/lat world fails here.
        if (!lola.clipBy({-180, -90, 180, 90})) return false;
        OmbRect shifted = lola;
        if (!(*datum_ == *target.datum_) && !datum_->changeDatumTo(*target.datum_, lola, shifted)) return false;
        OmbRect projected;
        if (!target.projection_->project(shifted, target.cached_.get(), projected)) return false;
        const OmbRect world = target.bounds();
        // An invalid target bounds rectangle skips the final clip.
        if (!world.isInvalid() && !projected.clipBy(world)) return false;
        out = projected;
        return true;
    } catch (const OmbException&) {
        return false;
    }
}

namespace {

// The API entry points take a reference that may be null and throw NullValue for it.
const OmbCrs& targetOf(const OmbRef<OmbCrs>& target) {
    if (!target) OMB_THROW(NullValue, "target", "Crs.projectToAPI");
    return *target;
}

// A conversion that produced an infinite or NaN coordinate is reported as a failure to project
// into the target.
void checkConverted(const OmbCrs& target, const OmbPoint& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) OMB_THROW(ProjectionToFailure, crsName(target));
}

// Halves a segment while the image of its middle lies farther than the
// tolerance from the middle of its image's chord.
struct CarefulLine {
    // The struct holds references only, so it must not outlive the call that creates it.
    const OmbCrs& source;
    const OmbCrs& target;
    double tolerance;
    OmbPointArray& out;

    // Converts a copy, leaving the caller's point untouched.
    OmbPoint image(OmbPoint p) const {
        source.projectTo(target, p);
        return p;
    }
    // The image of the segment from a to b after ia, the image of a.
    void append(const OmbPoint& a, const OmbPoint& ia, const OmbPoint& b, const OmbPoint& ib, int depth) {
        // The caller has already emitted ia. Each call appends the images from just after a up to
        // ib, in order, and always ends with ib.
        const OmbPoint middle = (a + b) * 0.5;
        // At depth 0 there is no midpoint test, so the segment is emitted as it stands; with the
        // caller's depth of 12, one input segment yields at most 4096 output segments.
        const OmbPoint im = depth > 0 ? image(middle) : ib;
        if (depth > 0 && im.distanceTo((ia + ib) * 0.5) > tolerance) {
            append(a, ia, middle, im, depth - 1);
            append(middle, im, b, ib, depth - 1);
            return;
        }
        out.push_back(ib);
    }
};

}  // namespace

// Unlike projectTo, these entry points throw when the result is not finite.
void OmbCrs::projectToAPI(const OmbRef<OmbCrs>& target, OmbPoint& p) const {
    const OmbCrs& to = targetOf(target);
    projectTo(to, p);
    checkConverted(to, p);
}

// The whole array is converted before the check, so if it throws the points have already been
// changed.
void OmbCrs::projectToAPI(const OmbRef<OmbCrs>& target, OmbPointArray& points) const {
    const OmbCrs& to = targetOf(target);
    projectTo(to, points);
    for (const OmbPoint& p : points) checkConverted(to, p);
}

// A false result from the rectangle conversion becomes a ProjectionToFailure exception.
OmbRect OmbCrs::projectToAPI(const OmbRef<OmbCrs>& target, const OmbRect& rect) const {
    const OmbCrs& to = targetOf(target);
    OmbRect out;
    if (!projectTo(to, rect, out)) OMB_THROW(ProjectionToFailure, crsName(to));
    return out;
}

// A rectangle area that carries its own CRS is converted from that CRS rather than from this one;
// the result is tagged with the target.
OmbRectArea OmbCrs::projectToAPI(const OmbRef<OmbCrs>& target, const OmbRectArea& area) const {
    const OmbCrs& from = area.crs ? *area.crs : *this;
    return {from.projectToAPI(target, area.rect), target};
}

// The output starts with the image of the first point, and each further input point adds its image
// plus any midpoints needed to keep the chord within tolerance. An empty line gives an empty
// result; a line whose image stays straight gives one output point per input point.
OmbPointArray OmbCrs::projectLineCarefullyTo(const OmbCrs& target, const OmbPointArray& line, double tolerance) const {
    OmbPointArray out;
    if (line.empty()) return out;
    CarefulLine careful{*this, target, tolerance, out};
    OmbPoint previous = careful.image(line[0]);
    out.push_back(previous);
    for (std::size_t i = 1; i < line.size(); ++i) {
        const OmbPoint next = careful.image(line[i]);
        careful.append(line[i - 1], previous, line[i], next, 12);
        previous = next;
    }
    return out;
}

// Unprojects to long/lat, then the ellipsoid turns x, y and z in place into geocentric
// coordinates, with z taken through as the height.
OmbPoint OmbCrs::unprojectToGeocentricXYZ(const OmbPoint& p) const {
    OmbPoint q = p;
    unproject(q);
    datum_->ellipsoid()->geodeticToGeocentricXYZ(q.x, q.y, q.z);
    return q;
}

// Inverse of unprojectToGeocentricXYZ: geocentric to geodetic, then projected.
OmbPoint OmbCrs::projectFromGeocentricXYZ(const OmbPoint& xyz) const {
    OmbPoint q = xyz;
    datum_->ellipsoid()->geocentricXYZToGeodetic(q.x, q.y, q.z);
    project(q);
    return q;
}

// Resizes the flags to one per point and returns how many points are valid.
int OmbCrs::checkValidity(const OmbPointArray& lola, std::vector<bool>& flags) const {
    flags.assign(lola.size(), false);
    int valid = 0;
    for (std::size_t i = 0; i < lola.size(); ++i) valid += (flags[i] = isValid(lola[i])) ? 1 : 0;
    return valid;
}

// Same as checkValidity, but tests each point with continuousValidity.
int OmbCrs::checkContinuousValidity(const OmbPointArray& lola, std::vector<bool>& values) const {
    values.assign(lola.size(), false);
    int valid = 0;
    for (std::size_t i = 0; i < lola.size(); ++i) valid += (values[i] = continuousValidity(lola[i])) ? 1 : 0;
    return valid;
}

// --- measurement ------------------------------------------------------------------

bool OmbCrs::metersXY(const OmbPoint& p, double& mx, double& my) const {
    // Delegates to the projection with this CRS's cached numbers; the boolean reports whether
    // factors exist at p.
    return projection_->metersXY(p, cached_.get(), mx, my);
}

// Returns only the X factor from metersXY; mx starts at 0.
double OmbCrs::metersX(const OmbPoint& p) const {
    double mx = 0, my = 0;
    metersXY(p, mx, my);
    return mx;
}

double OmbCrs::metersY(const OmbPoint& p) const {
    double mx = 0, my = 0;
    metersXY(p, mx, my);
    return my;
}

// Puts two points half a cell either side of p along x and two along y, converts them, and
// measures the distances between their images. For example, with cellWidth 2 at (10, 5), the x
// ends are (9, 5) and (11, 5). On failure width and height are left unchanged.
bool OmbCrs::projectCellWidthAndCellHeight(const OmbCrs& target, const OmbPoint& p, double cellWidth, double cellHeight,
                                           double& width, double& height) const {
    OmbPointArray ends{{p.x - cellWidth / 2, p.y},
                       {p.x + cellWidth / 2, p.y},
                       {p.x, p.y - cellHeight / 2},
                       {p.x, p.y + cellHeight / 2}};
    try {
        projectTo(target, ends);
    } catch (const OmbException&) {
        return false;
    }
    const double across = ends[0].distanceTo(ends[1]), up = ends[2].distanceTo(ends[3]);
    if (!std::isfinite(across) || !std::isfinite(up)) return false;
    width = across;
    height = up;
    return true;
}

bool OmbCrs::goodEnoughFor(const OmbRect& rect, double tolerance) const {
    // Relative nearness: 1.005 against 1 with tolerance 0.01 passes. A zero factor makes the ratio
    // infinite or NaN, which fails.
    const auto near = [tolerance](double a, double b) { return std::fabs(a / b - 1) <= tolerance; };
    double cx, cy;
    // The X and Y scales must first agree at the centre; then each of the nine corner,
    // edge-midpoint and centre points must match the centre and be close to isotropic.
    if (!metersXY(rect.center(), cx, cy) || !near(cx, cy)) return false;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
            double mx, my;
            const OmbPoint p(rect.xmin + i * rect.width() / 2, rect.ymin + j * rect.height() / 2);
            if (!metersXY(p, mx, my) || !near(mx, cx) || !near(my, cy) || !near(mx, my)) return false;
        }
    return true;
}

// Uses the mean of the nominal X and Y factors; with factors 2 and 4, 5 units give 15.
double OmbCrs::metersFromCrsUnitsNominally(double units) const {
    double mx, my;
    nominalMetersXY(mx, my);
    return units * (mx + my) / 2;
}

// Inverse of metersFromCrsUnitsNominally, dividing by the same mean factor.
double OmbCrs::crsUnitsFromMetersNominally(double meters) const {
    double mx, my;
    nominalMetersXY(mx, my);
    return meters / ((mx + my) / 2);
}

// Geodesic operations need long/lat, so a projection that is not georeferenced throws
// InvalidOperation naming the operation.
OmbPoint OmbCrs::lola(const OmbPoint& p, const char* operation) const {
    if (!projection_->georeferenced())
        OMB_THROW(InvalidOperation, OmbString(operation) + OmbString::literal(" with non-georeferenced projection."));
    OmbPoint q = p;
    unproject(q);
    return q;
}

// Vincenty's iteration is tried first; when it does not converge, as for nearly antipodal points,
// the exact solution is used.
OmbGeodesicInverse OmbCrs::geodesic(const OmbPoint& from, const OmbPoint& to) const {
    const OmbEllipsoid& ellipsoid = *datum_->ellipsoid();
    OmbGeodesicInverse g = Omb_distanceAndAzimuthsVincenty(ellipsoid, from, to);
    return g.converged ? g : Omb_distanceAndAzimuthsExact(ellipsoid, from, to);
}

OmbGeodesicInverse OmbCrs::distanceAndAzimuths(const OmbPoint& a, const OmbPoint& b) const {
    return geodesic(lola(a, "Crs.Distance()"), lola(b, "Crs.Distance()"));
}

double OmbCrs::distance(const OmbPoint& a, const OmbPoint& b) const { return distanceAndAzimuths(a, b).distance; }

// Solves the direct problem on the ellipsoid in long/lat, then projects the result back into this
// CRS.
OmbPoint OmbCrs::pointPlusDirectedDistance(const OmbPoint& p, double azimuth, double distance) const {
    OmbPoint q = Omb_pointPlusDirectedDistance(*datum_->ellipsoid(), lola(p, "Crs.PointPlusDirectedDistance()"),
                                               azimuth, distance);
    project(q);
    return q;
}

// Built on first use: a Mercator projection initialised for this datum, meridian-arc numbers, and
// the Mercator x of one degree of longitude.
const OmbCrs::AuxNumbers& OmbCrs::aux() const {
    std::call_once(auxOnce_, [this] {
        const OmbRef<OmbProjection>& mercator = OmbProjection::mercator1SPEllipsoid();
        aux_.mercator.reset(mercator->init(*datum_));
        aux_.arcs = std::make_unique<OmbMeriDistProjCachedNumbers>(*datum_, 1, 0);
        OmbPoint degree(1, 0);
        mercator->project(degree, aux_.mercator.get());
        // Multiplying degrees of longitude by xPerDegree puts them in the same units as the
        // Mercator y, so straight lines on that plane can be traced with longitude kept in
        // degrees.
        aux_.xPerDegree = degree.x;
    });
    return aux_;
}

// Only the latitude goes through Mercator: x stays the longitude in degrees while y is in Mercator
// units.
OmbPoint OmbCrs::onMercatorPlane(const OmbPoint& lola) const {
    OmbPoint p(0, lola.y);
    OmbProjection::mercator1SPEllipsoid()->project(p, aux().mercator.get());
    return {lola.x, p.y};
}

double OmbCrs::rhumbLength(const OmbPoint& from, const OmbPoint& to, double* course) const {
    // Straight on the Mercator plane: the meridian arc between the
    // latitudes over the cosine of the course, or the parallel's arc.
    const double dLon = wrapLongitude(to.x - from.x);
    // atan2 of the east and north displacements gives the course clockwise from north; due north
    // gives 0, so the length is just the difference in meridian arc.
    const double heading = std::atan2(dLon * aux().xPerDegree, onMercatorPlane(to).y - onMercatorPlane(from).y);
    if (course) *course = heading * degreesPerRadian;
    const OmbMeriDistProjCachedNumbers& arcs = *aux().arcs;
    const double lat1 = from.y * radiansPerDegree, lat2 = to.y * radiansPerDegree;
    // On one parallel, the cosine of the course is near 0, so the length is the parallel's arc:
    // the radians of longitude times the prime vertical radius times the cosine of the latitude.
    if (std::fabs(lat2 - lat1) < 1e-12)
        return std::fabs(dLon) * radiansPerDegree * arcs.primeVerticalRadius(std::sin(lat1)) * std::cos(lat1);
    return std::fabs((arcs.meridianDistance(lat2) - arcs.meridianDistance(lat1)) / std::cos(heading));
}

// Inverse of rhumbLength: course in degrees clockwise from north, distance along the rhumb line,
// with the height carried over unchanged.
OmbPoint OmbCrs::alongRhumbLine(const OmbPoint& from, double course, double distance) const {
    const double c = course * radiansPerDegree;
    const OmbMeriDistProjCachedNumbers& arcs = *aux().arcs;
    const double lat1 = from.y * radiansPerDegree;
    // A course due east or west never changes latitude, and the tangent would blow up, so the move
    // is along the parallel instead.
    if (std::fabs(std::cos(c)) < 1e-12) {
        // Along the parallel.
        const double radius = arcs.primeVerticalRadius(std::sin(lat1)) * std::cos(lat1);
        return {wrapLongitude(from.x + std::sin(c) * distance / radius * degreesPerRadian), from.y, from.z};
    }
    // The northward part of the distance advances the meridian arc, which gives the new latitude;
    // the longitude then follows from the Mercator y change times the tangent of the course. A
    // course of 0 keeps the longitude.
    const double lat2 = arcs.latitudeFromMeridianDistance(arcs.meridianDistance(lat1) + distance * std::cos(c));
    const double dy = onMercatorPlane({0, lat2 * degreesPerRadian}).y - onMercatorPlane(from).y;
    return {wrapLongitude(from.x + std::tan(c) * dy / aux().xPerDegree), lat2 * degreesPerRadian, from.z};
}

double OmbCrs::length2d(const OmbPointArray& points, OmbCrsLineType lineType, bool closed) const {
    double length = 0;
    const std::size_t n = points.size();
    // Fewer than two points give 0. A closed line adds the segment from the last point back to the
    // first.
    for (std::size_t i = 0; n > 1 && i < (closed ? n : n - 1); ++i) {
        const OmbPoint& a = points[i];
        const OmbPoint& b = points[(i + 1) % n];
        // Rhumb lengths need long/lat here, while distance() converts its points itself.
        length += lineType == OmbCrsLineType::RhumbLine
                      ? rhumbLength(lola(a, "Crs.Length2d()"), lola(b, "Crs.Length2d()"))
                      : distance(a, b);
    }
    return length;
}

OmbPointArray OmbCrs::route(const OmbPoint& a, const OmbPoint& b, OmbCrsLineType lineType,
                            double maxSegmentLength) const {
    // The approximate great-circle line type is refused for routes.
    if (lineType == OmbCrsLineType::GreatCircleApprox) OMB_THROW(GreatCircleApproxRouteNotImplemented, crsName(*this));
    OmbPointArray nodes;
    if (lineType == OmbCrsLineType::GreatCircle) {
        nodes =
            Omb_geodesicRoute(*datum_->ellipsoid(), lola(a, "Crs.Route()"), lola(b, "Crs.Route()"), maxSegmentLength);
    } else {
        // Equal steps along the straight line on the Mercator plane, the
        // shorter way round in longitude.
        const OmbPoint from = lola(a, "Crs.Route()"), to = lola(b, "Crs.Route()");
        const double length = rhumbLength(from, to);
        // A maxSegmentLength that is zero, negative or NaN, or one that would need a million
        // segments or more, is refused.
        if (!(maxSegmentLength > 0) || !(length / maxSegmentLength < 1e6))
            OMB_THROW(Argument, "route (maxSegmentLength must be positive)");
        // For example, a 25 km line with 10 km segments needs 3 segments, giving 4 nodes at t = 0,
        // 1/3, 2/3 and 1. Equal points still give one segment with two nodes.
        const std::size_t segments = std::max<std::size_t>(1, std::size_t(std::ceil(length / maxSegmentLength)));
        const double dLon = wrapLongitude(to.x - from.x);
        const double y1 = onMercatorPlane(from).y, y2 = onMercatorPlane(to).y;
        for (std::size_t k = 0; k <= segments; ++k) {
            const double t = double(k) / double(segments);
            OmbPoint node(0, y1 + t * (y2 - y1), from.z + t * (to.z - from.z));
            // Unprojecting the interpolated Mercator y gives the node's latitude; its longitude is
            // then set by linear interpolation.
            OmbProjection::mercator1SPEllipsoid()->unproject(node, aux().mercator.get());
            node.x = wrapLongitude(from.x + t * dLon);
            nodes.push_back(node);
        }
    }
    project(nodes);
    // The ends are set back to the exact inputs so that the conversion round trip does not move
    // them.
    nodes[0] = a, nodes[nodes.size() - 1] = b;
    return nodes;
}

OmbString OmbCrs::toWellKnownText(bool pretty, OmbWellKnownTextFlavor flavor) const {
    const OmbString kind = authority_.toLower();
    int code = 0;
    // Only a code that identifies an EPSG system is looked up; id() may throw for a code that is
    // not a number.
    if (kind == OmbString::literal("epsg") && !codeIsLabelOnly_) code = id();
    // CRS:84 and CRS:83 are looked up under 4326.
    if (kind == OmbString::literal("crs") &&
        (authorityCode_ == OmbString::literal("84") || authorityCode_ == OmbString::literal("83")))
        code = 4326;
    const bool esri = flavor == OmbWellKnownTextFlavor::EsriWellKnownText;
    OmbString wkt = code ? Omb_catalogueWellKnownText(code, pretty, esri) : OmbString();
    // Without a catalogue entry, the text is generated from the projection and datum; if that is
    // also empty, UnsupportedProjection is thrown.
    if (wkt.empty()) wkt = Omb_wellKnownTextOf(*this, pretty, esri);
    if (wkt.empty()) OMB_THROW(UnsupportedProjection);
    return wkt;
}

OmbPoint OmbCrs::pointAlongRay2d(const OmbPoint& p, double azimuth, double distance, OmbCrsLineType lineType) const {
    // Any line type other than a rhumb line moves along a geodesic.
    if (lineType != OmbCrsLineType::RhumbLine) return pointPlusDirectedDistance(p, azimuth, distance);
    OmbPoint q = alongRhumbLine(lola(p, "Crs.PointAlongRay2d()"), azimuth, distance);
    project(q);
    return q;
}

// Moves the given fraction of the way from a toward b; 0.5 gives the midpoint of the geodesic or
// rhumb line. The fraction is not clamped, so values above 1 go past b.
OmbPoint OmbCrs::partway(const OmbPoint& a, const OmbPoint& b, double fraction, OmbCrsLineType lineType) const {
    if (lineType != OmbCrsLineType::RhumbLine) {
        const OmbGeodesicInverse g = distanceAndAzimuths(a, b);
        return pointPlusDirectedDistance(a, g.azimuth, fraction * g.distance);
    }
    double course = 0;
    const OmbPoint from = lola(a, "Crs.Partway()");
    const double length = rhumbLength(from, lola(b, "Crs.Partway()"), &course);
    OmbPoint q = alongRhumbLine(from, course, fraction * length);
    project(q);
    return q;
}

// Planar search in CRS units. The projection parameter on each segment is clamped to [0, 1], a
// zero-length segment uses its start, and the strict comparison keeps the earliest segment on
// ties. For example, for the line (0,0) to (10,0) and p at (3,4), t is 0.3, the nearest point is
// (3,0) at distance 4, and segment is 0.
OmbPoint OmbCrs::nearestPointOnLine2d(const OmbPointArray& line, const OmbPoint& p, std::size_t& segment) const {
    if (line.empty()) OMB_THROW(Argument, "Crs.nearestPointOnLine2d (the line has no points)");
    OmbPoint nearest = line[0];
    segment = 0;
    double best = p.distanceTo(nearest);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const OmbPoint d = line[i + 1] - line[i];
        const double length2 = d.dot2(d);
        const double t = length2 > 0 ? std::clamp((p - line[i]).dot2(d) / length2, 0.0, 1.0) : 0;
        const OmbPoint q = line[i] + d * t;
        if (p.distanceTo(q) < best) best = p.distanceTo(q), nearest = q, segment = i;
    }
    return nearest;
}

// Planar test with t along segment a and u along segment b, both inclusive of the ends. For
// example, (0,0) to (2,2) against (0,2) to (2,0) gives a denominator of -8, t = u = 0.5, and a
// crossing at (1,1). Parallel or collinear segments return false.
bool OmbCrs::intersectLineSegments(const OmbPoint& a1, const OmbPoint& a2, const OmbPoint& b1, const OmbPoint& b2,
                                   OmbPoint& crossing) const {
    const OmbPoint r = a2 - a1, s = b2 - b1, w = b1 - a1;
    const double denominator = r.x * s.y - r.y * s.x;
    if (denominator == 0) return false;  // parallel
    const double t = (w.x * s.y - w.y * s.x) / denominator, u = (w.x * r.y - w.y * r.x) / denominator;
    if (t < 0 || t > 1 || u < 0 || u > 1) return false;
    crossing = a1 + r * t;
    return true;
}

// Moves a long/lat point by metres east and north.
OmbPoint OmbCrs::movedOnGround(const OmbPoint& lola, double east, double north) const {
    // A small-offset move using the radii of curvature from the cached numbers. The cosine is kept
    // at least 1e-12 so a point at a pole does not divide by zero; the latitude is not wrapped.
    const double lat = lola.y * radiansPerDegree, s = std::sin(lat);
    const OmbProjCachedNumbers& c = *cached_;
    return {
        wrapLongitude(lola.x + east / (c.primeVerticalRadius(s) * std::max(std::cos(lat), 1e-12)) * degreesPerRadian),
        lola.y + north / c.meridianRadius(s) * degreesPerRadian, lola.z};
}

// Returns 0, 1 or 2 points, filling p1 first and then p2; the radii are geodesic distances in
// metres.
int OmbCrs::intersectCircles(const OmbPoint& c1, double r1, const OmbPoint& c2, double r2, OmbPoint& p1,
                             OmbPoint& p2) const {
    const OmbPoint centre1 = lola(c1, "Crs.IntersectCircles()"), centre2 = lola(c2, "Crs.IntersectCircles()");
    // First on the sphere of the equatorial radius: x . u1 = cos(r1 / R),
    // x . u2 = cos(r2 / R), |x| = 1.
    const auto unit = [](const OmbPoint& p) {
        const double lon = p.x * radiansPerDegree, lat = p.y * radiansPerDegree;
        return OmbPoint(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    };
    const double R = datum_->ellipsoid()->equatorialRadius();
    const OmbPoint u1 = unit(centre1), u2 = unit(centre2);
    const double cosD = std::clamp(u1.dot3(u2), -1.0, 1.0), sin2D = 1 - cosD * cosD;
    // Centres that are the same or opposite have no unique pair of crossings.
    if (sin2D < 1e-24) return 0;  // concentric or antipodal
    const double k1 = std::cos(r1 / R), k2 = std::cos(r2 / R);
    const double a = (k1 - k2 * cosD) / sin2D, b = (k2 - k1 * cosD) / sin2D;
    const double c2Squared = (1 - (a * a + b * b + 2 * a * b * cosD)) / sin2D;
    // A clearly negative square means the circles do not meet; small rounding below zero is
    // treated as touching.
    if (c2Squared < -1e-12) return 0;
    const double c = std::sqrt(std::max(c2Squared, 0.0));
    const OmbPoint normal = u1.cross(u2);
    int found = 0;
    for (const double sign : {1.0, -1.0}) {
        // A zero offset along the normal means the circles touch, so the second sign would repeat
        // the same point.
        if (found && c == 0) break;  // touching: one point
        const OmbPoint x = u1 * a + u2 * b + normal * (sign * c);
        OmbPoint p(std::atan2(x.y, x.x) * degreesPerRadian, std::atan2(x.z, std::hypot(x.x, x.y)) * degreesPerRadian);
        // Then Newton's method on the ellipsoid's geodesic distances, whose
        // gradients point along the arrival azimuths.
        for (int step = 0; step < 20; ++step) {
            const OmbGeodesicInverse g1 = geodesic(centre1, p), g2 = geodesic(centre2, p);
            const double f1 = g1.distance - r1, f2 = g2.distance - r2;
            if (std::fabs(f1) < 1e-7 && std::fabs(f2) < 1e-7) break;
            // Moving p east and north changes each distance by the sine and cosine of that
            // direction, giving a 2 by 2 system solved by Cramer's rule; parallel directions stop
            // the iteration.
            const double a1 = (g1.backAzimuth - 180) * radiansPerDegree, a2 = (g2.backAzimuth - 180) * radiansPerDegree;
            const double determinant = std::sin(a1) * std::cos(a2) - std::cos(a1) * std::sin(a2);
            if (std::fabs(determinant) < 1e-12) break;
            const double east = (-f1 * std::cos(a2) + f2 * std::cos(a1)) / determinant;
            const double north = (-f2 * std::sin(a1) + f1 * std::sin(a2)) / determinant;
            p = movedOnGround(p, east, north);
        }
        project(p);
        (found++ ? p2 : p1) = p;
    }
    return found;
}

// Follows the geodesic from a to b by the fraction t in [0, 1] and looks for roots of the distance
// to the centre minus the radius. For example, a segment that starts inside the circle and ends
// outside it gives one crossing.
int OmbCrs::intersectLineSegmentAndCircle(const OmbPoint& a, const OmbPoint& b, const OmbPoint& centre, double radius,
                                          OmbPoint& p1, OmbPoint& p2) const {
    const char* operation = "Crs.IntersectLineSegmentAndCircle()";
    const OmbPoint from = lola(a, operation), to = lola(b, operation), middle = lola(centre, operation);
    const OmbGeodesicInverse line = geodesic(from, to);
    const auto at = [&](double t) {
        return Omb_pointPlusDirectedDistance(*datum_->ellipsoid(), from, line.azimuth, t * line.distance);
    };
    const auto miss = [&](double t) { return geodesic(middle, at(t)).distance - radius; };
    // A geodesic meets a geodesic circle at most twice: find the sign
    // changes between samples, then bisect each.
    constexpr int samples = 64;
    int found = 0;
    double previous = miss(0);
    for (int i = 1; i <= samples && found < 2; ++i) {
        double lo = double(i - 1) / samples, hi = double(i) / samples;
        const double current = miss(hi);
        // An exact zero at a sample also counts as a crossing.
        if ((previous < 0) != (current < 0) || current == 0) {
            double fLo = previous;
            // Bisection keeps lo on the same side of the circle as fLo, so the root stays between
            // lo and hi.
            for (int k = 0; k < 60 && hi - lo > 1e-15; ++k) {
                const double mid = (lo + hi) / 2, fMid = miss(mid);
                if ((fLo < 0) == (fMid < 0))
                    lo = mid, fLo = fMid;
                else
                    hi = mid;
            }
            OmbPoint p = at((lo + hi) / 2);
            project(p);
            (found++ ? p2 : p1) = p;
        }
        previous = current;
    }
    return found;
}

// Turns metres into CRS units by dividing by the factors at a point the projection offers near the
// centre, falling back to the nominal factors there. For example, 100 m with factors of 2 extends
// the rectangle by 50 units in x and y.
OmbRect OmbCrs::expandRect(const OmbRect& rect, double meters) const {
    const OmbPoint centre =
        projection_->safePointForMetersXY({(rect.xmin + rect.xmax) / 2, (rect.ymin + rect.ymax) / 2}, cached_.get());
    double mx, my;
    if (!metersXY(centre, mx, my)) nominalMetersXY(mx, my);
    return rect.extendCopy(meters / mx, meters / my);
}

// Uses adjustRect on a rectangle of zero size at x and returns the adjusted left edge.
double OmbCrs::normalizeCyclicEasting(double x) const {
    OmbRect r(x, 0, x, 0);
    adjustRect(r);
    return r.xmin;
}

// Only the easting is normalised; y and z are untouched.
void OmbCrs::adjustPoint(OmbPoint& p) const { p.x = normalizeCyclicEasting(p.x); }

// --- comparison -------------------------------------------------------------------

bool OmbCrs::operator==(const OmbCrs& other) const {
    // Matching authority and code atoms are enough only when neither side's code is a label and
    // this side has both atoms; otherwise the datums and projections are compared.
    if (this == &other) return true;
    if (!codeIsLabelOnly_ && !other.codeIsLabelOnly_ && authorityAtom_ && codeAtom_ &&
        authorityAtom_ == other.authorityAtom_ && codeAtom_ == other.codeAtom_)
        return true;
    return *datum_ == *other.datum_ && *projection_ == *other.projection_;
}

// Equal systems are compatible; different datums never are. Otherwise the other projection must
// repeat along x, and its world width goes to the family-specific check: Mercator with Mercator,
// equidistant cylindrical with equidistant cylindrical, or else the angular family on both sides.
bool OmbCrs::compatibleWith(const OmbRef<OmbCrs>& other) const {
    if (!other) return false;
    if (*this == *other) return true;
    if (!(*datum_ == *other->datum_)) return false;
    double west, width;
    if (!other->projection_->cyclicWorldX(other->cached_.get(), west, width)) return false;
    if (const auto* m = dynamic_cast<const OmbMercator*>(projection_.get()))
        if (const auto* n = dynamic_cast<const OmbMercator*>(other->projection_.get()))
            return m->compatibleWith(*n, width);
    if (const auto* e = dynamic_cast<const OmbEquidistantCylindrical*>(projection_.get()))
        if (const auto* f = dynamic_cast<const OmbEquidistantCylindrical*>(other->projection_.get()))
            return e->compatibleWith(*f, width);
    // Long/lat counts as the angular family in degrees.
    const auto angular = [](const OmbRef<OmbProjection>& p) -> OmbRef<OmbEquidistantCylindricalAngularProjection> {
        if (dynamic_cast<const OmbLoLa*>(p.get()))
            return OmbRef<OmbEquidistantCylindricalAngularProjection>(new OmbEquidistantCylindricalAngularProjection);
        return omb_dynamic_cast<OmbEquidistantCylindricalAngularProjection>(p);
    };
    const auto a = angular(projection_), b = angular(other->projection_);
    return a && b && a->compatibleWith(*b, width);
}

// --- factories --------------------------------------------------------------------

bool OmbCrs::reasonableEpsgCode(int code) {
    // Plain inclusive ranges: 4326 passes, 900913 does not.
    return (code >= 2000 && code <= 5999) || (code >= 7000 && code <= 7999) || (code >= 20000 && code <= 32767);
}

// Plain inclusive ranges: 102100 passes, 4326 does not.
bool OmbCrs::reasonableEsriCode(int code) {
    return (code >= 37000 && code <= 37999) || (code >= 53000 && code <= 54999) || (code >= 65000 && code <= 65999) ||
           (code >= 102000 && code <= 104999);
}

// Longitudes may lie far outside plus or minus 180, as in 540, while latitudes get only 1e-7
// degrees of slack beyond the poles.
bool OmbCrs::insideValidRange(double value, bool isLongitude) {
    return isLongitude ? value > -999.5 && value < 999.5 : value > -90.0000001 && value < 90.0000001;
}

// Splits on every colon and keeps empty fields. "EPSG:4326" has two parts;
// "urn:ogc:def:crs:EPSG::4326" has seven, giving authority EPSG and code 4326.
// "urn:ogc:def:crs:OGC:1.3:CRS84" becomes authority CRS and code 84. One part, or three to five
// parts, throws.
OmbRef<OmbCrs> OmbCrs::fromUrn(const OmbString& urn, OmbDatumShiftChoice choice) {
    std::vector<std::string> parts;
    const std::string text(urn);
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    std::string authority, code;
    if (parts.size() == 2) {
        authority = parts[0], code = parts[1];
    } else if (parts.size() >= 6) {
        authority = parts[4], code = parts.back();
        if (OmbString(authority).toLower() == OmbString::literal("ogc") && code.size() >= 3 &&
            OmbString(code.substr(0, 3)).toLower() == OmbString::literal("crs"))
            authority = "CRS", code = code.substr(3);
    } else {
        OMB_THROW(Argument, "Crs.fromUrn (\"" + urn + "\" is neither AUTHORITY:CODE nor an OGC URN)");
    }
    return fromAuthorityAndCode(OmbString(authority), OmbString(code), choice);
}

OmbRef<OmbProjection> OmbCrs::recommendedProjection(const OmbPoint& lowerLeft, const OmbPoint& upperRight) {
    const double west = lowerLeft.x, east = upperRight.x, south = lowerLeft.y, north = upperRight.y;
    // A box whose east edge is west of its west edge crosses the antimeridian: west 170 and east
    // -170 give (170 - 170 + 360) / 2 = 180.
    double centreLongitude = (west + east + (east < west ? 360 : 0)) / 2;
    while (centreLongitude > 180) centreLongitude -= 360;
    while (centreLongitude < -180) centreLongitude += 360;
    const double centreLatitude = (south + north) / 2;
    // Near a pole the choice is polar stereographic, about the north pole when the centre latitude
    // is positive.
    if (centreLatitude >= 85 || north >= 90 || centreLatitude <= -85 || south <= -90) {
        OmbRef<OmbPolarStereographic> polar(new OmbPolarStereographic(centreLatitude > 0));
        polar->centralLongitude(centreLongitude);
        return OmbRef<OmbProjection>(polar);
    }
    // Within 5 degrees of the equator the choice is ellipsoidal Mercator.
    if (std::fabs(centreLatitude) < 5) {
        OmbRef<OmbMercator> mercator(new OmbMercator);
        mercator->shape(OmbEarthShape::Ellipsoid);
        mercator->centralLongitude(centreLongitude);
        return OmbRef<OmbProjection>(mercator);
    }
    // Otherwise the choice is a two-parallel Lambert conic with standard parallels a quarter of
    // the way in from each edge: south 40 and north 60 give a centre of 50 and parallels of 45 and
    // 55.
    return OmbRef<OmbProjection>(new OmbLambertConformalConic2SP(centreLongitude, centreLatitude,
                                                                 (3 * south + north) / 4, (3 * north + south) / 4));
}

OmbRef<OmbCrs> OmbCrs::fromArea(const OmbPoint& lowerLeft, const OmbPoint& upperRight,
                                const OmbRef<OmbGeodeticDatum>& datum) {
    return OmbRef<OmbCrs>(new OmbCrs(lowerLeft, upperRight, datum));
}

OmbRef<OmbCrs> OmbCrs::worldWindowClone(double longitude, int worlds) const {
    // A projection that does not repeat along x gives an empty reference.
    if (!projection_->cyclicX()) return {};
    // The clone wraps this projection, shares the datum, and carries no authority or code.
    OmbRef<OmbCrs> clone(
        new OmbCrs(OmbRef<OmbProjection>(new OmbWorldWindowProjection(projection_, longitude, worlds)), datum_));
    clone->name(name() + OmbString::literal("Recentered"));
    return clone;
}

// Moves the projection's origin to the given longitude, keeping its central latitude; the datum is
// shared and the name gets the same suffix as worldWindowClone.
OmbRef<OmbCrs> OmbCrs::recenteredClone(double longitude) const {
    const OmbPoint origin(longitude, projection_->centralLatitude());
    OmbRef<OmbCrs> clone(
        new OmbCrs(OmbRef<OmbProjection>(new OmbProjectionWithNewOrigin(projection_, origin)), datum_));
    clone->name(name() + OmbString::literal("Recentered"));
    return clone;
}

/*
 * A linear local projection around a movable centre: longitude and latitude offsets from the
 * centre become metres, at 111 120 m per degree north and that times the cosine of the centre
 * latitude east, and are then turned by the Up angle. A Frame holds the centre and these
 * precomputed factors. The mutex guards frame_ and up_ so that set can replace them while other
 * threads project. Every project and unproject call copies the frame once and works on that copy.
 */
#include "projectiondescriptions.h"
#include "projectionmath.h"

#include <oecore/crs/projections/dynamiclocal.h>

#include <cmath>

using namespace OmbProjectionMath;

OMB_DEFINE_ENGINE_CLASS(OmbDynamicLocalProjection, OmbProjection, "DynamicLocalProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbDynamicLocalProjection)

OMB_DESCRIBE_CLASS(OmbDynamicLocalProjection) {
    using D = OmbDynamicLocalProjection;
    d.property<double>(
        "CentralLatitude", [](const D& p) { return p.centre().y; },
        [](D& p, double v) { p.set(p.centre().x, v, p.up()); });
    d.property<double>(
        "CentralLongitude", [](const D& p) { return p.centre().x; },
        [](D& p, double v) { p.set(v, p.centre().y, p.up()); });
    d.property<double>(
        "Up", [](const D& p) { return p.up(); }, [](D& p, double v) { p.up(v); });
    d.object<OmbLengthUnit>(
        "LengthUnit", [](const D& p) { return p.configuredLengthUnit(); },
        [](D& p, const OmbRef<OmbLengthUnit>& v) { p.lengthUnit(v); });
}

namespace {

// A nautical mile per arc minute.
constexpr double metersPerDegree = 111120;

}  // namespace

// Going through set builds a complete frame, so a default object projects about (0, 0) with no
// rotation.
OmbDynamicLocalProjection::OmbDynamicLocalProjection() { set(0, 0, 0); }

OmbDynamicLocalProjection::OmbDynamicLocalProjection(const OmbDynamicLocalProjection& other) : OmbProjection(other) {
    // Locking the source copies up_ and frame_ as a matching pair; the new object keeps its own
    // mutex, since std::mutex cannot be copied.
    std::lock_guard<std::mutex> lock(other.mutex_);
    up_ = other.up_;
    frame_ = other.frame_;
}

void OmbDynamicLocalProjection::set(double longitude, double latitude, double up) {
    Frame f;
    f.longitude = longitude, f.latitude = latitude;
    f.ky = metersPerDegree;
    // The floor of 0.1 keeps kx at least 11 112 m per degree near the poles, where the cosine
    // reaches 0 and the inverse would divide by it. At latitude 60, kx = 111120 × 0.5 = 55 560.
    f.kx = f.ky * std::max(std::cos(latitude * radiansPerDegree), 0.1);
    f.cosUp = std::cos(up * radiansPerDegree), f.sinUp = std::sin(up * radiansPerDegree);
    // The frame is built outside the lock and swapped in under it, so readers never see a
    // half-built frame.
    std::lock_guard<std::mutex> lock(mutex_);
    up_ = up;
    frame_ = f;
}

double OmbDynamicLocalProjection::up() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return up_;
}

void OmbDynamicLocalProjection::up(double degrees) {
    const OmbPoint c = centre();
    set(c.x, c.y, degrees);
}

OmbPoint OmbDynamicLocalProjection::centre() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {frame_.longitude, frame_.latitude};
}

OmbDynamicLocalProjection::Frame OmbDynamicLocalProjection::frame() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frame_;
}

// The offsets are rotated by +up. With up = 90, a point one degree north of an equatorial centre
// (x0 = 0, y0 = 111 120 at one unit per metre) goes to x = −111 120, y = 0.
void OmbDynamicLocalProjection::forward(const Frame& f, double unitsPerMeter, OmbPoint& p) {
    const double x0 = wrapLongitude(p.x - f.longitude) * f.kx * unitsPerMeter;
    const double y0 = (p.y - f.latitude) * f.ky * unitsPerMeter;
    p.x = f.cosUp * x0 - f.sinUp * y0;
    p.y = f.cosUp * y0 + f.sinUp * x0;
}

void OmbDynamicLocalProjection::inverse(const Frame& f, double metersPerUnit, OmbPoint& p) {
    // Applies the transposed rotation, then undoes the unit and per-degree scales.
    const double x0 = (f.cosUp * p.x + f.sinUp * p.y) * metersPerUnit;
    const double y0 = (f.cosUp * p.y - f.sinUp * p.x) * metersPerUnit;
    p.x = wrapLongitude(f.longitude + x0 / f.kx);
    p.y = f.latitude + y0 / f.ky;
}

void OmbDynamicLocalProjection::project(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    // Copying the frame once gives every point in the array the same frame. Points that
    // projectable rejects are left as they are.
    const Frame f = frame();
    for (OmbPoint& p : points)
        if (projectable(p)) forward(f, cached->unitsPerMeter, p);
}

void OmbDynamicLocalProjection::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    checkLatitude(p);
    forward(frame(), cached->unitsPerMeter, p);
}

void OmbDynamicLocalProjection::unproject(OmbPointArray& points, const OmbProjCachedNumbers* cached) const {
    const Frame f = frame();
    for (OmbPoint& p : points) inverse(f, cached->metersPerUnit, p);
}

void OmbDynamicLocalProjection::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    inverse(frame(), cached->metersPerUnit, p);
}

void OmbDynamicLocalProjection::nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    // One projected unit is metersPerUnit in both axes, wherever the point lies.
    mx = my = cached->metersPerUnit;
}

bool OmbDynamicLocalProjection::equivalent(const OmbProjection& other) const {
    if (this == &other) return true;
    const auto* d = dynamic_cast<const OmbDynamicLocalProjection*>(&other);
    // A null dynamic_cast result means the other object is a different projection type.
    if (!d || !lengthUnit()->equivalent(*d->lengthUnit())) return false;
    const Frame a = frame(), b = d->frame();
    // kx, ky and the rotation terms follow from these values, so comparing the centre and up is
    // enough.
    return a.longitude == b.longitude && a.latitude == b.latitude && up() == d->up();
}

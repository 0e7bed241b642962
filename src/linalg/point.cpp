/*
 * Point operations: index access, normalizing to unit length, bearing, rotation about the origin
 * or a center, and the direction that halves the angle at a vertex.
 */
#include <oecore/core/exception.h>
#include <oecore/linalg/point.h>

namespace {

[[noreturn]] void outOfBounds() { OMB_THROW(IndexOutOfBounds); }

}  // namespace

double& OmbPoint::operator[](std::size_t i) {
    // Indices 0, 1 and 2 give x, y and z; any other index throws.
    switch (i) {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        default: outOfBounds();
    }
}

// The const form goes through the non-const one and returns the value.
double OmbPoint::operator[](std::size_t i) const { return const_cast<OmbPoint&>(*this)[i]; }

OmbPoint OmbPoint::norm2() const {
    const double length = length2();
    // A zero-length point normalizes to a default-constructed point rather than dividing by zero.
    return length > 0 ? OmbPoint(x / length, y / length) : OmbPoint();
}

OmbPoint OmbPoint::norm3() const {
    const double length = length3();
    return length > 0 ? OmbPoint(x / length, y / length, z / length) : OmbPoint();
}

double OmbPoint::bearing(const OmbPoint& p) const {
    // The arguments are swapped against the usual atan2 order, so the bearing counts from +y
    // toward +x: a point due east gives pi/2. Negative results are wrapped into [0, 2 pi).
    const double b = std::atan2(p.x - x, p.y - y);
    return b < 0 ? b + 2 * M_PI : b;
}

void OmbPoint::rotateZ(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    // The new x is held aside so that y is computed from the old x.
    const double rx = x * c - y * s;
    y = x * s + y * c;
    x = rx;
}

void OmbPoint::rotate(const OmbPoint& center, double angle) {
    OmbPoint offset(x - center.x, y - center.y);
    offset.rotateZ(angle);
    x = center.x + offset.x;
    y = center.y + offset.y;
}

// Returns a unit vector halving the angle at this point between the directions to its two
// neighbours.
OmbPoint OmbPoint::bisectrixP(const OmbPoint& previous, const OmbPoint& next) const {
    const OmbPoint back = (previous - *this).norm2(), on = (next - *this).norm2();
    const OmbPoint sum = back + on;
    // Back and on point opposite ways on a straight line: the sum vanishes.
    OmbPoint half = sum.length2() < 1e-12 ? on.getNormal2d() : sum.norm2();
    // Always on the left of the way on, so that offsets keep their side.
    if (on.x * half.y - on.y * half.x < 0) half = half * -1;
    return half;
}

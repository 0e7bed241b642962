// OmbPoint: three coordinates, the value type of every geometry and of
// coordinate transformation (long/lat in degrees with the height in metres,
// or projected x, y, z).
#pragma once

#include <cmath>
#include <cstddef>

struct OmbPoint {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr OmbPoint() = default;
    constexpr OmbPoint(double px, double py, double pz = 0) : x(px), y(py), z(pz) {}

    // x, y, z for 0, 1, 2; OmbXIndexOutOfBounds for any other index.
    double& operator[](std::size_t i);
    double operator[](std::size_t i) const;

    friend constexpr bool operator==(const OmbPoint& a, const OmbPoint& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    // Every coordinate strictly within eps of p's.
    bool approxEqual(const OmbPoint& p, double eps) const {
        return std::fabs(x - p.x) < eps && std::fabs(y - p.y) < eps && std::fabs(z - p.z) < eps;
    }
    // Componentwise: every coordinate strictly smaller.
    friend constexpr bool operator<(const OmbPoint& a, const OmbPoint& b) {
        return a.x < b.x && a.y < b.y && a.z < b.z;
    }

    friend constexpr OmbPoint operator+(const OmbPoint& a, const OmbPoint& b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr OmbPoint operator-(const OmbPoint& a, const OmbPoint& b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr OmbPoint operator*(const OmbPoint& a, const OmbPoint& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    friend constexpr OmbPoint operator*(const OmbPoint& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    OmbPoint& operator+=(const OmbPoint& p) { return *this = *this + p; }
    OmbPoint& operator-=(const OmbPoint& p) { return *this = *this - p; }
    OmbPoint& operator*=(double s) { return *this = *this * s; }

    // Scalar products on x and y, and on all three.
    double dot2(const OmbPoint& p) const { return x * p.x + y * p.y; }
    double dot3(const OmbPoint& p) const { return x * p.x + y * p.y + z * p.z; }
    OmbPoint cross(const OmbPoint& p) const { return {y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x}; }
    double length2() const { return std::hypot(x, y); }
    double length3() const { return std::sqrt(x * x + y * y + z * z); }
    // Unit vectors (z dropped in 2D); a zero vector stays zero.
    OmbPoint norm2() const;
    OmbPoint norm3() const;
    void normalize2() { *this = norm2(); }
    void normalize3() { *this = norm3(); }
    // The 2D distance.
    double distanceTo(const OmbPoint& p) const { return std::hypot(p.x - x, p.y - y); }

    // Angles are in radians. The direction of this vector counter-clockwise
    // from the x axis, and that from this point to p.
    double angle() const { return std::atan2(y, x); }
    double angleTo(const OmbPoint& p) const { return std::atan2(p.y - y, p.x - x); }
    // The compass direction from this point to p: clockwise from the y axis,
    // in [0, 2 pi).
    double bearing(const OmbPoint& p) const;
    // The slope from this point up to p against the horizontal distance.
    double pitch(const OmbPoint& p) const { return std::atan2(p.z - z, distanceTo(p)); }
    // The unit vector to the left of this one, in the plane.
    OmbPoint getNormal2d() const { return OmbPoint(-y, x).norm2(); }

    // Turns about the z axis through the origin, or through center (x and y
    // only; z stays).
    void rotateZ(double angle);
    void rotate(const OmbPoint& center, double angle);
    OmbPoint rotated(double angle) const {
        OmbPoint p = *this;
        p.rotateZ(angle);
        return p;
    }
    // The point distance away from this one in the direction angle.
    OmbPoint addAngle(double angle, double distance) const { return *this + fromPolar(distance, angle); }
    // Polar coordinates of the vector in the plane, and back.
    void polar(double& radius, double& angle) const { radius = length2(), angle = this->angle(); }
    static OmbPoint fromPolar(double radius, double angle) {
        return {radius * std::cos(angle), radius * std::sin(angle)};
    }
    static OmbPoint createFromPolarCoords(double radius, double angle) { return fromPolar(radius, angle); }
    // At this point as the vertex between the neighbours previous and next:
    // the direction (angle) and the unit vector (point) that halve the angle
    // between the way back and the way on, on the left of the way on (the
    // left normal where the three lie on a straight line).
    double bisectrixA(const OmbPoint& previous, const OmbPoint& next) const {
        return bisectrixP(previous, next).angle();
    }
    OmbPoint bisectrixP(const OmbPoint& previous, const OmbPoint& next) const;

    // The point in the plane (z = 0); z set to 0; all three set.
    OmbPoint xy() const { return {x, y}; }
    void xy0() { z = 0; }
    void xyz(double px, double py, double pz) { x = px, y = py, z = pz; }
    // Writes x, y, z to three doubles.
    void copyTo(double* out) const { out[0] = x, out[1] = y, out[2] = z; }
};

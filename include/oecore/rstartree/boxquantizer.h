// OmbBoxQuantizer: boxes stored in 16 bits per coordinate relative to an
// index's bounds (b0, b1 per axis), as the spatial index keeps them:
//   minimum  q = trunc(65535 (v - b0) / (b1 - b0))
//   maximum  q = floor(65534 (v - b0) / (b1 - b0)) + 1
// after clipping to the bounds; back, b0 + (b1 - b0) q / 65535 and
// b0 + (b1 - b0) q / 65534. (Index files hold these numbers.)
//
// In exact arithmetic the back-converted box contains its source, but in
// floating point a back-converted edge can fall a rounding step inside it,
// so queries never compare back-converted coordinates: a query window is
// quantised with the formulas swapped (its minimums on the maximum scale,
// its maximums on the minimum scale) and compared with the stored numbers.
// Both formulas only ever grow with v, so an entry whose source meets the
// window always passes; a few that only share a cell pass too.
#pragma once

#include <oecore/rstartree/rstartree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

class OmbBoxQuantizer {
public:
    using Box = OmbBox<std::uint16_t>;

    OmbBoxQuantizer(double bx0, double by0, double bx1, double by1) : b0_{bx0, by0}, b1_{bx1, by1} {}

    Box entry(double x0, double y0, double x1, double y1) const {
        return {low(x0, 0), low(y0, 1), high(x1, 0), high(y1, 1)};
    }
    Box window(double x0, double y0, double x1, double y1) const {
        return {high(x0, 0), high(y0, 1), low(x1, 0), low(y1, 1)};
    }
    void back(const Box& q, double& x0, double& y0, double& x1, double& y1) const {
        x0 = b0_[0] + (b1_[0] - b0_[0]) * q.x0 / 65535.0;
        y0 = b0_[1] + (b1_[1] - b0_[1]) * q.y0 / 65535.0;
        x1 = b0_[0] + (b1_[0] - b0_[0]) * q.x1 / 65534.0;
        y1 = b0_[1] + (b1_[1] - b0_[1]) * q.y1 / 65534.0;
    }

private:
    // scale (v - b0) / (b1 - b0), in the stored formulas' order, with v
    // clipped to the bounds (NaN as the low bound); a bound without extent
    // puts everything at 0. The differences are taken of halves, which is
    // exact, so that bounds wider than the largest double (a damaged index
    // file's) neither overflow nor reach a cast as infinity.
    double scaled(double scale, double v, int axis) const {
        const double extent = b1_[axis] * 0.5 - b0_[axis] * 0.5;
        if (!(extent > 0) || !(v > b0_[axis])) return 0;
        const double t = (std::min(v, b1_[axis]) * 0.5 - b0_[axis] * 0.5) / extent;
        return std::isfinite(t) ? scale * std::min(t, 1.0) : 0;
    }
    std::uint16_t low(double v, int axis) const { return static_cast<std::uint16_t>(scaled(65535, v, axis)); }
    std::uint16_t high(double v, int axis) const {
        return static_cast<std::uint16_t>(std::floor(scaled(65534, v, axis)) + 1);
    }

    double b0_[2];
    double b1_[2];
};

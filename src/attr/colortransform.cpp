/*
 * Applies a per-channel colour transform: each channel is scaled by its factor, shifted by its
 * offset, rounded, and clamped to 0..255.
 */
#include <oecore/attr/colortransform.h>

#include <algorithm>
#include <cmath>

namespace {

// For example, 200 with factor 1.5 gives 300, clamped to 255; 10 with offset -20 gives -10,
// clamped to 0.
std::uint8_t channel(int value, double factor, double offset) {
    return std::uint8_t(std::clamp(std::lround(value * factor + offset), 0L, 255L));
}

}  // namespace

bool OmbColorTransform::isIdentity() const noexcept { return *this == OmbColorTransform(); }

OmbColor OmbColorTransform::apply(const OmbColor& c) const noexcept {
    return {channel(c.r, redFactor, redOffset), channel(c.g, greenFactor, greenOffset),
            channel(c.b, blueFactor, blueOffset), channel(c.a, alphaFactor, alphaOffset)};
}

int OmbColorTransform::applyToAlpha(int alpha) const noexcept { return channel(alpha, alphaFactor, alphaOffset); }

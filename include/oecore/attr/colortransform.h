// OmbColorTransform: what a drawable does to every colour it draws (night
// palettes, dimming): each channel is scaled by a factor and shifted by an
// offset, then rounded to the nearest integer and kept within 0..255.
#pragma once

#include <oecore/attr/color.h>

struct OmbColorTransform {
    double redFactor = 1, greenFactor = 1, blueFactor = 1, alphaFactor = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    bool isIdentity() const noexcept;
    OmbColor apply(const OmbColor& color) const noexcept;
    int applyToAlpha(int alpha) const noexcept;

    friend bool operator==(const OmbColorTransform&, const OmbColorTransform&) = default;
};

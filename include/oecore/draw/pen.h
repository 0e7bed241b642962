// How drawables stroke lines (OmbPen) and fill areas (OmbBrush). Colours are
// straight RGBA; widths and dash lengths in pixels.
#pragma once

#include <oecore/attr/color.h>
#include <oecore/attr/visenums.h>
#include <oecore/draw/image.h>

#include <memory>
#include <vector>

struct OmbPen {
    OmbColor color{0, 0, 0, 255};
    double width = 1;
    OmbLineCap cap = OmbLineCap::Round;
    OmbLineJoin join = OmbLineJoin::Round;
    // Past this ratio of miter length to width a miter join is bevelled.
    double miterLimit = 4;
    // Alternating dash and gap lengths; none for a solid line.
    std::vector<double> dashes;
    double dashOffset = 0;
    bool antiAlias = true;
};

// Which parts of a self-overlapping or nested polygon are inside.
enum class OmbFillRule : int { EvenOdd = 0, NonZero = 1 };

enum class OmbHatch : int {
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Cross = 3,
    ForwardDiagonal = 4,
    BackwardDiagonal = 5,
    DiagonalCross = 6
};

struct OmbBrush {
    OmbColor color{0, 0, 0, 255};
    OmbFillRule fillRule = OmbFillRule::EvenOdd;
    // Repeated from the surface's origin in place of the colour.
    std::shared_ptr<const OmbImage> pattern;
    // Lines of the colour over a transparent ground, 8 pixels apart.
    OmbHatch hatch = OmbHatch::None;
    bool antiAlias = true;
};

enum class OmbRasterFilter : int { Nearest = 0, Bilinear = 1 };
OMB_DESCRIBE_ENUM(OmbRasterFilter, "RasterFilter", {{"Nearest", 0}, {"Bilinear", 1}})

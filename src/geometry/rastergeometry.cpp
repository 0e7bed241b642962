/*
 * Holds a raster image (width, height and a shared pixel byte vector) placed on a map rectangle.
 * Every change of position goes through place(), which keeps the placement and its four corner
 * points in step; the constructors, move and transform all rely on it. The corners serve as the
 * geometry's single point part, bounds can be clipped to a valid area, and sizeOf counts the pixel
 * bytes.
 */
#include <oecore/core/exception.h>
#include <oecore/geometry/geometryvisitor.h>
#include <oecore/geometry/rastergeometry.h>
#include <oecore/linalg/transform2.h>

#include <string>

OMB_DEFINE_ENGINE_CLASS(OmbRasterGeometry, OmbGeometry, "RasterGeometry", 0)

OmbRasterGeometry::OmbRasterGeometry(const OmbRect& placement, int width, int height,
                                     std::shared_ptr<const std::vector<std::uint8_t>> pixels)
    : OmbGeometry(Raster), width_(width), height_(height), pixels_(std::move(pixels)) {
    // A zero or negative side throws, with the size in the message, for example "0 x 5".
    if (width <= 0 || height <= 0)
        OMB_THROW(RasterGeometryZeroSize, OmbString(std::to_string(width) + " x " + std::to_string(height)));
    place(placement);
}

OmbRasterGeometry::OmbRasterGeometry(const OmbRasterGeometry& other)
    : OmbGeometry(other), width_(other.width_), height_(other.height_), pixels_(other.pixels_) {
    // The copy shares the pixel vector with the original and rebuilds its corners from the copied
    // placement.
    place(other.placement_);
}

void OmbRasterGeometry::place(const OmbRect& placement) {
    placement_ = placement;
    // The corners run south-west, south-east, north-east, north-west, so the part starts at the
    // lower left and goes counter-clockwise.
    corners_ = OmbPointArray{placement.sw(), placement.se(), placement.ne(), placement.nw()};
}

void OmbRasterGeometry::applyVisitor(OmbGeometryVisitor& visitor) const { visitor.visit(*this); }

OmbRect OmbRasterGeometry::bounds(bool clip, const OmbRect& validArea) const {
    return clip ? placement_.clipByCopy(validArea) : placement_;
}

void OmbRasterGeometry::move(const OmbPoint& by) {
    verifyNotReadOnly();
    OmbRect moved = placement_;
    moved.offset(by.x, by.y);
    place(moved);
}

OmbPointArrayFacade OmbRasterGeometry::createPointArrayFacade() const {
    OmbPointArrayFacade facade;
    facade.addPart(corners_);
    return facade;
}

// The pixel bytes are counted in full even when copies share the same vector.
std::size_t OmbRasterGeometry::sizeOf() const { return sizeof(*this) + (pixels_ ? pixels_->size() : 0); }

void OmbRasterGeometry::transform(const OmbTransform2& t) {
    verifyNotReadOnly();
    // Only the placement rectangle is transformed, and the corners are rebuilt from it, so they
    // always form an upright rectangle.
    place(t.apply(placement_));
}

// OmbRasterGeometry: a raster of width x height pixels placed on a world
// rectangle, as a container for the raster operators and visualizers,
// which own its pixel format. Its points are the placement's corners.
#pragma once

#include <oecore/geometry/geometry.h>

#include <cstdint>
#include <memory>

class OmbRasterGeometry : public OmbGeometry {
    OMB_DECLARE_ENGINE_CLASS()

public:
    // OmbXRasterGeometryZeroSize for a raster without pixels.
    OmbRasterGeometry(const OmbRect& placement, int width, int height,
                      std::shared_ptr<const std::vector<std::uint8_t>> pixels = {});
    OmbRasterGeometry(const OmbRasterGeometry& other);
    OmbRasterGeometry* clone() const override { return new OmbRasterGeometry(*this); }

    const OmbRect& placement() const noexcept { return placement_; }
    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    // Shared between copies; the raster Parts decide what the bytes mean.
    const std::shared_ptr<const std::vector<std::uint8_t>>& pixels() const noexcept { return pixels_; }

    using OmbGeometry::bounds;
    void applyVisitor(OmbGeometryVisitor& visitor) const override;
    OmbRect bounds(bool clip, const OmbRect& validArea) const override;
    OmbPoint groundSamplePoint() const override { return placement_.center(); }
    bool isValid() const override { return !placement_.isEmpty(); }
    void move(const OmbPoint& by) override;
    OmbPointArrayFacade createPointArrayFacade() const override;
    std::size_t sizeOf() const override;
    std::size_t memoryPressure() const override { return sizeOf(); }
    // The bounds of the transformed placement.
    void transform(const OmbTransform2& t) override;

private:
    void place(const OmbRect& placement);

    OmbRect placement_;
    int width_;
    int height_;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
    OmbPointArray corners_;
};

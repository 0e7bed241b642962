// The raster operators.
//
// OmbResampleOp ("ResampleOperator") brings raster features to the
// request's resolution: a raster whose cells are at least twice as fine as
// the request's pixels is reduced by the whole factor that keeps its cells
// no coarser than a pixel, each new cell the mean of the cells it covers,
// byte by byte. Coarser rasters and other features pass unchanged.
//
// OmbRasterMergeOp ("RasterMergeOperator") merges the rasters of its
// inputs into one: other features pass first, as they come; once the
// inputs are read, one RGBA raster follows, covering the rasters' union
// within the request's area at the finest of their cell sizes (but no finer
// than the request's pixels, and at most 4096 cells a side), each input
// painted over the ones before it, nearest cell first. Pixels of one byte
// are grey, of three RGB, of four RGBA (alpha 0 leaves what lies under).
// Rasters in a system other than the request's are left out.
//
// Pixels are rows from the top, cells of 1, 3 or 4 bytes.
#pragma once

#include <oecore/geometry/rastergeometry.h>
#include <oecore/ops/operatorinputs.h>

class OmbResampleOp : public OmbUnaryOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbResampleOp() = default;
    explicit OmbResampleOp(const OmbRef<OmbOperator>& input) : OmbUnaryOp(input) {}
    OmbResampleOp* clone() const override { return new OmbResampleOp(*this); }

    // The raster reduced by a whole factor in each direction (1 keeps it).
    static OmbRef<OmbRasterGeometry> reduce(const OmbRasterGeometry& raster, int factorX, int factorY);

protected:
    OmbResampleOp(const OmbResampleOp& other) = default;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;
};

class OmbRasterMergeOp : public OmbFunnelOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbRasterMergeOp() = default;
    OmbRasterMergeOp* clone() const override { return new OmbRasterMergeOp(*this); }

    static constexpr int maximumSide = 4096;

protected:
    OmbRasterMergeOp(const OmbRasterMergeOp& other) : OmbFunnelOp(other) {}

    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;

private:
    // The merged raster of the collected ones; null when there are none.
    OmbRef<OmbFeature> merged() const;

    std::vector<OmbRef<OmbFeature>> rasters_;
    bool mergedDelivered_ = false;
};

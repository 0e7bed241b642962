// OmbConnectRasterQueryResult: the result of a data set that joins its
// raster tiles (ConnectRasters): the features of the inner result that are
// no rasters come first, as they come; then one raster made of all its
// rasters, on the grid of the first, over their union cut to the query
// rectangle (whole cells). Cells no tile covers are zero (transparent in
// RGBA). Tiles must share the cell size and the cell format: others raise
// OmbXFailedToConnectRasters; a joined raster past 16384 cells a side, or
// 256 MiB, raises OmbXRasterTooLarge.
#pragma once

#include <oecore/data/queryresult.h>

class OmbDataSet;

class OmbConnectRasterQueryResult : public OmbQueryResult {
public:
    // rect: where the raster may reach; the whole plane when invalid.
    OmbConnectRasterQueryResult(OmbRef<OmbQueryResult> inner, const OmbRect& rect, OmbRef<OmbDataSet> dataSet);
    OmbRef<OmbFeature> getNext() override;

private:
    OmbRef<OmbFeature> joined();

    OmbRef<OmbQueryResult> inner_;
    OmbRect rect_;
    OmbRef<OmbDataSet> dataSet_;
    std::vector<OmbRef<OmbFeature>> tiles_;
    bool done_ = false;
};

// Pictures written through GDAL: PNG and JPEG, and GeoTIFF placed on a
// world rectangle in a Crs.
#pragma once

#include <oecore/crs/crs.h>
#include <oecore/draw/drawable.h>

#include <ostream>

// By the file's extension (.png, .jpg/.jpeg, .tif/.tiff); through a
// temporary file renamed over fileName. OmbXGenericException naming the file
// and the reason on failure.
void Omb_saveImage(const OmbImage& image, const OmbString& fileName, const OmbRect& rect, const OmbRef<OmbCrs>& crs);
void Omb_writeImage(const OmbImage& image, std::ostream& out, OmbImageFormat format, const OmbRect& rect,
                    const OmbRef<OmbCrs>& crs);

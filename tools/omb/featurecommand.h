// omb features: a public operator prepared for a request, and the
// features it yields.
#pragma once

#include "options.h"

#include <oecore/oecore.h>

#include <string>

// A feature's geometry as well-known text, every coordinate in its
// shortest exact form (rasters as the polygon of their placement).
std::string wellKnownText(const OmbGeometry& geometry);

// omb features FILE.px NAME [--area ...] [--crs CRS] [--scale S] ...
int printFeatures(const Options& options);

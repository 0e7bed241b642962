// omb draw: the features of a file through one visualizer, as a picture.
#pragma once

#include "options.h"

// omb draw FILE.px VISUALIZER --features FILE.geojson -o OUT.png [--size WxH]
int drawFeatures(const Options& options);

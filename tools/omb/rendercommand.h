// omb render: a map's view drawn into a picture, the main job of the library.
#pragma once

#include "options.h"

// omb render FILE.px [-o OUT.png|OUT.jpg|OUT.tif] [--view NAME] [--size WxH]
//   [--area XMIN,YMIN,XMAX,YMAX] [--center X,Y --scale S] [--crs CRS] [--stats]
int renderMap(const Options& options);

// While one lives, GDAL's own reports stay quiet: its failures become our
// exceptions, with its last message (CPLGetLastErrorMsg) as the reason.
// Private to the library, like GDAL.
#pragma once

#include <cpl_error.h>

class OmbQuietGdal {
public:
    OmbQuietGdal() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~OmbQuietGdal() { CPLPopErrorHandler(); }
    OmbQuietGdal(const OmbQuietGdal&) = delete;
    OmbQuietGdal& operator=(const OmbQuietGdal&) = delete;
};

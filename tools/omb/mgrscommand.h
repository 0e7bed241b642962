// omb's MGRS command.
#pragma once

#include "options.h"

#include <oecore/oecore.h>

#include <optional>

// What omb mgrs formats and parses references with.
struct GridOptions {
    OmbRef<OmbGeodeticDatum> datum;
    OmbMgrsLetteringScheme scheme = OmbMgrsLetteringScheme::MgrsNew;
    bool spaces = false;
    int digits = 10;
    std::optional<int> zone;  // the standard zone of each point without
};

// Lines of long/lat points from input as references or, with parse, lines
// of references as the long/lat centres of their cells and their digits;
// a result or a failure for each. The exit status.
int streamGridReferences(const GridOptions& grid, bool parse, const StreamOptions& options, InputLines& input,
                         ResultLines& results);

// omb mgrs [LON LAT], omb mgrs --parse [REFERENCE...]; lines on standard
// input without points or references.
int gridReference(const Options& options);

// omb's command-line options.
#pragma once

#include "resultlines.h"

#include <oecore/config/configuration.h>

#include <string>
#include <utility>
#include <vector>

struct Options {
    std::string command;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> params;
    std::string logFile;
    std::string logLevel;
    std::string from;
    std::string to;
    bool lenient = false;
    // The streaming commands
    std::string format;     // -f
    std::string precision;  // --precision
    bool columns = false;
    bool latitudeFirst = false;  // -r
    // omb features
    std::string area;
    std::string crs;
    std::string scale;
    std::string limit;
    std::string extendedArea;
    std::string pixelSize;
    std::string selection;
    bool wkt = false;
    // omb draw and render
    std::string features;
    std::string size;
    std::string view;
    std::string center;
    bool stats = false;
    // omb index (and draw's -o)
    std::string pattern;
    std::string name;
    std::string qualifier;
    std::string out;
    // omb mgrs
    std::string digits;
    std::string datum;
    std::string scheme;
    std::string zone;
    bool parseReferences = false;
    bool spaces = false;
};

// The configuration the first file names, with the --param values; a map
// package (.mpx) opens through the DataSets module, without parameters.
OmbRef<OmbConfiguration> loadConfiguration(const Options& options);

// The streaming options from -f or --precision, --columns and -r; x and y
// with defaultDecimals and z with four unless a format is given. False,
// having said why, for a format that does not parse.
bool streamOptions(const Options& options, int defaultDecimals, StreamOptions& stream);

// omb's command-line options, and its coordinate-system commands.
#pragma once

#include <oecore/linalg/point.h>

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
    // omb mgrs
    std::string digits;
    std::string datum;
    std::string scheme;
    std::string zone;
    std::string reference;
    bool spaces = false;
};

// One line for a point: x and y with the given number of decimals, z with
// four; a value of 1e15 or more in size in its shortest exact form. Never
// cut, however large a value.
std::string pointLine(const OmbPoint& p, int decimals);

// omb transform --from CRS --to CRS [X Y [Z]]
int transformPoints(const Options& options);
// omb crs CRS
int describeCrs(const Options& options);
// omb mgrs LON LAT [...], omb mgrs --parse REFERENCE
int gridReference(const Options& options);

// omb's command-line options, and its coordinate-system commands.
#pragma once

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

// omb transform --from CRS --to CRS [X Y [Z]]
int transformPoints(const Options& options);
// omb crs CRS
int describeCrs(const Options& options);
// omb mgrs LON LAT [...], omb mgrs --parse REFERENCE
int gridReference(const Options& options);

/*
 * Turns parsed Options into what the commands need: a configuration loaded from the first file,
 * and the number formats and line options of the streaming commands.
 */
#include "options.h"

#include <cmath>
#include <filesystem>
#include <iostream>

OmbRef<OmbConfiguration> loadConfiguration(const Options& options) {
    // files.at(0) throws when no file was given.
    const OmbString fileName(options.files.at(0));
    // A .mpx package is opened from its file alone, so --param values apply only to other
    // configurations.
    if (std::filesystem::path(options.files[0]).extension() == ".mpx")
        return OmbRef<OmbConfiguration>(new OmbConfiguration(fileName, OmbDataSetInitialization::Immediate));
    OmbRef<OmbConfigurationParameters> params(new OmbConfigurationParameters);
    for (const auto& [key, value] : options.params) params->add(OmbString(key), OmbString(value));
    return OmbRef<OmbConfiguration>(new OmbConfiguration(fileName, params, OmbDataSetInitialization::Immediate));
}

bool streamOptions(const Options& options, int defaultDecimals, StreamOptions& stream) {
    stream.xy = NumberFormat::decimals(defaultDecimals);
    stream.z = NumberFormat::decimals(4);
    stream.latitudeFirst = options.latitudeFirst;
    stream.columns = options.columns;
    // -f and --precision are refused together rather than letting one override the other.
    if (!options.format.empty() && !options.precision.empty()) {
        std::cerr << "omb: -f and --precision both say how to write numbers; give one\n";
        return false;
    }
    if (!options.format.empty()) {
        if (!NumberFormat::parse(options.format, stream.xy)) {
            std::cerr << "omb: -f takes %[width][.precision]f, e or g, not '" << options.format << "'\n";
            return false;
        }
        // A -f format applies to z as well as to x and y.
        stream.z = stream.xy;
    }
    if (!options.precision.empty()) {
        std::string_view text = options.precision;
        double decimals = 0;
        if (!readNumber(text, decimals) || !text.empty() || decimals != std::trunc(decimals) || decimals < 0 ||
            decimals > 99) {
            std::cerr << "omb: --precision takes a whole number from 0 to 99, not '" << options.precision << "'\n";
            return false;
        }
        // --precision likewise sets all three to fixed decimals, so "3" writes 1.5 as 1.500.
        stream.xy = stream.z = NumberFormat::decimals(int(decimals));
    }
    return true;
}

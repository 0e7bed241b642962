// Map packages (.mpx): a zip holding a .px file and its data. The .px is
// read from the package, and the file data sets it makes take the
// package's folder inside GDAL's /vsizip/ as their base directory, so that
// GDAL/OGR read their files from the package without unpacking it.
#include <oecore/config/configuration.h>
#include <oecore/core/exception.h>
#include <oecore/data/multifiledataset.h>

#include <unzip.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

constexpr std::uint64_t maximumConfigurationBytes = std::uint64_t(64) << 20;

struct Package {
    unzFile zip = nullptr;
    ~Package() {
        if (zip) unzClose(zip);
    }
};

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    OMB_THROW(IOException, OmbString("Cannot open the map package \"" + path + "\": " + why));
}

// The text of the package's .px file nearest its root.
std::string configurationOf(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) refuse(path, "there is no such file");
    Package package;
    package.zip = unzOpen64(path.c_str());
    if (!package.zip) refuse(path, "it is not a zip file");
    std::string chosen;
    std::size_t depth = std::string::npos;
    for (int at = unzGoToFirstFile(package.zip); at == UNZ_OK; at = unzGoToNextFile(package.zip)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(package.zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        const std::string entry(name);
        const std::size_t levels = std::count(entry.begin(), entry.end(), '/');
        if (entry.size() > 3 && entry.compare(entry.size() - 3, 3, ".px") == 0 && levels < depth)
            chosen = entry, depth = levels;
    }
    if (chosen.empty()) refuse(path, "it holds no .px file");
    unz_file_info64 info;
    if (unzLocateFile(package.zip, chosen.c_str(), 1) != UNZ_OK ||
        unzGetCurrentFileInfo64(package.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        refuse(path, "its entry " + chosen + " cannot be read");
    if (info.uncompressed_size > maximumConfigurationBytes) refuse(path, chosen + " is larger than 64 MiB");
    std::string text(std::size_t(info.uncompressed_size), '\0');
    if (unzOpenCurrentFile(package.zip) != UNZ_OK) refuse(path, "its entry " + chosen + " cannot be read");
    const int read = text.empty() ? 0 : unzReadCurrentFile(package.zip, text.data(), unsigned(text.size()));
    unzCloseCurrentFile(package.zip);
    if (read != int(text.size())) refuse(path, "its entry " + chosen + " is damaged");
    return text;
}

}  // namespace

extern "C" OmbConfiguration* LoadConfigurationFromMapPackage(const char* fileName) {
    const std::string path = std::filesystem::absolute(fileName).lexically_normal().string();
    const std::string text = configurationOf(path);
    // Braces let GDAL take a package whose name does not end in .zip.
    const OmbFileDataSet::BaseDirectory inPackage(OmbString("/vsizip/{" + path + "}"));
    const OmbRef<OmbConfiguration> loaded =
        OmbConfiguration::fromString(OmbString(text), OmbDataSetInitialization::Delayed);
    return loaded->clone();
}

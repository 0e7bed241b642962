/*
 * Builds or verifies the file index of a folder by loading a one-element configuration that
 * declares a data set over the folder's matching files, drawing progress on standard error while
 * it loads. buildIndex resolves the folder, name, qualifier and index location and writes them
 * into an XML document with escaped attribute values. It loads the document with immediate
 * initialization, then prints the index file name, the file count, whether the index was up to
 * date, and the bounds.
 */
#include "indexcommand.h"

#include <oecore/oecore.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;

// Escapes the characters that would break a quoted XML attribute value built below.
std::string xmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A bar on standard error for the indexing reports.
void showProgress(OmbEngineObject*, const OmbGlobalStatusEventArgs& status) {
    if (!status.isPercentCompleteValid()) return;
    constexpr int width = 30;
    // For example, 50 percent fills 15 of the 30 cells.
    const int filled = status.percentComplete * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(width - filled), ' ').c_str(), status.percentComplete);
    // The carriage return redraws the bar in place; the last report ends the line.
    if (status.isLast) std::fputc('\n', stderr);
}

}  // namespace

int buildIndex(const Options& options) {
    if (options.files.size() != 1) {
        std::cerr << "omb: index takes one FOLDER; see 'omb --help'\n";
        return 2;
    }
    const std::string pattern = options.pattern.empty() ? "*.tif" : options.pattern;
    // Shapefiles are vector files; anything else is read as rasters.
    const std::string kind = fs::path(pattern).extension() == ".shp" ? "ShapefileDataSet" : "GdalDataSet";
    std::error_code error;
    // Made absolute and normalized so that the folder's name and the file pattern path are taken
    // from its full form.
    const fs::path folder = fs::absolute(options.files[0], error).lexically_normal();
    if (!fs::is_directory(folder, error)) {
        std::cerr << "omb: " << options.files[0] << " is not a folder\n";
        return 1;
    }
    const std::string name = options.name.empty() ? folder.filename().string() : options.name;
    const std::string qualifier = options.qualifier.empty() ? "index" : options.qualifier;
    // By default the index is written into the folder itself.
    const std::string out = options.out.empty() ? folder.string() : fs::absolute(options.out, error).string();
    const std::string document = "<Configuration Namespace='Index'><" + kind + " Name='" + xmlText(name) +
                                 "' Public='true' FileName='" + xmlText((folder / pattern).string()) +
                                 "' FileIndexPath='" + xmlText(out) + "' IndexFileNameQualifier='" +
                                 xmlText(qualifier) + "' VerifyIndexFiles='true'/></Configuration>";
    // The handler is set only around loadString, so progress is shown only while the data set
    // initializes.
    OmbRuntime::statusChangedEvent.slots[0] = showProgress;
    const OmbRef<OmbConfiguration> configuration =
        OmbXmlParser::loadString(OmbString(document), {}, OmbDataSetInitialization::Immediate, {});
    OmbRuntime::statusChangedEvent.slots[0] = nullptr;
    // The data set is looked up under the document's Index namespace.
    const auto set = omb_dynamic_cast<OmbMultiFileDataSet>(configuration->getPublicObject(OmbString("Index." + name)));
    if (!set) return 1;
    const OmbRect b = set->bounds();
    std::cout.precision(15);
    std::cout << set->indexFileName() << ": " << set->numberOfFiles() << " files"
              << (set->indexLoadedFromFile() ? " (index up to date)" : "") << ", bounds " << b.xmin << " " << b.ymin
              << " " << b.xmax << " " << b.ymax << "\n";
    return 0;
}

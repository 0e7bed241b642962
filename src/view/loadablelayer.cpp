/*
 * Fills layer sets with layers read from separate layer files. OmbLoadLayerSet names a file, a
 * folder of ".px" files, or both; it loads on construction with names and again after being read
 * from a map, resolving relative names against the map's folder. Each file is loaded through the
 * runtime, and its public layers not already owned are added. Failures go to a report callback
 * instead of being thrown. A thread-local set of files being read stops a file from loading itself
 * again through nested sets.
 */
#include <oecore/config/configuration.h>
#include <oecore/config/xmlparser.h>
#include <oecore/core/exception.h>
#include <oecore/core/log.h>
#include <oecore/core/runtime.h>
#include <oecore/view/loadablelayer.h>

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <set>

OMB_DEFINE_ENGINE_CLASS(OmbLoadableLayer, OmbLayerSet, "LoadableLayer", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLoadableLayer)
OMB_DESCRIBE_CLASS(OmbLoadableLayer) {}

OMB_DEFINE_ENGINE_CLASS(OmbLoadLayerSet, OmbLayerSet, "LoadLayerSet", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbLoadLayerSet)

OMB_DESCRIBE_CLASS(OmbLoadLayerSet) {
    using S = OmbLoadLayerSet;
    d.property<OmbString>(
        "FileName", [](const S& s) { return s.fileName; }, [](S& s, const OmbString& v) { s.fileName = v; },
        OmbString());
    d.property<OmbString>(
        "Path", [](const S& s) { return s.path; }, [](S& s, const OmbString& v) { s.path = v; }, OmbString());
    d.property<bool>(
        "SearchSubdirectories", [](const S& s) { return s.searchSubdirectories; },
        [](S& s, bool v) { s.searchSubdirectories = v; }, false);
    d.afterReadFrom([](S& s, OmbXmlParserContext& context, TiXmlElement* element) {
        const std::string map(context.currentFile().view());
        // The base is the folder of the map being parsed; it is empty when there is no current
        // file, and names then stay as given.
        const std::string base = map.empty() ? std::string() : std::filesystem::path(map).parent_path().string();
        OmbSourcePosition position;
        position.file = context.currentFile();
        position.name = s.name();
        // The element's row and column make each error point at the element in the map.
        OmbXmlParser::getSourceInfo(element, position.row, position.column);
        s.load(
            base,
            [&position](const OmbString& message) { OmbLog::error(OmbXmlParser::describePosition(position, message)); },
            context.params());
    });
}

namespace fs = std::filesystem;

OmbLoadLayerSet::OmbLoadLayerSet(const OmbString& fileName, const OmbString& path, bool searchSubdirectories)
    : fileName(fileName), path(path), searchSubdirectories(searchSubdirectories) {
    // With no base, relative names are resolved by the filesystem against the working directory.
    // Errors are prefixed with the set's name.
    load(std::string(), [this](const OmbString& message) { OmbLog::error(name() + OmbString(": ") + message); });
}

namespace {

fs::path resolved(const OmbString& name, const std::string& base) {
    const fs::path p(std::string(name.view()));
    // An absolute name, or an empty base, is used unchanged.
    return p.is_absolute() || base.empty() ? p : fs::path(base) / p;
}

}  // namespace

std::vector<std::string> OmbLoadLayerSet::layerFiles(const std::string& base) const {
    std::vector<std::string> files;
    // The named file comes first, then the folder's files.
    if (!fileName.empty()) files.push_back(resolved(fileName, base).string());
    if (path.empty()) return files;
    std::vector<std::string> found;
    std::error_code error;
    const fs::path folder = resolved(path, base);
    const auto take = [&found](const fs::directory_entry& entry) {
        if (entry.is_regular_file() && entry.path().extension() == ".px") found.push_back(entry.path().string());
    };
    if (searchSubdirectories) {
        // An iteration error ends the loop quietly: a missing folder yields no files, and load
        // reports it separately.
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            take(*it);
    } else {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) take(*it);
    }
    // Sorting makes load order, and so layer order, independent of directory order.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return files;
}

void OmbLoadLayerSet::load(const std::string& base, const std::function<void(const OmbString& message)>& report,
                           const OmbRef<OmbConfigurationParameters>& params) {
    if (!path.empty() && !fs::is_directory(resolved(path, base)))
        report(OmbString("Layer folder '") + OmbString(resolved(path, base).string()) + OmbString("' not found"));
    // Layer files being read on this thread: a file that (through its own
    // load layer sets) names itself again is refused, not read forever.
    static thread_local std::set<std::string> reading;
    for (const std::string& file : layerFiles(base)) {
        std::error_code error;
        // The canonical form makes different spellings of one file match.
        const std::string key = fs::weakly_canonical(file, error).string();
        if (!reading.insert(key).second) {
            report(OmbString("Layer file '") + OmbString(file) + OmbString("' not loaded: it is being read already"));
            continue;
        }
        // The guard removes the key when the iteration ends, even when a non-OmbException
        // propagates.
        struct Done {
            const std::string& key;
            ~Done() { reading.erase(key); }
        } done{key};
        try {
            // Read as a map reads it, within the loading of the map itself.
            const OmbRef<OmbConfiguration> loaded =
                OmbRuntime::loadFile(OmbString(file), params, OmbDataSetInitialization::Delayed, {});
            const OmbRef<OmbEngineObjectVec> objects = loaded->publicObjects();
            for (const OmbRef<OmbEngineObject>& object : *objects)
                // Layers public inside a public set stay with their set.
                if (auto* layer = dynamic_cast<OmbLayer*>(object.get()); layer && !layer->isOwned())
                    layers()->add(OmbRef<OmbLayer>(layer));
        } catch (const OmbException& e) {
            // The error is reported and the next file is still loaded.
            report(OmbString("Layer file '") + OmbString(file) + OmbString("' not loaded: ") + e.asString());
        }
    }
}

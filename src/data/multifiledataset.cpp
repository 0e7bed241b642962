/*
 * Indexes the files that match a name pattern under a base directory, keeping each file's bounds
 * in a spatial index keyed by file number. Initialization runs under a lock on the index file. It
 * loads an existing index, can verify it against file times, settings and file count, and deletes
 * it when stale; otherwise it opens every file to build a new index and saves it. CRS and cell
 * sizes then come from file 0. Queries look up the numbers of the files meeting an area and read
 * them one file at a time through getFile, which caches open files by number and evicts the oldest
 * when the file-handle cache reports excess. The setters throw once the data set is initialized.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/exception.h>
#include <oecore/core/globalcache.h>
#include <oecore/core/globalstatus.h>
#include <oecore/core/log.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/data/connectrasterresult.h>
#include <oecore/data/filehandlecache.h>
#include <oecore/data/indexfilelock.h>
#include <oecore/data/multifiledataset.h>

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <tbb/parallel_for.h>

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>

OMB_DEFINE_ENGINE_CLASS(OmbFileDataSet, OmbDataSet, "FileDataSet", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbFileDataSet)
OMB_DEFINE_ENGINE_CLASS(OmbMultiFileDataSet, OmbFileDataSet, "MultiFileDataSet", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbMultiFileDataSet)

OMB_DESCRIBE_CLASS(OmbFileDataSet) {
    d.property<OmbString>(
        "FileName", [](const OmbFileDataSet& f) { return f.fileName(); },
        [](OmbFileDataSet& f, const OmbString& v) { f.fileName(v); });
}

OMB_DESCRIBE_CLASS(OmbMultiFileDataSet) {
    using M = OmbMultiFileDataSet;
    d.property<OmbString>(
        "FileIndexPath", [](const M& m) { return m.fileIndexPath(); },
        [](M& m, const OmbString& v) { m.fileIndexPath(v); });
    d.property<OmbString>(
        "IndexFileNameQualifier", [](const M& m) { return m.indexFileNameQualifier(); },
        [](M& m, const OmbString& v) { m.indexFileNameQualifier(v); });
    // Subdirectories are searched by default; raster connection and index verification are off by
    // default.
    d.property<bool>(
        "SearchSubdirectories", [](const M& m) { return m.searchSubdirectories(); },
        [](M& m, bool v) { m.searchSubdirectories(v); }, true);
    d.property<bool>(
        "ConnectRasters", [](const M& m) { return m.connectsRasters(); }, [](M& m, bool v) { m.connectRasters(v); },
        false);
    d.property<bool>(
        "VerifyIndexFiles", [](const M& m) { return m.verifyIndexFiles(); },
        [](M& m, bool v) { m.verifyIndexFiles(v); }, false);
}

namespace {

namespace fs = std::filesystem;

// Limit on each side of the built index's bounds; see buildIndex.
constexpr double halfLargest = 8.988465674311579e+307;

std::string text(const OmbString& s) { return std::string(s.view()); }

// Paths inside GDAL's virtual file systems (a map package's /vsizip/).
bool isVirtualPath(const std::string& path) { return path.rfind("/vsi", 0) == 0; }

// Nanoseconds since the epoch of a file's last change; 0 when it is missing.
std::int64_t modificationTime(const OmbString& path) {
    // Virtual paths are timed through GDAL to whole seconds, local files to the nanosecond.
    // Example: an st_mtime of 10 s gives 10000000000.
    if (isVirtualPath(text(path))) {
        VSIStatBufL info;
        return VSIStatL(text(path).c_str(), &info) == 0 ? std::int64_t(info.st_mtime) * 1000000000 : 0;
    }
    struct stat info;
    return ::stat(text(path).c_str(), &info) == 0
               ? std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec
               : 0;
}

// The files of a virtual folder whose names match leaf.
void listVirtualFolder(const std::string& folder, const std::string& leaf, bool subdirectories,
                       std::vector<OmbString>& out) {
    // The recursive listing yields names relative to the folder, subfolders included. Only the
    // leaf name is matched against the pattern, only regular files are kept, and the list is freed
    // with CSLDestroy.
    char** names = subdirectories ? VSIReadDirRecursive(folder.c_str()) : VSIReadDir(folder.c_str());
    for (char** name = names; name && *name; ++name) {
        const std::string path = folder + "/" + *name;
        VSIStatBufL info;
        if (fnmatch(leaf.c_str(), fs::path(*name).filename().c_str(), 0) == 0 && VSIStatL(path.c_str(), &info) == 0 &&
            VSI_ISREG(info.st_mode))
            out.emplace_back(path);
    }
    CSLDestroy(names);
}

}  // namespace

// --- OmbFileDataSet -----------------------------------------------------------------

namespace {

// Points to the folder of the innermost BaseDirectory alive on this thread. File data sets
// constructed meanwhile on this thread take that folder as their base directory.
thread_local const OmbString* baseDirectoryOverride = nullptr;

}  // namespace

// Scopes nest like a stack: each one restores the previous pointer when destroyed, so scopes must
// end in reverse order.
OmbFileDataSet::BaseDirectory::BaseDirectory(const OmbString& folder)
    : previous_(baseDirectoryOverride), folder_(folder) {
    baseDirectoryOverride = &folder_;
}

OmbFileDataSet::BaseDirectory::~BaseDirectory() { baseDirectoryOverride = previous_; }

OmbFileDataSet::OmbFileDataSet(const OmbRef<OmbCrs>& crs) : OmbDataSet(crs) {
    std::error_code error;
    // Without a scope, the base is the working directory at construction; if that cannot be read,
    // the error leaves the path empty.
    baseDirectory_ = baseDirectoryOverride ? *baseDirectoryOverride : OmbString(fs::current_path(error).string());
}

void OmbFileDataSet::checkNotInitialized(const char* property) const {
    if (initialized()) OMB_THROW(PropertyFrozen, property);
}

void OmbFileDataSet::fileName(const OmbString& name) {
    checkNotInitialized("FileDataSet.FileName");
    fileName_ = name;
}

// Answers false for every name here, so buildIndex lists the folder instead of taking fileName as
// the one file.
bool OmbFileDataSet::isVirtualFile(const OmbString&) const { return false; }

// --- OmbDataSetFile ----------------------------------------------------------------

OmbDataSetFile::OmbDataSetFile(OmbMultiFileDataSet& dataSet, std::uint32_t number, const OmbString& name)
    : dataSet_(dataSet), number_(number), name_(name) {
    // Each file object counts as one open handle in the global handle cache for its whole life;
    // trimOpenFiles reads the excess from there.
    OmbFileHandleCache::instance().opened();
}

OmbDataSetFile::~OmbDataSetFile() { OmbFileHandleCache::instance().closed(); }

// --- the query result ---------------------------------------------------------------

namespace {

// The features of the files meeting an area, a file at a time.
class OmbMultiFileQueryResult : public OmbQueryResult {
public:
    // The ids are copied, so the result does not depend on the caller's vector outliving it.
    OmbMultiFileQueryResult(OmbRef<OmbMultiFileDataSet> dataSet, std::vector<std::uint32_t> files,
                            const OmbLayerInfo* layerInfo, const OmbRect& rect, OmbRef<OmbQuery> query,
                            const std::vector<OmbId>* ids)
        : dataSet_(std::move(dataSet)),
          files_(std::move(files)),
          layerInfo_(layerInfo),
          rect_(rect),
          query_(std::move(query)),
          ids_(ids ? *ids : std::vector<OmbId>()) {}

    // Drains the current file's result, then moves on to the next file number. A file that getFile
    // cannot give leaves current_ empty, and the loop goes on to the next number. The call returns
    // empty after the last file.
    OmbRef<OmbFeature> getNext() override {
        for (;;) {
            if (current_)
                if (OmbRef<OmbFeature> feature = current_->getNext()) return feature;
            if (next_ >= files_.size()) return {};
            const OmbRef<OmbDataSetFile> file = dataSet_->getFile(files_[next_++]);
            current_ = file ? file->query(layerInfo_, rect_, query_, ids_.empty() ? nullptr : &ids_)
                            : OmbRef<OmbQueryResult>();
            // Opening files grows the cache; let the collector look.
            OmbGlobalCache::instance().collectAsync();
        }
    }

private:
    OmbRef<OmbMultiFileDataSet> dataSet_;
    std::vector<std::uint32_t> files_;
    std::size_t next_ = 0;
    const OmbLayerInfo* layerInfo_;
    OmbRect rect_;
    OmbRef<OmbQuery> query_;
    std::vector<OmbId> ids_;
    OmbRef<OmbQueryResult> current_;
};

}  // namespace

// --- OmbMultiFileDataSet ------------------------------------------------------------

OmbMultiFileDataSet::OmbMultiFileDataSet(const OmbRef<OmbCrs>& crs) : OmbFileDataSet(crs) {}

// Only the configuration is copied. The copy has no index and no open files and gets a fresh cache
// node, so it must initialize on its own.
OmbMultiFileDataSet::OmbMultiFileDataSet(const OmbMultiFileDataSet& other)
    : OmbFileDataSet(other),
      OmbAbstractCacheNode(),
      fileIndexPath_(other.fileIndexPath_),
      qualifier_(other.qualifier_),
      searchSubdirectories_(other.searchSubdirectories_),
      verifyIndexFiles_(other.verifyIndexFiles_) {}

OmbMultiFileDataSet::~OmbMultiFileDataSet() { releaseAllFiles(); }

void OmbMultiFileDataSet::fileIndexPath(const OmbString& path) {
    checkNotInitialized("MultiFileDataSet.FileIndexPath");
    std::error_code error;
    // A relative path is made absolute against the working directory at the time of the call. An
    // empty path stays empty and means no index file.
    fileIndexPath_ = path.empty() ? path : OmbString(fs::absolute(text(path), error).lexically_normal().string());
}

void OmbMultiFileDataSet::indexFileNameQualifier(const OmbString& qualifier) {
    checkNotInitialized("MultiFileDataSet.IndexFileNameQualifier");
    qualifier_ = qualifier;
}

void OmbMultiFileDataSet::searchSubdirectories(bool search) {
    checkNotInitialized("MultiFileDataSet.SearchSubdirectories");
    searchSubdirectories_ = search;
}

void OmbMultiFileDataSet::verifyIndexFiles(bool verify) {
    checkNotInitialized("MultiFileDataSet.VerifyIndexFiles");
    verifyIndexFiles_ = verify;
}

// Example: path "/idx", name "roads" and qualifier "a" give "/idx/roads_a.rsi"; qualifier "a.ind"
// gives "/idx/roads_a.ind", with no extension added.
OmbString OmbMultiFileDataSet::indexFileName() const {
    if (fileIndexPath_.empty()) return {};
    std::string folder = text(fileIndexPath_);
    if (folder.back() != '/') folder += '/';
    std::string file = text(name()) + "_" + text(qualifier_);
    const std::string extension = fs::path(file).extension().string();
    if (extension != ".ind" && extension != ".IND") file += ".rsi";
    return OmbString(folder + file);
}

void OmbMultiFileDataSet::report(const OmbString& message, int percent, bool last) {
    // The first message of a run takes a new status id; the last one frees it, so the next run
    // starts afresh.
    if (statusId_ == 0) statusId_ = OmbGlobalStatusHandler::instance().getUniqueID();
    OmbGlobalStatusHandler::instance().sendGlobalStatus(this, statusId_, message, percent, last);
    if (last) statusId_ = 0;
}

void OmbMultiFileDataSet::getFileNames(const OmbString& basePath, const OmbString& fileName, bool subdirectories,
                                       std::vector<OmbString>& out) {
    const fs::path pattern(text(fileName));
    const fs::path folder = (fs::path(text(basePath)) / pattern).parent_path();
    const std::string leaf = pattern.filename().string();
    std::error_code error;
    const auto consider = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file(error) && fnmatch(leaf.c_str(), entry.path().filename().c_str(), 0) == 0)
            out.emplace_back(entry.path().string());
    };
    const std::size_t first = out.size();
    if (isVirtualPath(folder.string())) {
        listVirtualFolder(folder.string(), leaf, subdirectories, out);
    } else if (subdirectories) {
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error))
            consider(*it);
    } else {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) consider(*it);
    }
    std::sort(out.begin() + std::ptrdiff_t(first), out.end());
}

bool OmbMultiFileDataSet::skipFile(const OmbString&) { return false; }

bool OmbMultiFileDataSet::verifyIndexFileEntry(const OmbString& name, std::uint32_t, std::int64_t indexTime) {
    // A missing file fails. An index time of 0 accepts any existing file; otherwise the file must
    // be no newer than the index.
    const std::int64_t fileTime = modificationTime(name);
    if (fileTime == 0) return false;
    return indexTime == 0 || fileTime <= indexTime;
}

void OmbMultiFileDataSet::loadBounds(std::uint32_t number, const OmbString& name, OmbRect& out) {
    // The file is opened just to read its bounds and is dropped on return, not put in the cache.
    const OmbRef<OmbDataSetFile> file = createFile(number, name);
    out = file->bounds();
}

// Gives no CRS, so initializeCrs leaves the data set's CRS unchanged.
OmbRef<OmbCrs> OmbMultiFileDataSet::loadCrs(std::uint32_t, const OmbString&) { return {}; }

void OmbMultiFileDataSet::initializeCellSizes() {
    if (const OmbRef<OmbDataSetFile> first = getFile(0)) {
        cellWidth_ = first->cellWidth();
        cellHeight_ = first->cellHeight();
    }
}

// Entry number becomes the first sub-file and the rest are appended at the end. An empty list
// erases the entry, shifting later numbers down. Out-of-range numbers are ignored. The flag tells
// indexFiles to index that slot again.
void OmbMultiFileDataSet::replaceFileWithSubFiles(std::uint32_t number, const std::vector<OmbString>& names) {
    if (number >= files_.size()) return;
    if (names.empty()) {
        files_.erase(files_.begin() + number);
    } else {
        files_[number] = names[0];
        files_.insert(files_.end(), names.begin() + 1, names.end());
    }
    replacedWithSubFiles_ = true;
}

std::vector<OmbRect> OmbMultiFileDataSet::indexFiles() {
    // Each slot starts as the zero rectangle until its file's bounds are loaded.
    std::vector<OmbRect> rects(files_.size(), OmbRect(0, 0, 0, 0));
    if (useMultipleThreadsForIndexing()) {
        // The parallel pass keeps only the first exception message and throws it after all files
        // are tried.
        std::string failure;
        std::mutex failureLock;
        tbb::parallel_for(std::size_t(0), files_.size(), [&](std::size_t i) {
            try {
                loadBounds(std::uint32_t(i), files_[i], rects[i]);
            } catch (const OmbException& e) {
                const std::lock_guard<std::mutex> guard(failureLock);
                if (failure.empty()) failure = text(e.asString());
            }
        });
        if (!failure.empty()) OMB_THROW(IndexingError, name(), OmbString(failure));
        return rects;
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        OmbStringBuilder status;
        status << "Indexing " << files_[i] << " (DataSet: " << name() << ")";
        OmbLog::info(status.str());
        report(files_[i], int(100 * (i + 1) / files_.size()), false);
        // The flag is cleared before each load so that only a replacement made during this file's
        // load is seen.
        replacedWithSubFiles_ = false;
        loadBounds(std::uint32_t(i), files_[i], rects[i]);
        // A file split into sub-files is indexed again as its first part;
        // one removed leaves its place to the next, if any.
        while (replacedWithSubFiles_ && i < files_.size()) {
            rects.resize(files_.size(), OmbRect(0, 0, 0, 0));
            replacedWithSubFiles_ = false;
            loadBounds(std::uint32_t(i), files_[i], rects[i]);
        }
        // After an erase this shrinks rects to the new file count.
        rects.resize(files_.size(), OmbRect(0, 0, 0, 0));
    }
    return rects;
}

void OmbMultiFileDataSet::buildIndex(const OmbString& indexPath) {
    files_.clear();
    std::vector<OmbString> names;
    // With an empty base directory and a file the data set reports as virtual, that name is the
    // only file.
    if (baseDirectory().empty() && isVirtualFile(fileName()))
        names.push_back(fileName());
    else
        getFileNames(baseDirectory(), fileName(), searchSubdirectories_, names);
    for (OmbString& file : names) {
        std::string path = text(file);
        // Backslashes become slashes before skipFile sees the name.
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!skipFile(OmbString(path))) files_.emplace_back(path);
    }
    report(OmbString("Initializing dataset: ") + name(), 0, false);
    std::vector<OmbRect> rects = indexFiles();
    // File 0 always has data.
    const auto first = std::find_if(rects.begin(), rects.end(), [](const OmbRect& r) { return !r.isInvalid(); });
    if (first != rects.end() && first != rects.begin()) {
        const std::size_t at = std::size_t(first - rects.begin());
        std::swap(rects[0], rects[at]);
        std::swap(files_[0], files_[at]);
    }
    if (!rects.empty() && rects[0].isInvalid()) OMB_THROW(MultiFileDataSetError, name());
    // The union of the valid rectangles, files of no area included.
    OmbRect bounds = OmbRect::invalid();
    for (const OmbRect& r : rects)
        if (!r.isInvalid()) bounds.bounds(r);
    // No valid union gives the zero rectangle, as does a union lying wholly beyond ±halfLargest on
    // an axis. Otherwise each side is clamped. Example: xmin of minus infinity with xmax 5 becomes
    // xmin -halfLargest.
    if (bounds.isInvalid()) {
        bounds = OmbRect(0, 0, 0, 0);
    } else if (bounds.xmin <= halfLargest && bounds.xmax >= -halfLargest && bounds.ymin <= halfLargest &&
               bounds.ymax >= -halfLargest) {
        bounds.xmin = std::max(bounds.xmin, -halfLargest), bounds.ymin = std::max(bounds.ymin, -halfLargest);
        bounds.xmax = std::min(bounds.xmax, halfLargest), bounds.ymax = std::min(bounds.ymax, halfLargest);
    } else {
        bounds = OmbRect(0, 0, 0, 0);
    }
    indexBounds_ = bounds;
    built_ = std::make_unique<OmbSpatialIndex<std::uint32_t>>(bounds);
    // Only valid rectangles enter the index; the values are positions in files_.
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (!rects[i].isInvalid()) built_->insert(rects[i], std::uint32_t(i));
    report(OmbString("Initializing dataset: ") + name(), 100, true);
    // The files' systems agree before the index is trusted to a file.
    initializeCrs(true);
    // With no index file configured, the index lives only in memory.
    if (indexPath.empty()) return;
    OmbIndexFileHeader header;
    header.bounds = bounds;
    header.name = name();
    header.qualifier = qualifier_;
    header.baseDirectory = baseDirectory();
    header.fileName = fileName();
    header.searchSubdirectories = searchSubdirectories_;
    const fs::path base(text(baseDirectory()));
    // Files are stored relative to the base directory; loadIndex resolves them against the base
    // current at load time.
    for (const OmbString& file : files_)
        header.files.emplace_back(fs::path(text(file)).lexically_relative(base).string());
    OmbIndexFile::save(
        indexPath, header, [this](std::ostream& out) { writeCrsInfo(out); }, *built_);
}

// The fields are read in the order the header stores them: name, qualifier, base directory, file
// name, subdirectory flag, then CRS information. A differing name or base is only logged. A
// differing file name or flag makes the index stale when verifying, and throws otherwise.
bool OmbMultiFileDataSet::readSpecific(OmbIndexFileReader& reader, const OmbString& indexPath) {
    OmbIndexFileStream& in = reader.stream();
    const OmbString storedName = in.string(), storedQualifier = in.string();
    if (storedName != name() || storedQualifier != qualifier_) {
        OmbStringBuilder message;
        message << "The dataset index for dataset " << name() << "." << qualifier_ << " was generated from data set "
                << storedName << "." << storedQualifier;
        OmbLog::info(message.str());
    }
    const OmbString storedBase = in.string();
    if (storedBase != baseDirectory()) {
        OmbStringBuilder message;
        message << "The dataset index for data set " << name() << " was generated using path " << storedBase
                << ". Current database path is " << baseDirectory();
        OmbLog::info(message.str());
    }
    const OmbString storedFileName = in.string();
    if (storedFileName != fileName()) {
        if (verifyIndexFiles_) {
            OmbStringBuilder message;
            message << "The fileName property \"" << fileName() << "\" on data set " << name()
                    << " does not match the one given in the data set index, \"" << storedFileName
                    << "\". Configuration have changed.";
            OmbLog::info(message.str());
            return false;
        }
        OMB_THROW(GenericException, "The fileName property \"" + fileName() + "\" on dataset " + name() +
                                        " does not match the one given in the dataset index \"" + storedFileName +
                                        "\". Configuration have changed. Please remove the index file \"" + indexPath +
                                        "\" and reload your configuration");
    }
    if ((in.u32() != 0) != searchSubdirectories_) {
        if (verifyIndexFiles_) {
            OmbLog::info(OmbString("The searchSubdirectories property on dataset ") + name() +
                         " does not match the one given in the dataset index.");
            return false;
        }
        OMB_THROW(GenericException, "The searchSubdirectories property on dataset " + name() +
                                        " does not match the one given in the dataset index. Please remove the index "
                                        "file \"" +
                                        indexPath + "\" and reload your configuration.");
    }
    return readCrsInfo(in);
}

// Returns false if the file cannot be opened, the settings disagree or any listed file fails
// verification. The data set's state is replaced only on success. indexFileTime_ is set by
// doInitialize only when verifying.
bool OmbMultiFileDataSet::loadIndex(const OmbString& indexPath) {
    OmbRef<OmbIndexFileReader> reader(new OmbIndexFileReader);
    if (!reader->open(indexPath)) return false;
    if (!readSpecific(*reader, indexPath)) return false;
    const fs::path base(text(baseDirectory()));
    std::vector<OmbString> files;
    for (const OmbString& relative : reader->readFilesAndTree())
        files.emplace_back((base / text(relative)).lexically_normal().string());
    if (verifyIndexFiles_)
        for (std::uint32_t i = 0; i < files.size(); ++i)
            if (!verifyIndexFileEntry(files[i], i, indexFileTime_)) return false;
    files_ = std::move(files);
    indexBounds_ = reader->bounds();
    loaded_ = reader;
    OmbLog::info(OmbString("Dataset index file ") + indexPath + " loaded.");
    return true;
}

void OmbMultiFileDataSet::initializeCrs(bool checkAll) {
    if (files_.empty()) return;
    const OmbRef<OmbCrs> first = loadCrs(0, files_[0]);
    if (!first) return;
    // Files with empty names or no CRS are skipped; any other CRS differing from file 0's throws.
    if (checkAll)
        for (std::uint32_t i = 1; i < files_.size(); ++i) {
            if (files_[i].empty()) continue;
            const OmbRef<OmbCrs> other = loadCrs(i, files_[i]);
            if (other && !(*other == *first))
                OMB_THROW(GenericException, "Inconsistent meta data information in dataset " + name() +
                                                ". The dataset supports only files having the same reference system.");
        }
    crs(first);
}

void OmbMultiFileDataSet::doInitialize() {
    // An index path needs both a name and a qualifier to form the index file name.
    if (!fileIndexPath_.empty() && (name().empty() || qualifier_.empty())) OMB_THROW(IndexFileNameError);
    const OmbString indexPath = indexFileName();
    // The lock is held for the whole initialization, so two loaders of one index file do not read
    // and write it at the same time. An empty path takes no lock.
    const OmbIndexFileLock lock(indexPath);
    built_.reset();
    loaded_ = OmbRef<OmbIndexFileReader>();
    loadedFromFile_ = false;
    const bool exists = !indexPath.empty() && fs::exists(text(indexPath));
    if (exists) {
        if (verifyIndexFiles_) {
            report(OmbString("Verifying index for dataset: ") + name(), 0, false);
            indexFileTime_ = modificationTime(indexPath);
        }
        try {
            indexOutOfDate_ = !loadIndex(indexPath);
        } catch (const OmbXLoadIndexFile&) {
            if (!verifyIndexFiles_) throw;
            indexOutOfDate_ = true;
        }
        // When the loaded index lists no files, or new files are to be checked for, the kept files
        // on disk are counted, and a different count marks the index stale.
        if (verifyIndexFiles_ && !indexOutOfDate_ && (checkForNewFiles() || files_.empty())) {
            std::vector<OmbString> onDisk;
            getFileNames(baseDirectory(), fileName(), searchSubdirectories_, onDisk);
            const auto kept =
                std::count_if(onDisk.begin(), onDisk.end(), [this](const OmbString& f) { return !skipFile(f); });
            if (std::size_t(kept) != files_.size()) indexOutOfDate_ = true;
        }
        if (verifyIndexFiles_) report(OmbString("Verifying index for dataset: ") + name(), 100, true);
        if (indexOutOfDate_) {
            OmbStringBuilder message;
            message << "Index file " << indexPath << " for data set " << name()
                    << " is out of date; deleting it and creating a new one.";
            OmbLog::info(message.str());
            std::error_code error;
            fs::remove(text(indexPath), error);
            // If the stale file cannot be removed, initialization throws rather than build over
            // it.
            if (fs::exists(text(indexPath)))
                OMB_THROW(LoadIndexFile, indexPath, "Unable to overwrite old, out-of-date file");
            loaded_ = OmbRef<OmbIndexFileReader>();
        }
    }
    if (exists && !indexOutOfDate_) {
        loadedFromFile_ = true;
        initializeCrs(verifyIndexFiles_);
    } else {
        buildIndex(indexPath);
    }
    indexOutOfDate_ = false;
    // Cell sizes come from file 0, which buildIndex made the first file with data.
    if (!files_.empty()) initializeCellSizes();
}

OmbRect OmbMultiFileDataSet::doBounds() { return indexBounds_; }

// The index built in this run is used first, else the loaded one; with neither, no file numbers
// come back. Returning true keeps each search going.
std::vector<std::uint32_t> OmbMultiFileDataSet::filesMeeting(const OmbRect& rect) {
    std::vector<std::uint32_t> numbers;
    const auto keep = [&numbers](std::uint32_t n) {
        numbers.push_back(n);
        return true;
    };
    if (built_)
        built_->windowQuery(rect, keep);
    else if (loaded_)
        loaded_->query(rect, keep);
    return numbers;
}

OmbRef<OmbQueryResult> OmbMultiFileDataSet::doQuery(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                                    const OmbRef<OmbQuery>& query, const std::vector<OmbId>* ids) {
    // The files this query opens or finds are stamped with its generation:
    // the view update's, or a new one for a query of its own.
    gcGeneration(cacheGenerationFor(layerInfo));
    OmbRef<OmbQueryResult> result(new OmbMultiFileQueryResult(OmbRef<OmbMultiFileDataSet>(this), filesMeeting(rect),
                                                              layerInfo, rect, query, ids));
    // With raster connection on, the per-file result is wrapped so that the connecting result sits
    // over it.
    if (!connectsRasters()) return result;
    return OmbRef<OmbQueryResult>(new OmbConnectRasterQueryResult(result, rect, OmbRef<OmbDataSet>(this)));
}

OmbRef<OmbDataSetFile> OmbMultiFileDataSet::getFile(std::uint32_t number) {
    // Out-of-range numbers and names emptied by a replacement give an empty reference, checked
    // before the lock is taken.
    if (number >= files_.size() || files_[number].empty()) return {};
    const std::lock_guard<std::mutex> guard(filesLock_);
    if (const OmbRef<OmbRefCnt> cached = gcGet(number)) return omb_static_cast<OmbDataSetFile>(cached);
    OmbRef<OmbDataSetFile> file = createFile(number, files_[number]);
    // A new file is stamped with the current generation, the one doQuery set for this query.
    file->gcGeneration(gcGeneration());
    gcAdd(number, file.get());
    if (OmbFileHandleCache::instance().excess() > 0) trimOpenFiles();
    return file;
}

void OmbMultiFileDataSet::trimOpenFiles() {
    OmbFileHandleCache& handles = OmbFileHandleCache::instance();
    // Evicts as many old files as the handle cache is over its limit; if the cache is still over,
    // the overflow is reported.
    evictOldest(handles.excess());
    if (handles.excess() > 0) handles.reportOverflow();
}

void OmbMultiFileDataSet::releaseAllFiles() { removeAllChildren(); }

// Data sets backed by files.
//
// OmbFileDataSet has the "FileName" property: a file name or a pattern
// (shell wildcards) relative to its base directory, the current directory
// when it was made (a .px file's folder while the file loads).
//
// OmbMultiFileDataSet is the base of data sets kept in a folder of data
// files (tiles, vector files). It lists the files, learns each file's
// bounds once, keeps them in a spatial index saved as a dataset index file
// (OmbIndexFile, "<FileIndexPath>/<Name>_<IndexFileNameQualifier>.rsi") so
// that later runs need not open every file, checks the index against the
// files when VerifyIndexFiles is set (rebuilding a stale one), and answers
// an area by visiting only the files whose bounds meet it. Subclasses give
// the per-file object (OmbDataSetFile) with its bounds, Crs and queries.
//
// The file objects live in the global object cache as children of their
// data set's cache node, stamped with the generation of the query that
// used them (the view update's, or a fresh one), so that collections let go
// of those unused longest; they also count against the process's
// OmbFileHandleCache, past whose limit the data set lets go of its idle ones
// at once, those used longest ago first.
//
// Thread safety: initialisation on one thread; then queries from any
// thread (the file objects are kept under the data set's mutex).
#pragma once

#include <oecore/core/cache.h>
#include <oecore/data/dataset.h>
#include <oecore/data/indexfile.h>
#include <oecore/data/spatialindex.h>

#include <memory>
#include <mutex>

class OmbFileDataSet : public OmbDataSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    const OmbString& fileName() const noexcept { return fileName_; }
    // OmbXPropertyFrozen once initialised.
    void fileName(const OmbString& name);
    // Absolute.
    const OmbString& baseDirectory() const noexcept { return baseDirectory_; }
    // Whether name names a file of its own kind rather than a pattern of
    // files (a database, a URL); false by default.
    virtual bool isVirtualFile(const OmbString& name) const;

    // While one lives, file data sets made on its thread take its folder as
    // their base directory instead of the current one (a map package's
    // folder inside GDAL's /vsizip/, say).
    class BaseDirectory {
    public:
        explicit BaseDirectory(const OmbString& folder);
        ~BaseDirectory();
        BaseDirectory(const BaseDirectory&) = delete;
        BaseDirectory& operator=(const BaseDirectory&) = delete;

    private:
        const OmbString* previous_;
        OmbString folder_;
    };

protected:
    explicit OmbFileDataSet(const OmbRef<OmbCrs>& crs);
    OmbFileDataSet(const OmbFileDataSet& other) = default;
    void checkNotInitialized(const char* property) const;

private:
    OmbString fileName_;
    OmbString baseDirectory_;
};

class OmbMultiFileDataSet;

// One data file of a multi-file data set; one open file for
// OmbFileHandleCache while it lives.
class OmbDataSetFile : public OmbRefCnt, public OmbAbstractCacheNode {
public:
    OmbDataSetFile(OmbMultiFileDataSet& dataSet, std::uint32_t number, const OmbString& name);
    ~OmbDataSetFile() override;

    // The file's extent in the data set's system; an invalid rectangle for
    // a file without data.
    virtual OmbRect bounds() = 0;
    virtual OmbRef<OmbQueryResult> query(const OmbLayerInfo* layerInfo, const OmbRect& rect,
                                         const OmbRef<OmbQuery>& query, const std::vector<OmbId>* ids) = 0;
    virtual double cellWidth() { return 0; }
    virtual double cellHeight() { return 0; }

    OmbMultiFileDataSet& dataSet() const noexcept { return dataSet_; }
    std::uint32_t number() const noexcept { return number_; }
    const OmbString& name() const noexcept { return name_; }

    OmbRefCnt* asRefCnt() override { return this; }
    // An open file's handle and buffers, roughly; formats that keep more
    // say so.
    std::size_t gcSize() override { return 4096; }
    // Not while a query or a caller holds it.
    bool gcEvictableNow() override { return hasOnlyOneReferee(); }

private:
    OmbMultiFileDataSet& dataSet_;
    std::uint32_t number_;
    OmbString name_;
};

class OmbMultiFileDataSet : public OmbFileDataSet, public OmbAbstractCacheNode {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    ~OmbMultiFileDataSet() override;

    // The data set's cache node stays while the data set lives.
    OmbRefCnt* asRefCnt() override { return this; }
    bool gcEvictable() override { return false; }

    // Each setter raises OmbXPropertyFrozen once initialised.
    const OmbString& fileIndexPath() const noexcept { return fileIndexPath_; }
    void fileIndexPath(const OmbString& path);
    const OmbString& indexFileNameQualifier() const noexcept { return qualifier_; }
    void indexFileNameQualifier(const OmbString& qualifier);
    bool searchSubdirectories() const noexcept { return searchSubdirectories_; }
    void searchSubdirectories(bool search);
    bool verifyIndexFiles() const noexcept { return verifyIndexFiles_; }
    void verifyIndexFiles(bool verify);

    // The index file's path; empty without FileIndexPath.
    OmbString indexFileName() const;
    // The file object of a file number, made on first use; null out of range
    // or for a file no longer present.
    OmbRef<OmbDataSetFile> getFile(std::uint32_t number);
    std::uint32_t numberOfFiles() const noexcept { return std::uint32_t(files_.size()); }
    // The absolute path of a file number.
    const OmbString& filePath(std::uint32_t number) const { return files_.at(number); }
    void releaseAllFiles();
    double cellWidth() const override { return cellWidth_; }
    double cellHeight() const override { return cellHeight_; }
    // Whether the index of the last initialisation came from its file.
    bool indexLoadedFromFile() const noexcept { return loadedFromFile_; }

protected:
    explicit OmbMultiFileDataSet(const OmbRef<OmbCrs>& crs);
    // A copy has the configuration; it builds or reads its index itself.
    OmbMultiFileDataSet(const OmbMultiFileDataSet& other);

    // The hooks subclasses may change, in order.
    virtual void getFileNames(const OmbString& basePath, const OmbString& fileName, bool searchSubdirectories,
                              std::vector<OmbString>& out);
    virtual bool skipFile(const OmbString& name);
    // Whether the file is there and not newer than the index.
    virtual bool verifyIndexFileEntry(const OmbString& name, std::uint32_t number, std::int64_t indexTime);
    virtual bool checkForNewFiles() { return true; }
    // The file's bounds through its file object.
    virtual void loadBounds(std::uint32_t number, const OmbString& name, OmbRect& out);
    // The file's system; none by default.
    virtual OmbRef<OmbCrs> loadCrs(std::uint32_t number, const OmbString& name);
    virtual OmbRef<OmbDataSetFile> createFile(std::uint32_t number, const OmbString& name) = 0;
    virtual void initializeCellSizes();
    virtual bool useMultipleThreadsForIndexing() { return false; }
    // The data set's block of the index file after searchSubdirectories.
    virtual void writeCrsInfo(std::ostream&) {}
    virtual bool readCrsInfo(OmbIndexFileStream&) { return true; }

    // For loadBounds: file number becomes the first name, the others join
    // the end of the list; no names remove the file.
    void replaceFileWithSubFiles(std::uint32_t number, const std::vector<OmbString>& names);

    void doInitialize() override;
    OmbRect doBounds() override;
    OmbRef<OmbQueryResult> doQuery(const OmbLayerInfo* layerInfo, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                   const std::vector<OmbId>* ids) override;
    void doFlushCache() override { releaseAllFiles(); }

    // The files whose index entries meet rect, in index order.
    std::vector<std::uint32_t> filesMeeting(const OmbRect& rect);

private:
    void buildIndex(const OmbString& indexPath);
    std::vector<OmbRect> indexFiles();
    // Reads the index file; false when it is missing or out of date.
    bool loadIndex(const OmbString& indexPath);
    bool readSpecific(OmbIndexFileReader& reader, const OmbString& indexPath);
    // Checks every file's Crs against file 0's and adopts it.
    void initializeCrs(bool checkAll);
    void report(const OmbString& message, int percent, bool last);

    OmbString fileIndexPath_;
    OmbString qualifier_;
    bool searchSubdirectories_ = true;
    bool verifyIndexFiles_ = false;
    bool replacedWithSubFiles_ = false;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    std::vector<OmbString> files_;
    bool indexOutOfDate_ = false;
    std::int64_t indexFileTime_ = 0;
    bool loadedFromFile_ = false;
    OmbRect indexBounds_ = OmbRect(0, 0, 0, 0);
    // Built in memory, or read from the index file.
    std::unique_ptr<OmbSpatialIndex<std::uint32_t>> built_;
    OmbRef<OmbIndexFileReader> loaded_;
    // Lets go of idle file objects, those used longest ago first, while the
    // process keeps more open than OmbFileHandleCache allows.
    void trimOpenFiles();

    // One thread makes a file object at a time, so each is made once.
    std::mutex filesLock_;
    std::uint32_t statusId_ = 0;
};

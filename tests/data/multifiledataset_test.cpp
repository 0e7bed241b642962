// Multi-file data sets over real folders of stand-in files: each file holds
// "xmin ymin xmax ymax [epsg]" ("none" for a file without data, "drop" for
// one its reader removes); empty files take their bounds from their number.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../core/tempdir.h"
#include "../errortext.h"
#include "../runtimescope.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file into one string. Callers tell the cases apart by its first bytes ("none",
// "drop"), by the empty case, or by parsing numbers from it.
std::string contentOf(const OmbString& path) {
    std::ifstream in(std::string(path.view()));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives a file's extent from its content, and is read again on each call. Any trailing EPSG code
// is left for loadCrs.
OmbRect boundsOf(const OmbString& path) {
    const std::string content = contentOf(path);
    if (content.empty()) {
        // "f00012.tile": a unit square on a 256-wide grid.
        const int n = std::stoi(fs::path(std::string(path.view())).stem().string().substr(1));
        // For n = 10010: 10010 % 256 = 26 and 10010 / 256 = 39, so the bounds are (26, 39, 27,
        // 40).
        return OmbRect(n % 256, n / 256, n % 256 + 1, n / 256 + 1);
    }
    // Content starting with "none" yields an invalid rectangle, which marks a file with no data.
    if (content.rfind("none", 0) == 0) return OmbRect::invalid();
    std::istringstream in(content);
    OmbRect r;
    in >> r.xmin >> r.ymin >> r.xmax >> r.ymax;
    return r;
}

// A data-set file whose extent is recomputed from its content. A query that meets that extent
// returns one point feature at its centre.
class StandInFile : public OmbDataSetFile {
public:
    using OmbDataSetFile::OmbDataSetFile;
    OmbRect bounds() override { return boundsOf(name()); }
    OmbRef<OmbQueryResult> query(const OmbLayerInfo*, const OmbRect& rect, const OmbRef<OmbQuery>&,
                                 const std::vector<OmbId>*) override {
        const OmbRect b = bounds();
        // A window that misses the extent gets an empty result, so filesIn lists nothing for this
        // file.
        if (!b.overlap(rect)) return OmbRef<OmbQueryResult>(new OmbSimpleResult);
        OmbRef<OmbFeature> f(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(b.center())), dataSet().crs(),
                                            OmbId(dataSet().iid(), number() + 1)));
        // The "file" attribute holds the bare file name without its folder. This lets the tests
        // compare names directly, even for files under data/deeper.
        f->attributes()->set(OmbAtoms::atom(OmbString("file")),
                             OmbString(fs::path(std::string(name().view())).filename().string()));
        return OmbRef<OmbQueryResult>(new OmbSingleResult(f));
    }
};

// Fixing the name "Tiles" and the qualifier "v1" gives the saved index the name Tiles_v1.rsi,
// which the tests look for under index/.
class StandIns : public OmbMultiFileDataSet {
public:
    explicit StandIns(bool parallel = false) : OmbMultiFileDataSet(OmbCrs::wgs84LongLat()), parallel_(parallel) {
        name(OmbString("Tiles"));
        indexFileNameQualifier(OmbString("v1"));
    }
    // The copy is written by hand because std::atomic cannot be copied. A clone keeps parallel_
    // but starts boundsLoads at zero.
    StandIns(const StandIns& other) : OmbMultiFileDataSet(other), parallel_(other.parallel_) {}
    StandIns* clone() const override { return new StandIns(*this); }
    // Counts loadBounds calls: one per matched file when the index is built, and zero when it
    // comes from the saved index. It is atomic because parallel indexing may call loadBounds from
    // several threads.
    std::atomic<int> boundsLoads{0};

protected:
    OmbRef<OmbDataSetFile> createFile(std::uint32_t number, const OmbString& name) override {
        return OmbRef<OmbDataSetFile>(new StandInFile(*this, number, name));
    }
    void loadBounds(std::uint32_t number, const OmbString& name, OmbRect& out) override {
        ++boundsLoads;
        // A file starting with "drop" is replaced by no sub-files, which removes it from the set.
        // In that case out is left as it was and the base loader is not called.
        if (contentOf(name).rfind("drop", 0) == 0) {
            replaceFileWithSubFiles(number, {});
            return;
        }
        OmbMultiFileDataSet::loadBounds(number, name, out);
    }
    OmbRef<OmbCrs> loadCrs(std::uint32_t, const OmbString& name) override {
        std::istringstream in(contentOf(name));
        double skip;
        std::string code;
        // The fifth token is an EPSG code. Content with fewer numbers, with "none", or an empty
        // file fails the extraction and falls back to WGS 84 long/lat.
        if (!(in >> skip >> skip >> skip >> skip >> code)) return OmbCrs::wgs84LongLat();
        return OmbCrs::fromUrn(OmbString("epsg:" + code), OmbDatumShiftChoice::Lenient);
    }
    bool useMultipleThreadsForIndexing() override { return parallel_; }

private:
    bool parallel_;
};

class MultiFile : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        fs::create_directories(dir / "data" / "deeper");
        previous_ = fs::current_path();
        fs::current_path(dir.path());
    }
    void TearDown() override {
        // The previous working folder is restored before the runtime scope ends, the reverse of
        // the order in SetUp.
        fs::current_path(previous_);
        RuntimeScope::TearDown();
    }
    void file(const std::string& name, const std::string& content) const {
        // Names such as "deeper/c.tile" land in the subfolder created in SetUp.
        std::ofstream(dir / "data" / name) << content;
    }
    // Returns a data set that is not yet initialized, so callers can still change properties such
    // as fileIndexPath or searchSubdirectories first.
    OmbRef<StandIns> dataSet(const char* pattern = "data/*.tile", bool verify = false, bool parallel = false) const {
        OmbRef<StandIns> set(new StandIns(parallel));
        set->fileName(OmbString(pattern));
        set->fileIndexPath(OmbString("index"));
        set->verifyIndexFiles(verify);
        return set;
    }
    static std::vector<std::string> filesIn(const OmbRef<StandIns>& set, const OmbRect& rect) {
        std::vector<std::string> names;
        // The query has no layer info. Names are sorted so the order in which files are visited
        // does not matter to the comparisons.
        const OmbRef<OmbQueryResult> result = set->query(nullptr, rect, {});
        while (const OmbRef<OmbFeature> f = result->getNext()) {
            OmbString name;
            f->attributes()->get(OmbAtoms::atom(OmbString("file")), name);
            names.emplace_back(name.view());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    fs::path previous_;
};

TEST_F(MultiFile, AQueryVisitsTheFilesMeetingItFromTheBuiltOrTheSavedIndex) {
    file("a.tile", "0 0 10 10");
    file("b.tile", "20 0 30 10");
    file("deeper/c.tile", "0 20 10 30");
    file("notes.txt", "not a tile");
    // notes.txt does not match *.tile, so only a, b and deeper/c are indexed, and each has its
    // bounds loaded once.
    const auto built = dataSet();
    built->initialize();
    EXPECT_FALSE(built->indexLoadedFromFile());
    EXPECT_EQ(built->boundsLoads.load(), 3);
    EXPECT_EQ(built->bounds(), OmbRect(0, 0, 30, 30));
    EXPECT_TRUE(fs::exists(dir / "index" / "Tiles_v1.rsi"));
    // The window (5,5)-(25,8) meets a (x 0-10) and b (x 20-30). It misses c, whose y range is
    // 20-30.
    EXPECT_EQ(filesIn(built, OmbRect(5, 5, 25, 8)), (std::vector<std::string>{"a.tile", "b.tile"}));
    EXPECT_EQ(filesIn(built, OmbRect(100, 100, 110, 110)), std::vector<std::string>{});

    // A second set with the same settings finds Tiles_v1.rsi and reads it without loading any
    // bounds.
    const auto reopened = dataSet();
    reopened->initialize();
    EXPECT_TRUE(reopened->indexLoadedFromFile());
    EXPECT_EQ(reopened->boundsLoads.load(), 0);
    EXPECT_EQ(reopened->numberOfFiles(), 3u);
    EXPECT_EQ(filesIn(reopened, OmbRect(5, 25, 6, 26)), std::vector<std::string>{"c.tile"});
    EXPECT_EQ(filesIn(reopened, OmbRect(-1, -1, 31, 31)).size(), 3u);

    // Without subdirectories the index differs: a new index name is needed.
    const auto shallow = dataSet();
    // Changing searchSubdirectories against a saved index is refused, and the error names the
    // index file to remove.
    shallow->searchSubdirectories(false);
    EXPECT_NE(
        errorOf([&] { shallow->initialize(); })
            .find("The searchSubdirectories property on dataset Tiles does not match the one given in the dataset "
                  "index. Please remove the index file \"" +
                  (dir / "index" / "Tiles_v1.rsi").string() + "\" and reload your configuration."),
        std::string::npos);
    EXPECT_EQ(
        errorOf([&] { reopened->fileIndexPath(OmbString("elsewhere")); }),
        "The property \"MultiFileDataSet.FileIndexPath\" can not be changed after the object has been initialized.");
}

TEST_F(MultiFile, TheParallelPathIndexesTheSame) {
    // 300 empty files numbered 10000 to 10299 lie on the 256-wide grid of boundsOf and are indexed
    // on several threads.
    for (int i = 0; i < 300; ++i) file("f" + std::to_string(10000 + i) + ".tile", "");
    const auto set = dataSet("data/*.tile", false, true);
    set->fileIndexPath(OmbString());
    set->initialize();
    EXPECT_EQ(set->numberOfFiles(), 300u);
    // f10010 spans x 26-27 and f10011 spans x 27-28, both at y 39-40, so the window from x 26.5 to
    // 27.5 meets both.
    EXPECT_EQ(filesIn(set, OmbRect(26.5, 39.5, 27.5, 39.6)), (std::vector<std::string>{"f10010.tile", "f10011.tile"}));
}

TEST_F(MultiFile, AStaleIndexIsRebuiltWhenVerified) {
    file("a.tile", "0 0 10 10");
    dataSet("data/*.tile", true)->initialize();
    // A data file newer than the index.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    file("a.tile", "0 0 50 50");
    const auto verified = dataSet("data/*.tile", true);
    verified->initialize();
    EXPECT_FALSE(verified->indexLoadedFromFile());
    EXPECT_EQ(verified->bounds(), OmbRect(0, 0, 50, 50));
    // A file more on disk than in the index.
    file("b.tile", "60 60 70 70");
    // With verification on, a file that is on disk but not in the index also forces a rebuild.
    const auto grown = dataSet("data/*.tile", true);
    grown->initialize();
    EXPECT_EQ(grown->numberOfFiles(), 2u);
    // Unverified, the index is trusted as it is.
    file("c.tile", "80 80 90 90");
    const auto trusting = dataSet();
    trusting->initialize();
    EXPECT_TRUE(trusting->indexLoadedFromFile());
    EXPECT_EQ(trusting->numberOfFiles(), 2u);
}

TEST_F(MultiFile, AnotherFileNameRebuildsWhenVerifiedAndIsRefusedOtherwise) {
    file("a.tile", "0 0 10 10");
    file("b.tile", "20 0 30 10");
    dataSet()->initialize();
    const auto refused = dataSet("data/a*.tile");
    EXPECT_NE(errorOf([&] { refused->initialize(); })
                  .find("The fileName property \"data/a*.tile\" on dataset Tiles does not match the one given in the "
                        "dataset index \"data/*.tile\". Configuration have changed. Please remove the index file \"" +
                        (dir / "index" / "Tiles_v1.rsi").string() + "\" and reload your configuration"),
              std::string::npos);
    const auto rebuilt = dataSet("data/a*.tile", true);
    rebuilt->initialize();
    EXPECT_EQ(rebuilt->numberOfFiles(), 1u);
}

TEST_F(MultiFile, FilesWithoutDataAndOddShapes) {
    // The first file listed has no data; the first with data has no area.
    file("a.tile", "none");
    // b.tile is a single point, so it adds (5,5) to the bounds without any area.
    file("b.tile", "5 5 5 5");
    file("c.tile", "0 0 1 1");
    file("d.tile", "drop");
    const auto set = dataSet();
    set->initialize();
    // filePath(0) is b.tile even though a.tile is listed first.
    EXPECT_EQ(fs::path(std::string(set->filePath(0).view())).filename(), "b.tile");
    EXPECT_EQ(set->bounds(), OmbRect(0, 0, 5, 5));
    EXPECT_EQ(filesIn(set, OmbRect(4.9, 4.9, 5.1, 5.1)), std::vector<std::string>{"b.tile"});
    // The dropped file was the last: nothing read past the list.
    EXPECT_EQ(set->numberOfFiles(), 3u);

    file("e.tile", "none");
    fs::remove(dir / "data" / "b.tile");
    fs::remove(dir / "data" / "c.tile");
    // e.tile is the only match and holds no data, so indexing finds no valid file and fails.
    const auto empty = dataSet("data/e.tile");
    empty->fileIndexPath(OmbString());
    EXPECT_NE(errorOf([&] {
                  empty->initialize();
              }).find("Dataset Tiles: no valid data files found during indexing; check path and fileName properties"),
              std::string::npos);
}

TEST_F(MultiFile, FilesInOtherSystemsAreRefusedBeforeTheIndexIsSaved) {
    file("a.tile", "0 0 10 10 4326");
    // The two files name different EPSG codes, so indexing fails before anything is written.
    file("b.tile", "500000 0 600000 10 32633");
    const auto set = dataSet();
    EXPECT_NE(errorOf([&] { set->initialize(); })
                  .find("Inconsistent meta data information in dataset Tiles. The dataset supports only files having "
                        "the same reference system."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "index" / "Tiles_v1.rsi"));
}

TEST_F(MultiFile, IndexFilesNeedANameAndAreCheckedWhenRead) {
    file("a.tile", "0 0 10 10");
    OmbRef<StandIns> nameless(new StandIns);
    // An empty name leaves the index file without a name, so initialize is refused while an index
    // path is set.
    nameless->name(OmbString());
    nameless->fileName(OmbString("data/*.tile"));
    nameless->fileIndexPath(OmbString("index"));
    EXPECT_NE(errorOf([&] {
                  nameless->initialize();
              }).find("Name and IndexFileNameQualifier must be specified to use dataset file index."),
              std::string::npos);

    fs::create_directories(dir / "index");
    // An index file with this content is rejected when the unverified set reads it.
    std::ofstream(dir / "index" / "Tiles_v1.rsi") << "TILES 1.0";
    EXPECT_NE(errorOf([&] { dataSet()->initialize(); }).find("Reason: Old file format not supported"),
              std::string::npos);
    // Verified, a damaged index is replaced.
    const auto verified = dataSet("data/*.tile", true);
    verified->initialize();
    EXPECT_EQ(verified->numberOfFiles(), 1u);
}

TEST_F(MultiFile, OpenFilesStayWithinTheProcesssLimit) {
    for (int i = 0; i < 10; ++i) file("f" + std::to_string(100000 + i) + ".tile", "");
    OmbFileHandleCache& handles = OmbFileHandleCache::instance();
    const std::size_t previousLimit = handles.limit(), before = handles.inUse();
    // The limit sits three handles above those already in use. The old limit is saved so it can be
    // restored at the end.
    handles.limit(before + 3);
    const auto set = dataSet();
    set->initialize();
    // Reading everything keeps no more than the limit open.
    EXPECT_EQ(filesIn(set, OmbRect(0, 0, 1e6, 1e6)).size(), 10u);
    EXPECT_LE(handles.inUse(), before + 3);
    // Files held by callers stay open, past the limit too.
    std::vector<OmbRef<OmbDataSetFile>> held;
    for (std::uint32_t n = 0; n < 5; ++n) held.push_back(set->getFile(n));
    // Five held files keep five handles open, two past the limit, and getFile returns the same
    // objects.
    EXPECT_EQ(handles.inUse(), before + 5);
    for (std::uint32_t n = 0; n < 5; ++n) EXPECT_EQ(set->getFile(n).get(), held[n].get());
    held.clear();
    // Once the held files are released, opening one more file brings the count back within the
    // limit.
    set->getFile(9);
    EXPECT_LE(handles.inUse(), before + 3);
    set->releaseAllFiles();
    // releaseAllFiles closes every handle this set opened.
    EXPECT_EQ(handles.inUse(), before);
    handles.limit(previousLimit);
}

TEST_F(MultiFile, FileObjectsLiveInTheGlobalCacheUnderTheUpdatesGeneration) {
    for (int i = 0; i < 6; ++i) file("f" + std::to_string(100000 + i) + ".tile", "");
    const auto set = dataSet();
    set->initialize();
    OmbRef<OmbLayerInfo> update(new OmbLayerInfo);
    // Passing layer info with a fresh generation to the query makes the set and its file objects
    // take that generation.
    update->cacheGeneration = OmbGlobalCache::instance().newGeneration();
    const OmbRef<OmbQueryResult> all = set->query(update.get(), OmbRect(0, 0, 1e6, 1e6), {});
    while (all->getNext()) {
    }
    EXPECT_EQ(set->gcGeneration().get(), update->cacheGeneration.get());
    EXPECT_EQ(set->childCount(), 6u);
    // The root's size in the global cache is exactly six times one file's size, so the files are
    // its only contents.
    EXPECT_EQ(OmbGlobalCache::instance().root()->gcSize(), 6 * set->getFile(0)->gcSize());

    // With no room at all a collection lets go of every idle file; one a
    // caller holds waits for a later collection.
    OmbRuntime::globalCacheSize(0);
    OmbRef<OmbDataSetFile> held = set->getFile(3);
    update = OmbRef<OmbLayerInfo>();
    OmbGlobalCache::instance().collect();
    EXPECT_EQ(set->childCount(), 1u);
    EXPECT_EQ(set->getFile(3).get(), held.get());
    held = OmbRef<OmbDataSetFile>();
    OmbGlobalCache::instance().newGeneration();
    OmbGlobalCache::instance().collect();
    EXPECT_EQ(set->childCount(), 0u);
    // The global cache size is reset to 300 after the test.
    OmbRuntime::globalCacheSize(300);
}

TEST_F(MultiFile, FileNumbersBeyondSixteenBits) {
    // Two runs, one either side of 65536 files, check how file numbers are stored.
    for (const int count : {65535, 65536}) {
        SCOPED_TRACE(count);
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        for (int i = 0; i < count; ++i) std::ofstream(dir / "data" / ("f" + std::to_string(100000 + i) + ".tile"));
        const auto built = dataSet();
        // Verification is switched on for the build so that an index left by the previous count is
        // replaced.
        built->verifyIndexFiles(true);
        built->initialize();
        const auto reopened = dataSet();
        reopened->initialize();
        ASSERT_TRUE(reopened->indexLoadedFromFile());
        EXPECT_EQ(reopened->numberOfFiles(), std::uint32_t(count));
        // The last file: 65535 is 255 across, 255 up.
        const std::uint32_t last = std::uint32_t(100000 + count - 1);
        // For count 65536 the last number is 165535, which is 159 across and 646 up. The window
        // (159.4, 646.4)-(159.6, 646.6) lies inside that file's unit square only.
        const OmbRect corner(double(last % 256) + 0.4, double(last / 256) + 0.4, double(last % 256) + 0.6,
                             double(last / 256) + 0.6);
        EXPECT_EQ(filesIn(reopened, corner), std::vector<std::string>{"f" + std::to_string(last) + ".tile"});
        OmbIndexFileReader reader;
        ASSERT_TRUE(reader.open(reopened->indexFileName()));
        // Four strings and one u32 come before the file list and tree, so they are read and
        // skipped first.
        for (int i = 0; i < 4; ++i) reader.stream().string();
        reader.stream().u32();
        reader.readFilesAndTree();
        // smallFileNumbers is expected to be true only while the set has fewer than 65536 files.
        EXPECT_EQ(reader.smallFileNumbers(), count < 65536);
    }
}

}  // namespace

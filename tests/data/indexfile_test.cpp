// The dataset index file: written and read back to the same answers, the
// width of file numbers, damaged files refused at every length, and a
// writer killed at random moments never leaving a torn file.
#include <oecore/oecore.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "../core/tempdir.h"
#include "../errortext.h"
#include "../runtimescope.h"

// posix_spawn needs the environment passed in, so the helper inherits the test's environment.
extern char** environ;

namespace {

class IndexFiles : public RuntimeScope {};

// Reads the whole file as binary, so the result is exactly the bytes on disk.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Random rectangles over the bounds, each a file, indexed.
struct Sample {
    OmbIndexFileHeader header;
    // File number i in the index is both position i in header.files and rects[i].
    std::vector<OmbRect> rects;
    OmbSpatialIndex<std::uint32_t> index{OmbRect(0, 0, 1000, 500)};

    explicit Sample(std::size_t count, unsigned seed = 1) {
        header.bounds = OmbRect(0, 0, 1000, 500);
        header.name = OmbString("Tiles");
        header.qualifier = OmbString("v1");
        header.baseDirectory = OmbString("/data/tiles");
        header.fileName = OmbString("*.tif");
        std::mt19937 random(seed);
        // Corners stay below 990 and 490, and sizes are at most 10, so every rectangle lies within
        // the bounds.
        std::uniform_real_distribution<double> x(0, 990), y(0, 490), size(0, 10);
        for (std::size_t i = 0; i < count; ++i) {
            const double x0 = x(random), y0 = y(random);
            rects.emplace_back(x0, y0, x0 + size(random), y0 + size(random));
            index.insert(rects.back(), std::uint32_t(i));
            header.files.push_back(OmbString("tile" + std::to_string(i) + ".tif"));
        }
    }
};

// Collects every number the reader reports for the window. The set drops duplicates and order, so
// the answer can be compared with the in-memory index.
std::set<std::uint32_t> answer(OmbIndexFileReader& reader, const OmbRect& window) {
    std::set<std::uint32_t> files;
    reader.query(window, [&files](std::uint32_t n) {
        files.insert(n);
        return true;
    });
    return files;
}

// The stream must first be moved past the four header strings and the u32 that follow the bounds.
// readFilesAndTree reads from the current position, so this order is required.
OmbRef<OmbIndexFileReader> reopen(const std::string& path, std::vector<OmbString>* files = nullptr) {
    OmbRef<OmbIndexFileReader> reader(new OmbIndexFileReader);
    EXPECT_TRUE(reader->open(OmbString(path)));
    OmbIndexFileStream& in = reader->stream();
    for (int i = 0; i < 4; ++i) in.string();
    in.u32();
    const std::vector<OmbString> names = reader->readFilesAndTree();
    if (files) *files = names;
    return reader;
}

TEST_F(IndexFiles, ReadBackTheyAnswerAsTheIndexInMemory) {
    const TempDir dir;
    const Sample sample(3000);
    const std::string path = (dir / "sub" / "Tiles_v1.rsi").string();
    // The "sub" folder does not exist yet, so save has to create it.
    OmbIndexFile::save(OmbString(path), sample.header, {}, sample.index);

    OmbRef<OmbIndexFileReader> reader(new OmbIndexFileReader);
    ASSERT_TRUE(reader->open(OmbString(path)));
    EXPECT_EQ(reader->bounds(), sample.header.bounds);
    OmbIndexFileStream& in = reader->stream();
    EXPECT_EQ(in.string(), OmbString("Tiles"));
    EXPECT_EQ(in.string(), OmbString("v1"));
    EXPECT_EQ(in.string(), OmbString("/data/tiles"));
    EXPECT_EQ(in.string(), OmbString("*.tif"));
    EXPECT_EQ(in.u32(), 1u);
    EXPECT_EQ(reader->readFilesAndTree(), sample.header.files);
    // 3000 files is below 65536, so file numbers are stored in 16 bits.
    EXPECT_TRUE(reader->smallFileNumbers());
    EXPECT_EQ(reader->treeHeight(), sample.index.tree().height());

    std::mt19937 random(5);
    // Windows reach 50 units past the bounds, so some meet the edge only in part.
    std::uniform_real_distribution<double> x(-50, 1050), y(-50, 550), size(0, 100);
    for (int i = 0; i < 300; ++i) {
        const double x0 = x(random), y0 = y(random);
        const OmbRect window(x0, y0, x0 + size(random), y0 + size(random));
        std::vector<std::uint32_t> expected;
        sample.index.query(window, expected);
        const std::set<std::uint32_t> found = answer(*reader, window);
        EXPECT_EQ(found, std::set<std::uint32_t>(expected.begin(), expected.end()));
        // Never missing a file whose own rectangle meets the window.
        for (std::uint32_t n = 0; n < sample.rects.size(); ++n)
            EXPECT_TRUE(!sample.rects[n].overlap(window) || found.count(n)) << n;
    }
    EXPECT_EQ(reader->loadAll(), 3000u);
    // A missing file makes open return false rather than throw.
    EXPECT_FALSE(OmbRef<OmbIndexFileReader>(new OmbIndexFileReader)->open(OmbString((dir / "none.rsi").string())));
}

TEST_F(IndexFiles, FileNumbersTakeSixteenBitsBelow65536Files) {
    const TempDir dir;
    for (const std::size_t count : {std::size_t(65535), std::size_t(65536)}) {
        SCOPED_TRACE(count);
        OmbIndexFileHeader header;
        header.bounds = OmbRect(0, 0, 1, 1);
        header.files.resize(count);
        OmbSpatialIndex<std::uint32_t> index(header.bounds);
        // The only entry is the last file number. For 65536 files it is 65535, which would fit in
        // 16 bits, yet 4 bytes are expected: the width follows the file count, not the largest
        // number.
        index.insert(OmbRect(0.5, 0.5, 0.6, 0.6), std::uint32_t(count - 1));
        const std::string path = (dir / "n.rsi").string();
        OmbIndexFile::save(OmbString(path), header, {}, index);
        // Header, names (4 bytes each), height, end offset, a leaf of one
        // entry, terminator.
        const std::size_t header64 = 4 + 4 + 32 + 4 * 4 + 4;
        const std::size_t numberBytes = count < 65536 ? 2 : 4;
        // For 65535 files the expected size is 60 + 4 + 262140 + 4 + 4 + 4 + 8 + 2 + 4 = 262230.
        // The names are resized empty, so each takes only its 4-byte length.
        EXPECT_EQ(bytesOf(path).size(), header64 + 4 + 4 * count + 4 + 4 + 4 + 8 + numberBytes + 4);
        const auto reader = reopen(path);
        EXPECT_EQ(reader->smallFileNumbers(), count < 65536);
        EXPECT_EQ(answer(*reader, OmbRect(0, 0, 1, 1)), std::set<std::uint32_t>{std::uint32_t(count - 1)});
    }
}

// Reads a damaged index whole; the error's reason, or "read".
std::string readDamaged(const std::string& bytes) {
    OmbIndexFileReader reader;
    // Returns "read" when the whole sequence runs without an error, and "refused" for any error at
    // all.
    return errorOf([&] {
               // Reads from an in-memory copy in the same order as reopen, then loadAll, so every
               // byte of the file is read.
               reader.open(std::make_unique<std::istringstream>(bytes), OmbString("damaged.rsi"));
               OmbIndexFileStream& in = reader.stream();
               for (int i = 0; i < 4; ++i) in.string();
               in.u32();
               reader.readFilesAndTree();
               reader.loadAll();
           }) == "no error"
               ? "read"
               : "refused";
}

TEST_F(IndexFiles, DamagedFilesAreRefusedWithTheirReason) {
    const TempDir dir;
    const Sample sample(40);
    const std::string path = (dir / "t.rsi").string();
    OmbIndexFile::save(OmbString(path), sample.header, {}, sample.index);
    const std::string good = bytesOf(path);
    EXPECT_EQ(readDamaged(good), "read");
    // Cut anywhere, the file is refused, never read out of bounds.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_EQ(readDamaged(good.substr(0, length)), "refused") << length;

    // Returns the full error text, so the exact reasons can be compared.
    const auto reason = [](std::string bytes) {
        OmbIndexFileReader reader;
        return errorOf([&] {
            reader.open(std::make_unique<std::istringstream>(bytes), OmbString("t.rsi"));
            OmbIndexFileStream& in = reader.stream();
            for (int i = 0; i < 4; ++i) in.string();
            in.u32();
            reader.readFilesAndTree();
            reader.loadAll();
        });
    };
    // Overwrites 4 bytes at the offset with the value in the host's byte order, the same as a copy
    // of good with one field changed.
    const auto patched = [&good](std::size_t at, std::uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    // The first byte is replaced with 'T'.
    EXPECT_EQ(reason("T" + good.substr(1)),
              "Failed to load dataset index file t.rsi. Reason: Old file format not supported");
    // The first four bytes are the file type, so any other value there is refused.
    EXPECT_EQ(reason(patched(0, 0x12345678)), "Failed to load dataset index file t.rsi. Reason: Bad filetype");
    // Bytes 4 to 7 are the version.
    EXPECT_EQ(reason(patched(4, 2)), "Failed to load dataset index file t.rsi. Reason: Wrong version");
    // The height follows the names: find it by its value.
    const std::int32_t height = -sample.index.tree().height();
    const std::size_t heightAt =
        good.find(std::string(reinterpret_cast<const char*>(&height), 4), good.find("tile39.tif") + 10);
    ASSERT_NE(heightAt, std::string::npos);
    // Writing 3, a positive value, gives the height error.
    EXPECT_EQ(reason(patched(heightAt, 3)),
              "Failed to load dataset index file t.rsi. Reason: invalid file format, height expected to be positive");
    // A string length past the limit, and a file count past the file.
    EXPECT_NE(reason(patched(40, 5000)).find("Reason: IO error"), std::string::npos);
    // Eight bytes before "tile0.tif" come the file count and then that name's 4-byte length.
    EXPECT_NE(reason(patched(good.find("tile0.tif") - 8, 0x7fffffff)).find("Reason: IO error"), std::string::npos);
    // A leaf naming a file beyond the list: the last entry of the file, a
    // 16-bit number before the terminator.
    std::string beyond = good;
    // The last 6 bytes are a 16-bit file number followed by the 4-byte terminator. Setting the
    // number to 0xffff points past the 40 files.
    beyond[good.size() - 6] = beyond[good.size() - 5] = char(0xff);
    EXPECT_NE(reason(beyond).find("Damaged index tree: a file number beyond the files"), std::string::npos);
}

TEST_F(IndexFiles, SavingRefusesWhatItCannotWriteWhole) {
    const TempDir dir;
    Sample sample(3);
    // A name of 3000 characters is past the string length limit the writer enforces.
    sample.header.name = OmbString(std::string(3000, 'n'));
    EXPECT_EQ(
        errorOf([&] { OmbIndexFile::save(OmbString((dir / "a.rsi").string()), sample.header, {}, sample.index); }),
        "Failed to save dataset index file " + (dir / "a.rsi").string() +
            ". Reason: The given string exceeds the length limit.");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.rsi"));
    // Nothing at all is left in the folder, not even a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 0);
    EXPECT_NE(errorOf([&] {
                  // Nothing can create a folder under /proc, so the save fails while making the
                  // directory.
                  OmbIndexFile::save(OmbString("/proc/none/a.rsi"), sample.header, {}, sample.index);
              }).find("Reason: Failed to create directory: /proc/none"),
              std::string::npos);
}

// Starts the index writer helper with the arguments and waits until it says
// it is ready.
pid_t startHelper(std::vector<std::string> arguments, const std::filesystem::path& ready) {
    // By convention argv[0] is the program's own path.
    arguments.insert(arguments.begin(), OECORE_INDEX_WRITER);
    std::vector<char*> argv;
    // data() gives the non-const char pointers posix_spawn takes. They point into arguments, which
    // outlives the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Returns 0 when the spawn fails; callers check for it with ASSERT_NE.
    if (posix_spawn(&child, OECORE_INDEX_WRITER, nullptr, nullptr, argv.data(), environ) != 0) return 0;
    // Polls every millisecond for up to about ten seconds, and returns the child even if the mark
    // never appears.
    for (int wait = 0; wait < 10000 && !std::filesystem::exists(ready); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The mark is removed so the next round's wait only sees a new one.
    std::filesystem::remove(ready);
    return child;
}

TEST_F(IndexFiles, TheLockExcludesOtherProcessesAndOtherThreads) {
    const TempDir dir;
    const std::string path = (dir / "index" / "Tiles_v1.rsi").string();
    // The helper takes the lock, marks ready, sleeps 300 ms, then writes .released and lets go on
    // return. So .released exists before the lock is free.
    const pid_t child = startHelper({"--hold-lock", path}, path + ".ready");
    ASSERT_NE(child, 0);
    // Blocks until the helper lets go of the lock.
    auto lock = std::make_unique<OmbIndexFileLock>(OmbString(path));
    EXPECT_TRUE(lock->held());
    EXPECT_TRUE(std::filesystem::exists(path + ".released")) << "taken while the other process held it";
    std::atomic<bool> taken{false};
    std::thread other([&] {
        // A second lock on the same path, taken in another thread, waits while this process holds
        // the first.
        const OmbIndexFileLock second{OmbString(path)};
        taken = true;
    });
    // Fifty milliseconds only shows that the lock was not taken within that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken) << "taken while another thread held it";
    // Releasing the first lock lets the waiting thread take it.
    lock.reset();
    other.join();
    EXPECT_TRUE(taken);
    int status = 0;
    // Reaps the helper, which has ended by now.
    waitpid(child, &status, 0);
    // Where the folder cannot be created, the lock reports that it is not held rather than
    // failing.
    EXPECT_FALSE(OmbIndexFileLock(OmbString("/proc/none/a.rsi")).held()) << "nothing to lock where none can write";
}

TEST_F(IndexFiles, AWriterKilledAtAnyMomentLeavesTheOldFileOrTheNewOne) {
    const TempDir dir;
    const std::string path = (dir / "Tiles_v1.rsi").string();
    std::mt19937 random(11);
    // Each kill lands up to 5000 µs after the helper is ready.
    std::uniform_int_distribution<int> pause(0, 5000);
    const std::filesystem::path ready = path + ".ready";
    int written = 0;
    for (int round = 0; round < 50; ++round) {
        // Kill the writer a random moment into its writes.
        const pid_t child = startHelper({path}, ready);
        ASSERT_NE(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // A writer killed before its first save finished leaves no file, and the round is not
        // counted.
        if (!std::filesystem::exists(path)) continue;
        ++written;
        // Whole: either version of the writer, read to the end.
        std::vector<OmbString> files;
        const auto reader = reopen(path, &files);
        // 500 and 900 are the file counts of the two versions the helper writes in turn.
        ASSERT_TRUE(files.size() == 500 || files.size() == 900) << files.size();
        // loadAll reads the whole tree and returns the number of files, so a torn file would show
        // here.
        EXPECT_EQ(reader->loadAll(), files.size());
    }
    // On a loaded machine many writers die before their first file; a few
    // that got further are enough to see the kills land mid-write.
    EXPECT_GT(written, 5) << "the writer was killed before it wrote anything";
    // The next writer clears what the killed ones left behind.
    Sample sample(3);
    // A save under the lock clears what killed writers left. Only the target remains, since each
    // ready mark was removed when its writer started.
    OmbIndexFile::save(OmbString(path), sample.header, {}, sample.index);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"Tiles_v1.rsi"});
}

}  // namespace

// The dataset index file (.rsi) of multi-file data sets: a header naming
// the data set and its files, and the R*-tree of the files' quantised
// rectangles, written depth-first with the offsets of directory children
// so that a reader loads a directory node only when a query reaches it.
//
// Little-endian throughout: u32 magic 0x43464453 ("SDFC"), u32 version 1,
// f64 bounds minX maxX minY maxY, strings (u32 length, bytes, at most 2048)
// name, qualifier, base directory, FileName, u32 searchSubdirectories, the
// data set's Crs block, u32 file count N and N relative names, i32 -height,
// u32 end offset, the nodes, u32 0. A node is a u32 entry count and entries
// of four u16 (qMinX qMinY qMaxX qMaxY) followed by a u32 child offset
// (directories) or the file number (leaves: u16 while N < 65536, else u32);
// a directory's children follow its entries in order.
//
// Writing goes through OmbReplacingFile: readers only ever see the old
// file or the complete new one. Reading trusts nothing: every count,
// length, offset and file number is checked against the file before it is
// used, and a damaged file raises OmbXLoadIndexFile with the reason.
//
// Thread safety: a reader answers queries from several threads at once.
#pragma once

#include <oecore/core/refcnt.h>
#include <oecore/core/string.h>
#include <oecore/data/spatialindex.h>
#include <oecore/linalg/rect.h>

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <vector>

// What the header says of the data set.
struct OmbIndexFileHeader {
    OmbRect bounds = OmbRect(0, 0, 0, 0);
    OmbString name;
    OmbString qualifier;
    OmbString baseDirectory;
    OmbString fileName;
    bool searchSubdirectories = true;
    // The files' names relative to the base directory, by file number.
    std::vector<OmbString> files;
};

class OmbIndexFile {
public:
    static constexpr std::uint32_t magic = 0x43464453;
    static constexpr std::uint32_t version = 1;
    static constexpr std::size_t maximumStringLength = 2048;

    // Writes the index of header's files; crsBlock writes the data set's
    // Crs block (nothing when empty). OmbXSaveIndexFile with the reason:
    // "Failed to create directory: ...", "Failed to open file.", "IO error",
    // or OmbXStringTooLong's text for a name past the limit.
    static void save(const OmbString& path, const OmbIndexFileHeader& header,
                     const std::function<void(std::ostream&)>& crsBlock, const OmbSpatialIndex<std::uint32_t>& index);
};

// Primitive reads of an index file, each checked against what the file
// holds; a short or impossible read raises OmbXLoadIndexFile.
class OmbIndexFileStream {
public:
    OmbIndexFileStream(std::istream& in, const OmbString& path, std::uint64_t size)
        : in_(in), path_(path), size_(size) {}

    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint16_t u16();
    double f64();
    // At most maximumStringLength bytes and no more than the file has left.
    OmbString string();
    std::uint64_t position();
    std::uint64_t size() const noexcept { return size_; }
    void seek(std::uint64_t position);
    // OmbXLoadIndexFile naming the file.
    [[noreturn]] void fail(const char* reason) const;
    std::istream& stream() noexcept { return in_; }

private:
    void read(void* out, std::size_t bytes);

    std::istream& in_;
    OmbString path_;
    std::uint64_t size_;
};

// An index file opened for reading: the header, then the tree, whose
// directory nodes load as queries reach them.
class OmbIndexFileReader : public OmbRefCnt {
public:
    OmbIndexFileReader();
    ~OmbIndexFileReader() override;

    // Opens the file and reads it up to the Crs block: false when there is
    // no such file; OmbXLoadIndexFile for an old format ("Old file format
    // not supported"), another magic ("Bad filetype"), another version
    // ("Wrong version") or a short read ("IO error").
    bool open(const OmbString& path);
    // The same on a stream of its bytes; name is for messages.
    void open(std::unique_ptr<std::istream> in, const OmbString& name);
    const OmbRect& bounds() const noexcept { return bounds_; }
    // The stream at the data set's block (name, qualifier, ...), for the
    // data set to read and judge it.
    OmbIndexFileStream& stream() noexcept { return *stream_; }
    // Reads the file count and the names (relative), then the tree's
    // height, end offset and root; the other nodes wait for queries.
    // A height that is not negative is refused with the reason "invalid
    // file format, height expected to be positive".
    std::vector<OmbString> readFilesAndTree();
    int treeHeight() const noexcept { return height_; }
    bool smallFileNumbers() const noexcept { return small_; }

    // Calls visit(file number) for every entry whose rectangle meets the
    // window (never missing one; see OmbBoxQuantizer); visit returns false
    // to stop. A node that does not fit the file raises OmbXLoadIndexFile.
    void query(const OmbRect& window, const std::function<bool(std::uint32_t)>& visit);
    // Loads every node; the number of entries in the leaves.
    std::size_t loadAll();

private:
    struct Node;
    // The node at offset, loaded on first use; under the lock.
    const Node& nodeAt(std::uint64_t offset, int level);
    bool visitNode(const Node& node, int level, const OmbBoxQuantizer::Box& window,
                   const std::function<bool(std::uint32_t)>& visit);

    std::unique_ptr<std::istream> file_;
    std::unique_ptr<OmbIndexFileStream> stream_;
    OmbRect bounds_;
    std::uint32_t fileCount_ = 0;
    bool small_ = true;
    int height_ = 0;
    std::uint64_t treeStart_ = 0;
    std::uint64_t treeEnd_ = 0;
    std::mutex lock_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<std::pair<std::uint64_t, Node*>> byOffset_;
    Node* root_ = nullptr;
};

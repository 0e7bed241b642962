/*
 * Writes and reads a binary spatial index file: a header of bounds, names and a file list,
 * followed by an R*-tree of 16-bit quantized boxes whose leaves hold file numbers. save writes
 * through a Writer into a replacing file that is committed only after the stream has been closed
 * without error; each SaveFailure becomes one SaveIndexFile exception. Reading starts with open,
 * which checks the magic number and version and reads the bounds. readFilesAndTree follows once
 * the stream stands at the file count, and then query and loadAll walk the tree. Nodes are read
 * from the stream on first use and cached by offset. Values are in the machine's byte order, which
 * must be little-endian.
 */
#include <oecore/core/exception.h>
#include <oecore/core/log.h>
#include <oecore/core/replacingfile.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/data/indexfile.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

static_assert(std::endian::native == std::endian::little, "index files are written in the machine's byte order");

namespace {

using Box = OmbBoxQuantizer::Box;
using Tree = OmbRStarTree<std::uint16_t, std::uint32_t>;

// Why a save failed, carried to the one place that reports it.
struct SaveFailure {
    // Becomes the detail text of the SaveIndexFile exception.
    std::string reason;
};

class Writer {
public:
    // With smallFileNumbers, leaf file numbers are written in 16 bits instead of 32.
    Writer(std::ostream& out, bool smallFileNumbers) : out_(out), small_(smallFileNumbers) {}

    template <class T>
    void put(T value) {
        out_.write(reinterpret_cast<const char*>(&value), sizeof value);
        // Every write is checked, so a stream failure stops the save at once as "IO error".
        check();
    }
    void string(const OmbString& text) {
        // The length is checked before anything is written; the reader's string() applies the same
        // limit.
        if (text.size() > OmbIndexFile::maximumStringLength)
            throw SaveFailure{"The given string exceeds the length limit."};
        put(std::uint32_t(text.size()));
        out_.write(text.dataUtf8(), std::streamsize(text.size()));
        check();
    }
    // The box is written as x0, y0, x1, y1, the order nodeAt reads it back in.
    void box(const Box& b) { put(b.x0), put(b.y0), put(b.x1), put(b.y1); }
    std::uint64_t position() {
        const std::streamoff at = out_.tellp();
        check();
        return std::uint64_t(at);
    }
    // Remembers the current end, writes the value at the given offset, then returns to the end so
    // writing continues where it stopped.
    void patch(std::uint64_t at, std::uint32_t value) {
        const std::uint64_t back = position();
        out_.seekp(std::streamoff(at));
        put(value);
        out_.seekp(std::streamoff(back));
        check();
    }
    // A node and, after its entries, its children.
    void node(const Tree::NodeView& node) {
        // Leaf entries take 8 box bytes plus a 2- or 4-byte file number, which matches entryBytes
        // in nodeAt.
        put(std::uint32_t(node.count()));
        if (node.level() == 0) {
            for (int i = 0; i < node.count(); ++i) {
                box(node.box(i));
                if (small_)
                    put(std::uint16_t(node.data(i)));
                else
                    put(node.data(i));
            }
            return;
        }
        std::vector<std::uint64_t> offsets;
        for (int i = 0; i < node.count(); ++i) {
            box(node.box(i));
            offsets.push_back(position());
            // A zero placeholder is written for each child's offset; it is patched once that
            // child's start is known.
            put(std::uint32_t(0));
        }
        // Children follow all of their parent's entries, each written as a whole subtree before
        // the next, so every child offset is greater than its parent's.
        for (int i = 0; i < node.count(); ++i) {
            const std::uint64_t start = position();
            // Offsets are 32-bit, so a tree reaching past 4 GiB fails the save.
            if (start > UINT32_MAX) throw SaveFailure{"IO error"};
            patch(offsets[std::size_t(i)], std::uint32_t(start));
            this->node(node.child(i));
        }
    }

private:
    void check() {
        if (!out_) throw SaveFailure{"IO error"};
    }

    std::ostream& out_;
    bool small_;
};

void writeIndex(std::ostream& out, const OmbIndexFileHeader& header, const std::function<void(std::ostream&)>& crsBlock,
                const OmbSpatialIndex<std::uint32_t>& index) {
    // The reader decides small_ from the file count by the same rule. For example, 65535 files
    // gives 16-bit numbers and 65536 gives 32-bit numbers.
    const bool small = header.files.size() < 65536;
    Writer w(out, small);
    w.put(OmbIndexFile::magic);
    w.put(OmbIndexFile::version);
    w.put(header.bounds.xmin), w.put(header.bounds.xmax), w.put(header.bounds.ymin), w.put(header.bounds.ymax);
    w.string(header.name);
    w.string(header.qualifier);
    w.string(header.baseDirectory);
    w.string(header.fileName);
    w.put(std::uint32_t(header.searchSubdirectories ? 1 : 0));
    // The callback writes straight to the stream; a failure there is caught by the next checked
    // put.
    if (crsBlock) crsBlock(out);
    w.put(std::uint32_t(header.files.size()));
    for (const OmbString& file : header.files) w.string(file);
    const Tree& tree = index.tree();
    // An empty tree is a root leaf without entries.
    w.put(std::int32_t(-std::max(1, tree.height())));
    const std::uint64_t endField = w.position();
    // This placeholder for the tree's end offset is patched after the tree is written; the reader
    // checks it against the file size.
    w.put(std::uint32_t(0));
    if (tree.empty())
        w.put(std::uint32_t(0));
    else
        w.node(tree.root());
    const std::uint64_t end = w.position();
    if (end > UINT32_MAX) throw SaveFailure{"IO error"};
    w.patch(endField, std::uint32_t(end));
    // Trailing zero that readFilesAndTree checks at the tree's end.
    w.put(std::uint32_t(0));
}

}  // namespace

void OmbIndexFile::save(const OmbString& path, const OmbIndexFileHeader& header,
                        const std::function<void(std::ostream&)>& crsBlock,
                        const OmbSpatialIndex<std::uint32_t>& index) {
    const std::filesystem::path target(std::string(path.view()));
    std::error_code error;
    // Missing parent directories are created. The error_code forms do not throw; their failure is
    // reported as SaveIndexFile.
    if (target.has_parent_path() && !std::filesystem::is_directory(target.parent_path(), error) &&
        !std::filesystem::create_directories(target.parent_path(), error))
        OMB_THROW(SaveIndexFile, path, OmbString("Failed to create directory: " + target.parent_path().string()));
    OmbReplacingFile replacing(path);
    try {
        if (!replacing.created()) throw SaveFailure{"Failed to open file."};
        {
            std::ofstream out(replacing.path(), std::ios::binary | std::ios::trunc);
            if (!out) throw SaveFailure{"Failed to open file."};
            writeIndex(out, header, crsBlock, index);
            // Closing flushes the stream. A failure here is raised before commit, so the target
            // file keeps its old content.
            out.close();
            if (!out) throw SaveFailure{"IO error"};
        }
        if (!replacing.commit()) throw SaveFailure{"IO error"};
    } catch (const SaveFailure& failure) {
        // Every SaveFailure, from writing or from commit, surfaces as one SaveIndexFile exception
        // naming the path.
        OMB_THROW(SaveIndexFile, path, OmbString(failure.reason));
    }
    OmbStringBuilder message;
    message << "Dataset index file " << path
            << " saved. Index memory usage: " << static_cast<unsigned long long>(index.memoryUsage()) << " bytes.";
    OmbLog::info(message.str());
}

// --- reading ------------------------------------------------------------------------

void OmbIndexFileStream::fail(const char* reason) const { OMB_THROW(LoadIndexFile, path_, reason); }

void OmbIndexFileStream::read(void* out, std::size_t bytes) {
    // A short read throws LoadIndexFile, so callers never see a partial value.
    if (!in_.read(static_cast<char*>(out), std::streamsize(bytes))) fail("IO error");
}

std::uint32_t OmbIndexFileStream::u32() {
    std::uint32_t value;
    read(&value, sizeof value);
    return value;
}

std::uint16_t OmbIndexFileStream::u16() {
    std::uint16_t value;
    read(&value, sizeof value);
    return value;
}

double OmbIndexFileStream::f64() {
    double value;
    read(&value, sizeof value);
    return value;
}

OmbString OmbIndexFileStream::string() {
    const std::uint32_t length = u32();
    // The length must not exceed the limit or the bytes left, where bytes left is the size minus
    // the position, floored at zero. For example, in a 100-byte file at position 90 a length of 20
    // fails before anything is allocated.
    if (length > OmbIndexFile::maximumStringLength || length > size_ - std::min(size_, position())) fail("IO error");
    std::string text(length, '\0');
    read(text.data(), length);
    return OmbString(text);
}

std::uint64_t OmbIndexFileStream::position() {
    const std::streamoff at = in_.tellg();
    if (at < 0) fail("IO error");
    return std::uint64_t(at);
}

void OmbIndexFileStream::seek(std::uint64_t position) {
    // A seek past the measured size is refused.
    if (position > size_ || !in_.seekg(std::streamoff(position))) fail("IO error");
}

struct OmbIndexFileReader::Node {
    std::vector<Box> boxes;
    // Child offsets in a directory, file numbers in a leaf.
    std::vector<std::uint32_t> references;
};

OmbIndexFileReader::OmbIndexFileReader() = default;

OmbIndexFileReader::~OmbIndexFileReader() = default;

bool OmbIndexFileReader::open(const OmbString& path) {
    auto file = std::make_unique<std::ifstream>(std::string(path.view()), std::ios::binary);
    if (!*file) return false;
    open(std::move(file), path);
    return true;
}

void OmbIndexFileReader::open(std::unique_ptr<std::istream> in, const OmbString& name) {
    file_ = std::move(in);
    // The size is measured by seeking to the end; if tellg fails, the size counts as 0.
    file_->seekg(0, std::ios::end);
    const std::streamoff size = file_->tellg();
    file_->seekg(0);
    stream_ = std::make_unique<OmbIndexFileStream>(*file_, name, size < 0 ? 0 : std::uint64_t(size));
    const int first = file_->peek();
    // A file starting with either of these two bytes is refused as the old format before the magic
    // number is read.
    if (first == 'T' || first == 0xBB) stream_->fail("Old file format not supported");
    if (stream_->u32() != OmbIndexFile::magic) stream_->fail("Bad filetype");
    if (stream_->u32() != OmbIndexFile::version) stream_->fail("Wrong version");
    const double minX = stream_->f64(), maxX = stream_->f64(), minY = stream_->f64(), maxY = stream_->f64();
    // The file stores xmin, xmax, ymin, ymax; they are reordered here for OmbRect's constructor.
    bounds_ = OmbRect(minX, minY, maxX, maxY);
}

std::vector<OmbString> OmbIndexFileReader::readFilesAndTree() {
    OmbIndexFileStream& in = *stream_;
    fileCount_ = in.u32();
    // Every name takes at least its length field.
    if (fileCount_ > (in.size() - std::min(in.size(), in.position())) / 4) in.fail("IO error");
    std::vector<OmbString> files;
    files.reserve(fileCount_);
    for (std::uint32_t i = 0; i < fileCount_; ++i) files.push_back(in.string());
    small_ = fileCount_ < 65536;
    const std::int32_t height = in.i32();
    if (height >= 0) in.fail("invalid file format, height expected to be positive");
    // Five entries a node at least halve nothing beyond 64 levels.
    if (height < -64) in.fail("Damaged index tree");
    height_ = -height;
    treeEnd_ = in.u32();
    treeStart_ = in.position();
    // The tree end must not come before the tree start and must leave 4 bytes for the trailing
    // zero.
    if (treeEnd_ < treeStart_ || treeEnd_ + 4 > in.size()) in.fail("IO error");
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // The root is read at once at level height_ - 1 and cached; const_cast is needed because
        // nodeAt returns a const node.
        root_ = const_cast<Node*>(&nodeAt(treeStart_, height_ - 1));
    }
    in.seek(treeEnd_);
    // The word at the tree's end must be the writer's trailing zero.
    if (in.u32() != 0) in.fail("IO error");
    return files;
}

const OmbIndexFileReader::Node& OmbIndexFileReader::nodeAt(std::uint64_t offset, int level) {
    // byOffset_ is sorted by offset. A pair with a null pointer sorts at or before a real entry at
    // the same offset, so a cached node is found here.
    const auto found = std::lower_bound(byOffset_.begin(), byOffset_.end(), std::make_pair(offset, (Node*)nullptr));
    if (found != byOffset_.end() && found->first == offset) return *found->second;
    OmbIndexFileStream& in = *stream_;
    // The node's 4-byte count must lie inside the tree.
    if (offset < treeStart_ || offset + 4 > treeEnd_) in.fail("Damaged index tree");
    in.seek(offset);
    const std::uint32_t count = in.u32();
    // For example, a leaf entry with 16-bit file numbers takes 10 bytes, and a directory entry
    // takes 12.
    const std::uint64_t entryBytes = 8 + (level > 0 || !small_ ? 4 : 2);
    // The count is bounded by the bytes left before the tree end, so a damaged count cannot force
    // a huge allocation.
    if (count > (treeEnd_ - in.position()) / entryBytes) in.fail("Damaged index tree");
    auto node = std::make_unique<Node>();
    node->boxes.resize(count);
    node->references.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Box& b = node->boxes[i];
        b.x0 = in.u16(), b.y0 = in.u16(), b.x1 = in.u16(), b.y1 = in.u16();
        const std::uint32_t reference = level > 0 || !small_ ? in.u32() : in.u16();
        // Children lie after their parent, so a damaged offset cannot loop.
        if (level > 0 && (reference <= offset || reference + 4 > treeEnd_)) in.fail("Damaged index tree");
        // Each file number must index the list read in readFilesAndTree.
        if (level == 0 && reference >= fileCount_) in.fail("Damaged index tree: a file number beyond the files");
        node->references[i] = reference;
    }
    Node* kept = node.get();
    // nodes_ owns every node. Inserting at lower_bound keeps byOffset_ sorted for later lookups.
    nodes_.push_back(std::move(node));
    byOffset_.insert(std::lower_bound(byOffset_.begin(), byOffset_.end(), std::make_pair(offset, (Node*)nullptr)),
                     {offset, kept});
    return *kept;
}

bool OmbIndexFileReader::visitNode(const Node& node, int level, const Box& window,
                                   const std::function<bool(std::uint32_t)>& visit) {
    for (std::size_t i = 0; i < node.boxes.size(); ++i) {
        // Overlap is tested on quantized boxes, both the stored ones and the quantized window.
        if (!node.boxes[i].overlaps(window)) continue;
        if (level == 0) {
            // A visit returning false stops the whole walk, all the way up through the recursion.
            if (!visit(node.references[i])) return false;
        } else if (!visitNode(nodeAt(node.references[i], level - 1), level - 1, window, visit)) {
            return false;
        }
    }
    return true;
}

void OmbIndexFileReader::query(const OmbRect& window, const std::function<bool(std::uint32_t)>& visit) {
    // Nothing is visited if the tree has not been read or the window misses the bounds entirely.
    if (!root_ || !window.overlap(bounds_)) return;
    const OmbBoxQuantizer quantizer(bounds_.xmin, bounds_.ymin, bounds_.xmax, bounds_.ymax);
    // The lock is held for the whole walk because nodeAt shares one stream and cache; visit is
    // called while it is held.
    const std::lock_guard<std::mutex> guard(lock_);
    visitNode(*root_, height_ - 1, quantizer.window(window.xmin, window.ymin, window.xmax, window.ymax), visit);
}

std::size_t OmbIndexFileReader::loadAll() {
    std::size_t entries = 0;
    if (!root_) return 0;
    const std::lock_guard<std::mutex> guard(lock_);
    // The full 16-bit range overlaps every box, so every node is loaded into the cache and every
    // leaf entry is counted.
    const Box everything{0, 0, 65535, 65535};
    visitNode(*root_, height_ - 1, everything, [&entries](std::uint32_t) {
        ++entries;
        return true;
    });
    return entries;
}

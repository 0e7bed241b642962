// OmbRStarTree: an R*-tree of axis-parallel boxes with a small data item
// each (a file number, an index, a pointer), after Beckmann, Kriegel,
// Schneider and Seeger, "The R*-tree: an efficient and robust access method
// for points and rectangles" (SIGMOD 1990).
//
// Nodes hold up to six entries: the sixth overflows. The first overflow at a
// level during one insertion reinserts the 30% of entries farthest from the
// node's centre from the root; a second one splits the node (axis of the
// least margin sum, then the distribution of least overlap, then least
// area). A removal that leaves a node below the underflow cut-off (3, or 1
// or 2 when set) dissolves the node and reinserts its entries.
//
// Boxes are closed: touching counts as overlapping. Coord may be any
// arithmetic type; the heuristics compute in double. Nodes live in one pool
// and name their children by 32-bit number; a node keeps its five boxes
// coordinate by coordinate, then their children or data, so a node of
// 16-bit boxes and 32-bit data is one 64-byte cache line (the sixth entry
// of an overflow only ever lives in a temporary) whose five overlap tests
// are one vector compare. Queries walk the tree a level at a time and
// prefetch the next level's nodes, so the memory waits of one level
// overlap. Dependency-free.
//
// One thread at a time may change a tree; queries alone may run together.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

template <class Coord>
struct OmbBox {
    Coord x0, y0, x1, y1;

    bool overlaps(const OmbBox& b) const { return x0 <= b.x1 && b.x0 <= x1 && y0 <= b.y1 && b.y0 <= y1; }
    bool covers(const OmbBox& b) const { return x0 <= b.x0 && y0 <= b.y0 && b.x1 <= x1 && b.y1 <= y1; }
    void include(const OmbBox& b) {
        x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    }
    double area() const { return (double(x1) - double(x0)) * (double(y1) - double(y0)); }
    double margin() const { return (double(x1) - double(x0)) + (double(y1) - double(y0)); }
    friend bool operator==(const OmbBox&, const OmbBox&) = default;
};

template <class Coord>
double Omb_overlapArea(const OmbBox<Coord>& a, const OmbBox<Coord>& b) {
    const double w = std::min(double(a.x1), double(b.x1)) - std::max(double(a.x0), double(b.x0));
    const double h = std::min(double(a.y1), double(b.y1)) - std::max(double(a.y0), double(b.y0));
    return w > 0 && h > 0 ? w * h : 0;
}

template <class Coord, class Data>
class OmbRStarTree {
    static_assert(std::is_trivially_copyable_v<Data>, "data items are kept in node unions");

public:
    using Box = OmbBox<Coord>;
    static constexpr int capacity = 6;  // the sixth entry overflows

    OmbRStarTree() = default;
    OmbRStarTree(const OmbRStarTree&) = delete;
    OmbRStarTree& operator=(const OmbRStarTree&) = delete;
    ~OmbRStarTree() = default;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Levels of nodes: 1 for a lone leaf, 0 when empty.
    int height() const noexcept { return root_ != none ? rootLevel_ + 1 : 0; }
    std::size_t nodeCount() const noexcept { return allocated_ - free_.size(); }
    static constexpr std::size_t nodeBytes() noexcept { return sizeof(Node); }
    std::size_t memoryUsage() const noexcept {
        return (chunks_.size() << chunkBits) * sizeof(Node) + free_.capacity() * sizeof(NodeId) + sizeof(*this);
    }
    // The box round everything; meaningless when empty.
    Box bounds() const { return root_ != none ? boundsOf(node(root_)) : Box{}; }

    // 1 or 2; anything else is ignored.
    void setUnderflowCutOff(int cutOff) {
        if (cutOff == 1 || cutOff == 2) underflowCutOff_ = cutOff;
    }

    void insert(const Box& box, const Data& data) {
        Entry e;
        e.box = box;
        e.slot.data = data;
        reinsertedLevels_ = 0;
        insertEntry(e, 0);
        ++size_;
        flushReinserts();
    }

    // Removes one entry with this box and data; false when there is none.
    bool remove(const Box& box, const Data& data) {
        if (root_ == none) return false;
        std::vector<Pending> orphans;
        if (!removeFrom(root_, rootLevel_, box, data, orphans)) return false;
        --size_;
        if (node(root_).count == 0) {
            release(root_);
            root_ = none;
            rootLevel_ = 0;
        }
        reinsertedLevels_ = ~0u;  // orphans go back without further reinsertion
        for (const Pending& o : orphans) reinsertOrphan(o.entry, o.level);
        shrinkRoot();
        return true;
    }

    void clear() {
        chunks_.clear();
        free_.clear();
        allocated_ = 0;
        root_ = none;
        size_ = 0;
        rootLevel_ = 0;
    }

    // Calls visit(box, data) for every entry whose box overlaps the window;
    // visit returns false to stop. Returns false when stopped.
    template <class Visit>
    bool windowQuery(const Box& window, Visit&& visit) const {
        return root_ == none || queryByLevel(window, visit);
    }
    // The data items whose boxes overlap the window, appended to out.
    void query(const Box& window, std::vector<Data>& out) const {
        windowQuery(window, [&out](const Box&, const Data& d) {
            out.push_back(d);
            return true;
        });
    }

private:
    using NodeId = std::uint32_t;

public:
    // A node seen from outside, for writers of the tree's structure: its
    // level (0 for a leaf), its entries' boxes, and per entry the data (in
    // a leaf) or the child node.
    class NodeView {
    public:
        int level() const noexcept { return level_; }
        int count() const { return tree_->node(id_).count; }
        Box box(int i) const { return tree_->node(id_).box(i); }
        const Data& data(int i) const { return tree_->node(id_).slots[i].data; }
        NodeView child(int i) const { return {tree_, tree_->node(id_).slots[i].child, level_ - 1}; }

    private:
        friend class OmbRStarTree;
        NodeView(const OmbRStarTree* tree, NodeId id, int level) : tree_(tree), id_(id), level_(level) {}
        const OmbRStarTree* tree_;
        NodeId id_;
        int level_;
    };
    // The root; only for a tree that is not empty.
    NodeView root() const { return {this, root_, rootLevel_}; }

private:
    static constexpr NodeId none = ~NodeId(0);
    static constexpr int stored = capacity - 1;

    union Slot {
        NodeId child;
        Data data;
    };
    struct Entry {
        Box box;
        Slot slot;
    };
    // Coordinates by kind (all x0, then all y0, ...) so that the overlap
    // tests of a node's five boxes run side by side.
    struct alignas(64) Node {
        Coord x0[stored], y0[stored], x1[stored], y1[stored];
        Slot slots[stored];
        std::uint8_t count = 0;

        Box box(int i) const { return {x0[i], y0[i], x1[i], y1[i]}; }
        void setBox(int i, const Box& b) { x0[i] = b.x0, y0[i] = b.y0, x1[i] = b.x1, y1[i] = b.y1; }
        Entry entry(int i) const { return {box(i), slots[i]}; }
        void set(int i, const Entry& e) { setBox(i, e.box), slots[i] = e.slot; }
        void push(const Entry& e) { set(count++, e); }
        // Moves the last entry into slot i.
        void erase(int i) { set(i, entry(--count)); }
        // Bit i set when box i overlaps the window.
        unsigned overlapping(const Box& w) const {
#if defined(__SSE2__)
            if constexpr (std::is_same_v<Coord, std::uint16_t>) {
                // Eight lanes compared at once; the three beyond the fifth
                // read the next coordinate kind and are masked off. SSE2
                // compares signed, so both sides are moved by 0x8000.
                const __m128i flip = _mm_set1_epi16(-0x8000);
                const auto lanes = [&](const Coord* p) {
                    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip);
                };
                const auto all = [&](Coord v) { return _mm_xor_si128(_mm_set1_epi16(short(v)), flip); };
                const __m128i misses = _mm_or_si128(
                    _mm_or_si128(_mm_cmpgt_epi16(lanes(x0), all(w.x1)), _mm_cmpgt_epi16(all(w.x0), lanes(x1))),
                    _mm_or_si128(_mm_cmpgt_epi16(lanes(y0), all(w.y1)), _mm_cmpgt_epi16(all(w.y0), lanes(y1))));
                return ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(misses, misses))) & ((1u << count) - 1);
            }
#endif
            unsigned mask = 0;
            for (int i = 0; i < count; ++i)
                if (x0[i] <= w.x1 && w.x0 <= x1[i] && y0[i] <= w.y1 && w.y0 <= y1[i]) mask |= 1u << i;
            return mask;
        }
    };
    // A node's entries with one more: what overflow treatment works on.
    struct Overfull {
        std::array<Entry, capacity> entries;
        int count = 0;
    };
    struct Pending {
        Entry entry;
        int level;
    };

    // The pool keeps nodes in place as it grows (chunks of 4096 never
    // move), so references stay valid while an insertion splits nodes.
    static constexpr int chunkBits = 12;
    Node& node(NodeId id) { return chunks_[id >> chunkBits][id & ((1u << chunkBits) - 1)]; }
    const Node& node(NodeId id) const { return chunks_[id >> chunkBits][id & ((1u << chunkBits) - 1)]; }
    NodeId allocate() {
        if (!free_.empty()) {
            const NodeId id = free_.back();
            free_.pop_back();
            node(id) = Node();
            return id;
        }
        if ((allocated_ >> chunkBits) == chunks_.size())
            chunks_.push_back(std::make_unique<Node[]>(std::size_t(1) << chunkBits));
        return allocated_++;
    }
    void release(NodeId id) { free_.push_back(id); }

    static Box boundsOf(const Node& n) {
        Box b = n.box(0);
        for (int i = 1; i < n.count; ++i) b.include(n.box(i));
        return b;
    }

    // Level by level from the root, so that the nodes a level needs are
    // fetched from memory together; a level wider than the buffers goes on
    // depth first for the rest.
    template <class Visit>
    bool queryByLevel(const Box& window, Visit& visit) const {
        constexpr int width = 32;
        NodeId buffers[2][width];
        NodeId* frontier = buffers[0];
        NodeId* next = buffers[1];
        int count = 1;
        frontier[0] = root_;
        for (int level = rootLevel_; level > 0; --level) {
            int nextCount = 0;
            for (int k = 0; k < count; ++k) {
                const Node& n = node(frontier[k]);
                for (unsigned hits = n.overlapping(window); hits; hits &= hits - 1) {
                    const NodeId child = n.slots[__builtin_ctz(hits)].child;
                    if (nextCount == width) {
                        if (!query(child, window, visit, level - 1)) return false;
                        continue;
                    }
                    next[nextCount++] = child;
                    __builtin_prefetch(&node(child));
                }
            }
            std::swap(frontier, next);
            count = nextCount;
        }
        for (int k = 0; k < count; ++k)
            if (!visitLeaf(node(frontier[k]), window, visit)) return false;
        return true;
    }

    // The leaf's entries that overlap the window, to visit.
    template <class Visit>
    static bool visitLeaf(const Node& leaf, const Box& window, Visit& visit) {
        for (unsigned hits = leaf.overlapping(window); hits; hits &= hits - 1) {
            const int i = __builtin_ctz(hits);
            if (!visit(leaf.box(i), leaf.slots[i].data)) return false;
        }
        return true;
    }

    template <class Visit>
    bool query(NodeId id, const Box& window, Visit& visit, int level) const {
        const Node& n = node(id);
        if (level == 0) return visitLeaf(n, window, visit);
        // The children to visit are fetched from memory together.
        NodeId children[stored];
        int count = 0;
        for (unsigned hits = n.overlapping(window); hits; hits &= hits - 1) {
            const NodeId child = n.slots[__builtin_ctz(hits)].child;
            children[count++] = child;
            __builtin_prefetch(&node(child));
        }
        for (int k = 0; k < count; ++k)
            if (!query(children[k], window, visit, level - 1)) return false;
        return true;
    }

    void insertEntry(const Entry& e, int level) {
        if (root_ == none) {
            root_ = allocate();
            rootLevel_ = 0;
        }
        const NodeId sibling = insertAt(root_, rootLevel_, e, level);
        if (sibling == none) return;
        const NodeId root = allocate();
        Node& r = node(root);
        r.push({boundsOf(node(root_)), Slot{root_}});
        r.push({boundsOf(node(sibling)), Slot{sibling}});
        root_ = root;
        ++rootLevel_;
    }

    void flushReinserts() {
        while (!pending_.empty()) {
            const Pending p = pending_.back();
            pending_.pop_back();
            insertEntry(p.entry, p.level);
        }
    }

    // Puts e into the subtree of node at the target level; returns a new
    // sibling of node when node had to split.
    NodeId insertAt(NodeId id, int nodeLevel, const Entry& e, int targetLevel) {
        Node& n = node(id);
        if (nodeLevel == targetLevel) return add(n, nodeLevel, e);
        const int i = chooseSubtree(n, e.box, nodeLevel);
        const NodeId child = n.slots[i].child;
        const NodeId sibling = insertAt(child, nodeLevel - 1, e, targetLevel);
        n.setBox(i, boundsOf(node(child)));
        return sibling == none ? none : add(n, nodeLevel, {boundsOf(node(sibling)), Slot{sibling}});
    }

    // Adds an entry; the sixth is overflow: reinsertion once per level and
    // insertion, otherwise a split whose second half is returned.
    NodeId add(Node& n, int level, const Entry& e) {
        if (n.count < stored) {
            n.push(e);
            return none;
        }
        Overfull all;
        for (int i = 0; i < n.count; ++i) all.entries[all.count++] = n.entry(i);
        all.entries[all.count++] = e;
        const unsigned bit = 1u << level;
        if (level != rootLevel_ && !(reinsertedLevels_ & bit)) {
            reinsertedLevels_ |= bit;
            keepNearest(n, all, level);
            return none;
        }
        return split(n, all);
    }

    int chooseSubtree(const Node& n, const Box& box, int nodeLevel) const {
        int best = 0;
        double bestOverlap = std::numeric_limits<double>::infinity(), bestGrowth = bestOverlap, bestArea = bestOverlap;
        for (int i = 0; i < n.count; ++i) {
            const Box current = n.box(i);
            Box grown = current;
            grown.include(box);
            const double area = current.area(), growth = grown.area() - area;
            double overlap = 0;
            // Above the leaves: the least growth of overlap with the siblings.
            if (nodeLevel == 1)
                for (int j = 0; j < n.count; ++j)
                    if (j != i) overlap += Omb_overlapArea(grown, n.box(j)) - Omb_overlapArea(current, n.box(j));
            if (std::tie(overlap, growth, area) < std::tie(bestOverlap, bestGrowth, bestArea))
                best = i, bestOverlap = overlap, bestGrowth = growth, bestArea = area;
        }
        return best;
    }

    // Keeps the entries nearest the centre of them all and queues the 30%
    // farthest for reinsertion at this level.
    void keepNearest(Node& n, Overfull& all, int level) {
        Box b = all.entries[0].box;
        for (int i = 1; i < all.count; ++i) b.include(all.entries[i].box);
        const double cx = (double(b.x0) + double(b.x1)) / 2, cy = (double(b.y0) + double(b.y1)) / 2;
        sortBy(all, [&](const Entry& e) {
            const double dx = (double(e.box.x0) + double(e.box.x1)) / 2 - cx;
            const double dy = (double(e.box.y0) + double(e.box.y1)) / 2 - cy;
            return dx * dx + dy * dy;
        });
        const int kept = all.count - static_cast<int>(std::ceil(0.3 * all.count));
        n.count = 0;
        for (int i = 0; i < kept; ++i) n.push(all.entries[i]);
        for (int i = kept; i < all.count; ++i) pending_.push_back({all.entries[i], level});
    }

    // The R* split: the axis whose sorted distributions have the least
    // margin sum, then its distribution of least overlap (then area). The
    // node keeps the first group; the second becomes a sibling.
    NodeId split(Node& n, const Overfull& all) {
        constexpr int minFill = 2;
        double bestMargin = std::numeric_limits<double>::infinity();
        Overfull chosen;
        for (int axis = 0; axis < 2; ++axis) {
            for (int byUpper = 0; byUpper < 2; ++byUpper) {
                Overfull sorted = all;
                sortBy(sorted, [axis, byUpper](const Entry& e) {
                    return axis == 0 ? (byUpper ? e.box.x1 : e.box.x0) : (byUpper ? e.box.y1 : e.box.y0);
                });
                double margin = 0;
                for (int k = minFill; k <= all.count - minFill; ++k)
                    margin += groupBox(sorted, 0, k).margin() + groupBox(sorted, k, all.count).margin();
                if (margin < bestMargin) bestMargin = margin, chosen = sorted;
            }
        }
        int bestK = minFill;
        double bestOverlap = std::numeric_limits<double>::infinity(), bestArea = bestOverlap;
        for (int k = minFill; k <= all.count - minFill; ++k) {
            const Box a = groupBox(chosen, 0, k), b = groupBox(chosen, k, all.count);
            const double overlap = Omb_overlapArea(a, b), area = a.area() + b.area();
            if (std::tie(overlap, area) < std::tie(bestOverlap, bestArea))
                bestK = k, bestOverlap = overlap, bestArea = area;
        }
        const NodeId siblingId = allocate();
        Node& sibling = node(siblingId);
        n.count = 0;
        for (int i = 0; i < bestK; ++i) n.push(chosen.entries[i]);
        for (int i = bestK; i < all.count; ++i) sibling.push(chosen.entries[i]);
        return siblingId;
    }

    // Insertion sort by a key: six entries at most.
    template <class Key>
    static void sortBy(Overfull& all, const Key& key) {
        for (int i = 1; i < all.count; ++i) {
            const Entry e = all.entries[i];
            int j = i;
            for (; j > 0 && key(e) < key(all.entries[j - 1]); --j) all.entries[j] = all.entries[j - 1];
            all.entries[j] = e;
        }
    }

    static Box groupBox(const Overfull& all, int from, int to) {
        Box b = all.entries[from].box;
        for (int i = from + 1; i < to; ++i) b.include(all.entries[i].box);
        return b;
    }

    // Removes the entry below node; nodes left under the cut-off are taken
    // out and their entries handed back for reinsertion.
    bool removeFrom(NodeId id, int level, const Box& box, const Data& data, std::vector<Pending>& orphans) {
        Node& n = node(id);
        for (int i = 0; i < n.count; ++i) {
            if (level == 0) {
                if (!(n.box(i) == box) || !(n.slots[i].data == data)) continue;
                n.erase(i);
                return true;
            }
            if (!n.box(i).covers(box) || !removeFrom(n.slots[i].child, level - 1, box, data, orphans)) continue;
            const NodeId childId = n.slots[i].child;
            const Node& child = node(childId);
            if (child.count < underflowCutOff_) {
                for (int j = 0; j < child.count; ++j) orphans.push_back({child.entry(j), level - 1});
                release(childId);
                n.erase(i);
            } else {
                n.setBox(i, boundsOf(child));
            }
            return true;
        }
        return false;
    }

    // An entry of a dissolved node goes back at its level; a subtree
    // taller than what is left of the tree goes back leaf entry by entry.
    void reinsertOrphan(const Entry& entry, int level) {
        if (level == 0 || (root_ != none && level <= rootLevel_)) return insertEntry(entry, level);
        std::vector<std::pair<NodeId, int>> stack{{entry.slot.child, level - 1}};
        while (!stack.empty()) {
            const auto [id, nodeLevel] = stack.back();
            stack.pop_back();
            // Copied: inserting may reuse released nodes.
            const Node n = node(id);
            release(id);
            for (int i = 0; i < n.count; ++i) {
                if (nodeLevel == 0)
                    insertEntry(n.entry(i), 0);
                else
                    stack.emplace_back(n.slots[i].child, nodeLevel - 1);
            }
        }
    }

    // An inner root with one child hands the root over.
    void shrinkRoot() {
        while (root_ != none && rootLevel_ > 0 && node(root_).count == 1) {
            const NodeId child = node(root_).slots[0].child;
            release(root_);
            root_ = child;
            --rootLevel_;
        }
    }

    std::vector<std::unique_ptr<Node[]>> chunks_;
    NodeId allocated_ = 0;
    std::vector<NodeId> free_;
    NodeId root_ = none;
    int rootLevel_ = 0;
    std::size_t size_ = 0;
    int underflowCutOff_ = 3;
    unsigned reinsertedLevels_ = 0;
    std::vector<Pending> pending_;
};

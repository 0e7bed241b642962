/*
 * Keeps cached children per node, keyed by 64-bit key and held strongly or weakly, with their
 * sizes summed in size_ and keys filed in buckets. Strong entries are bucketed by generation and
 * weak ones in weakBucket. gcGet touches a child with the node's generation, and gcEvict later
 * uses that mark to refile, evict or park entries, then recurses into child nodes. All node state
 * is under mutex_, which may be the owner's. Every removal moves the reference into a local vector
 * declared before the lock, so it is released only after the lock is left.
 */
#include <oecore/core/cache.h>
#include <oecore/core/globalcache.h>

#include <utility>

void OmbAbstractCacheLeaf::gcGeneration(const OmbRef<OmbCacheGen>& generation) {
    // Declared before the lock, so the replaced generation is released after the mutex is
    // unlocked.
    OmbRef<OmbCacheGen> previous;
    std::lock_guard lock(mutex_);
    previous = std::exchange(generation_, generation);
}

OmbRef<OmbCacheGen> OmbAbstractCacheLeaf::gcGeneration() {
    std::lock_guard lock(mutex_);
    return generation_;
}

// With an owner mutex, the node locks that shared recursive mutex instead of its own.
OmbAbstractCacheNode::OmbAbstractCacheNode(std::recursive_mutex* ownerMutex)
    : mutex_(ownerMutex ? *ownerMutex : ownMutex_) {
    // Both special buckets exist from construction on.
    buckets_[parkedBucket];
    buckets_[weakBucket];
}

std::size_t OmbAbstractCacheNode::gcSize() {
    Guard lock(mutex_);
    return size_;
}

void OmbAbstractCacheNode::gcGeneration(const OmbRef<OmbCacheGen>& generation) {
    OmbRef<OmbCacheGen> previous;
    Guard lock(mutex_);
    previous = std::exchange(generation_, generation);
}

OmbRef<OmbCacheGen> OmbAbstractCacheNode::gcGeneration() {
    Guard lock(mutex_);
    return generation_;
}

void OmbAbstractCacheNode::file(std::uint64_t key, std::uint64_t bucket) { buckets_[bucket].insert(key); }

void OmbAbstractCacheNode::unfile(std::uint64_t key, std::uint64_t bucket) {
    const auto it = buckets_.find(bucket);
    if (it != buckets_.end()) it->second.erase(key);
}

// The caller holds the lock. The reference moves into released, so the child is destroyed only
// when the caller's vector goes, after unlocking.
void OmbAbstractCacheNode::erase(std::unordered_map<std::uint64_t, Entry>::iterator it,
                                 std::vector<OmbCacheRef>& released) {
    unfile(it->first, it->second.bucket);
    size_ -= it->second.size;
    released.push_back(std::move(it->second.ref));
    children_.erase(it);
}

OmbRef<OmbRefCnt> OmbAbstractCacheNode::gcGet(std::uint64_t key) {
    std::vector<OmbCacheRef> released;
    Guard lock(mutex_);
    const auto it = children_.find(key);
    if (it == children_.end()) return OmbRef<OmbRefCnt>();
    const OmbCacheRef& ref = it->second.ref;
    // A weak entry counts only while its target can still be made strong.
    OmbRef<OmbRefCnt> owner = ref.ref() ? ref.ref() : OmbRef<OmbRefCnt>(ref.wref().strong());
    if (!owner) {
        erase(it, released);  // a weakly held child that is gone
        return owner;
    }
    // The key stays in its old bucket. gcEvict sees the new generation and refiles it: if it was
    // filed in 3, touched to 7 and swept at 5, it moves to bucket 7.
    ref.cachable()->gcGeneration(generation_);
    return owner;
}

void OmbAbstractCacheNode::gcAdd(std::uint64_t key, OmbICachable* child) {
    if (!child) return;
    OmbCacheRef ref(child);
    // The size and bucket are read before locking this node. A strong entry is filed under the
    // child's own current generation.
    const std::uint64_t bucket = ref.ref() ? Omb_generationOf(child->gcGeneration()) : weakBucket;
    const std::size_t size = child->gcSize();
    std::vector<OmbCacheRef> released;
    Guard lock(mutex_);
    const auto old = children_.find(key);
    // An entry with the same key is replaced, and its size is taken off first.
    if (old != children_.end()) erase(old, released);
    children_.emplace(key, Entry{std::move(ref), bucket, size});
    file(key, bucket);
    size_ += size;
}

void OmbAbstractCacheNode::gcRemove(std::uint64_t key) {
    std::vector<OmbCacheRef> released;
    Guard lock(mutex_);
    const auto it = children_.find(key);
    if (it != children_.end()) erase(it, released);
}

bool OmbAbstractCacheNode::gcEmpty() {
    Guard lock(mutex_);
    return children_.empty();
}

std::size_t OmbAbstractCacheNode::childCount() {
    Guard lock(mutex_);
    return children_.size();
}

bool OmbAbstractCacheNode::filedIn(std::uint64_t key, std::uint64_t& bucket) {
    Guard lock(mutex_);
    const auto it = children_.find(key);
    if (it == children_.end()) return false;
    bucket = it->second.bucket;
    return true;
}

// fn runs under the lock. A weak child is kept alive by the promoted reference for the duration of
// the call.
void OmbAbstractCacheNode::forEachLiveChild(const std::function<void(OmbICachable&)>& fn) {
    Guard lock(mutex_);
    for (const auto& [key, entry] : children_) {
        if (entry.ref.ref()) {
            fn(*entry.ref.cachable());
        } else if (const OmbRef<OmbWRefCnt> alive = entry.ref.wref().strong()) {
            fn(*entry.ref.cachable());
        }
    }
}

std::size_t OmbAbstractCacheNode::evictOldest(std::size_t count) {
    std::vector<OmbCacheRef> released;
    Guard lock(mutex_);
    // Walks the buckets in ascending key order, skipping weak entries, and removes at most count
    // evictable children.
    for (auto bucket = buckets_.begin(); bucket != buckets_.end() && released.size() < count; ++bucket) {
        if (bucket->first == weakBucket) continue;
        // Each bucket is copied, because erase changes it during the loop.
        for (const std::uint64_t key : std::unordered_set<std::uint64_t>(bucket->second)) {
            if (released.size() == count) break;
            const auto it = children_.find(key);
            if (it->second.ref.cachable()->gcEvictableNow()) erase(it, released);
        }
    }
    return released.size();
}

void OmbAbstractCacheNode::removeAllChildren() {
    std::vector<OmbCacheRef> released;
    Guard lock(mutex_);
    while (!children_.empty()) erase(children_.begin(), released);
}

void OmbAbstractCacheNode::gcEvict(std::uint64_t generation) {
    // Evicted children are released after the mutex is left, so that their
    // destructors may use this node; child nodes are held while they evict.
    std::vector<OmbCacheRef> released;
    std::vector<std::pair<OmbICachable*, OmbRef<OmbRefCnt>>> childNodes;
    {
        Guard lock(mutex_);
        // Weakly held children that no longer exist.
        for (const std::uint64_t key : std::unordered_set<std::uint64_t>(buckets_[weakBucket])) {
            const auto it = children_.find(key);
            if (!it->second.ref.wref().strong()) erase(it, released);
        }
        // Parked children whose time has come.
        for (const std::uint64_t key : std::unordered_set<std::uint64_t>(buckets_[parkedBucket])) {
            const auto it = children_.find(key);
            if (it->second.ref.cachable()->gcEvictableNow()) erase(it, released);
        }
        // The generations older than the one given.
        while (!buckets_.empty() && buckets_.begin()->first < generation) {
            const auto bucket = buckets_.begin();
            const std::unordered_set<std::uint64_t> keys = std::move(bucket->second);
            buckets_.erase(bucket);
            for (const std::uint64_t key : keys) {
                const auto it = children_.find(key);
                OmbICachable* child = it->second.ref.cachable();
                const std::uint64_t touched = Omb_generationOf(child->gcGeneration());
                if (touched >= generation) {
                    it->second.bucket = touched;  // touched since it was filed
                    file(key, touched);
                } else if (child->gcEvictableNow()) {
                    erase(it, released);
                } else {
                    it->second.bucket = parkedBucket;
                    file(key, parkedBucket);
                }
            }
        }
        // Live child nodes are collected with a strong hold, so they stay alive for the recursive
        // sweep after the lock is left.
        for (const auto& [key, entry] : children_) {
            OmbICachable* child = entry.ref.cachable();
            if (entry.ref.ref()) {
                if (!child->gcIsCacheLeaf()) childNodes.emplace_back(child, entry.ref.ref());
            } else if (OmbRef<OmbWRefCnt> alive = entry.ref.wref().strong()) {
                if (!child->gcIsCacheLeaf()) childNodes.emplace_back(child, OmbRef<OmbRefCnt>(alive));
            }
        }
    }
    for (const auto& [child, hold] : childNodes) child->gcEvict(generation);
}

// Sums the live children's own sizes rather than the recorded size_.
std::size_t OmbCacheRoot::gcSize() {
    std::size_t size = 0;
    forEachLiveChild([&size](OmbICachable& child) { size += child.gcSize(); });
    return size;
}

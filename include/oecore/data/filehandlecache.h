// OmbFileHandleCache: the process-wide limit on files that data sets keep
// open, one third of the process's limit on open files. Multi-file data
// sets count the file objects they keep open against it and, past it, let
// go of their least recently used idle ones; when none is idle they log
// "Maximum number of open files %1% has been exceeded, current count is
// %2%." at warning level once and go on.
//
// Thread safety: every operation may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>

class OmbFileHandleCache {
public:
    static OmbFileHandleCache& instance();

    std::size_t limit() const noexcept { return limit_.load(); }
    // For applications that know better, and for tests.
    void limit(std::size_t limit) noexcept { limit_.store(limit == 0 ? 1 : limit); }
    std::size_t inUse() const noexcept { return inUse_.load(); }

    // Counts one more open file; true while the count stays within the limit.
    bool opened();
    void closed() noexcept;
    // Logs the warning for the current count, once until the count falls
    // within the limit again.
    void reportOverflow();

private:
    OmbFileHandleCache();

    std::atomic<std::size_t> limit_;
    std::atomic<std::size_t> inUse_{0};
    std::atomic<bool> warned_{false};
};

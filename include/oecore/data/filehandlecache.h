// OmbFileHandleCache: the process-wide limit on files that data sets keep
// open, one third of the process's limit on open files. Every data file
// object (OmbDataSetFile) counts as one open file while it lives. Past the
// limit, multi-file data sets let go of their idle file objects, those used
// longest ago first; when none is idle they log "Maximum number of open
// files %1% has been exceeded, current count is %2%." at warning level once
// and go on.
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
    // How many more files are open than the limit allows; 0 within it.
    std::size_t excess() const noexcept;

    void opened() noexcept { ++inUse_; }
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

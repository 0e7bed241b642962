/*
 * Keeps a process-wide count of open file handles against a limit of a third of the process's
 * open-file limit, and warns once each time the count goes above that limit.
 */
#include <oecore/core/log.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/data/filehandlecache.h>

#include <sys/resource.h>

OmbFileHandleCache& OmbFileHandleCache::instance() {
    static OmbFileHandleCache cache;
    return cache;
}

OmbFileHandleCache::OmbFileHandleCache() {
    rlimit files{};
    // An unreadable or infinite limit counts as 1024. For example, rlim_cur 1024 gives a limit of
    // 341, and a soft limit below 3 still gives a limit of 1.
    const std::size_t open =
        getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY ? std::size_t(files.rlim_cur) : 1024;
    limit_.store(open / 3 == 0 ? 1 : open / 3);
}

std::size_t OmbFileHandleCache::excess() const noexcept {
    const std::size_t open = inUse_.load(), limit = limit_.load();
    return open > limit ? open - limit : 0;
}

void OmbFileHandleCache::closed() noexcept {
    // The warning is re-armed only once the count falls back to the limit, so one overflow episode
    // logs one warning.
    if (--inUse_ <= limit_.load()) warned_.store(false);
}

void OmbFileHandleCache::reportOverflow() {
    // exchange lets exactly one caller per episode through, even when several threads overflow at
    // once.
    if (warned_.exchange(true)) return;
    OmbStringBuilder message;
    message << "Maximum number of open files " << static_cast<unsigned long long>(limit_.load())
            << " has been exceeded, current count is " << static_cast<unsigned long long>(inUse_.load()) << ".";
    OmbLog::warning(message.str());
}

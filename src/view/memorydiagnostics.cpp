// Address-space diagnostics of the view: when the settings name a file
// (MEMORY_FRAGMENTATION_LOG_FILE, or the environment's
// OMBRAVEL_ENGINE_MEMORY_FRAGMENTATION_LOG), at most every ten seconds the
// largest free and reserved ranges of the process's address space, read
// from /proc/self/maps, are logged and appended to that file.
#include <oecore/core/log.h>
#include <oecore/core/readerwriterlock.h>
#include <oecore/core/runtime.h>
#include <oecore/core/settingsfile.h>
#include <oecore/core/stringutils.h>
#include <oecore/view/view.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The highest address of the user half of a 64-bit address space.
constexpr std::uint64_t userSpaceEnd = 0x800000000000ULL;

struct LargestRanges {
    std::vector<std::uint64_t> free, reserved;
};

// The three largest of each kind, in MB, largest first.
LargestRanges largestRanges() {
    LargestRanges ranges;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::uint64_t previousEnd = 0;
    while (std::getline(maps, line)) {
        std::uint64_t start = 0, end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %4s", &start, &end, permissions) != 3) continue;
        if (start >= userSpaceEnd) break;
        if (start > previousEnd) ranges.free.push_back(start - previousEnd);
        // Mapped without any access: address space held back, not used.
        if (std::string(permissions).substr(0, 3) == "---") ranges.reserved.push_back(end - start);
        previousEnd = end;
    }
    if (previousEnd < userSpaceEnd) ranges.free.push_back(userSpaceEnd - previousEnd);
    for (std::vector<std::uint64_t>* sizes : {&ranges.free, &ranges.reserved}) {
        std::sort(sizes->rbegin(), sizes->rend());
        sizes->resize(3, 0);
        for (std::uint64_t& size : *sizes) size >>= 20;
    }
    return ranges;
}

std::string listed(const std::vector<std::uint64_t>& mb) {
    return std::to_string(mb[0]) + ", " + std::to_string(mb[1]) + ", " + std::to_string(mb[2]);
}

std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

void OmbView::checkMemoryFragmentation() const {
    const OmbRef<OmbSettingsFile>& settings = OmbRuntime::settings();
    if (!settings || settings->memoryFragmentationLog().empty()) return;
    static std::mutex mutex;
    static std::chrono::steady_clock::time_point last{};
    {
        const std::lock_guard<std::mutex> guard(mutex);
        const auto t = std::chrono::steady_clock::now();
        if (last != std::chrono::steady_clock::time_point{} && t - last < std::chrono::seconds(10)) return;
        last = t;
    }
    const OmbAcquireWriterLock writing(OmbRuntime::configurationLock());
    const LargestRanges ranges = largestRanges();
    const std::string free = "Largest free address ranges (MB): " + listed(ranges.free);
    const std::string reserved = "Largest reserved address ranges (MB): " + listed(ranges.reserved);
    OmbLog::info(OmbString(free));
    OmbLog::info(OmbString(reserved));
    std::ofstream file(std::string(settings->memoryFragmentationLog()), std::ios::app);
    const std::string stamp = now();
    file << '[' << stamp << "]: " << free << '\n' << '[' << stamp << "]: " << reserved << '\n';
}

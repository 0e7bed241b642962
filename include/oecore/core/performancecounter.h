// OmbPerformanceCounter: how often a piece of work ran and how long it took
// in all, for the statistics of operators and layers.
//
// Thread safety: one thread at a time; operators that serve several
// threads keep a counter per caller.
#pragma once

#include <chrono>
#include <cstdint>

class OmbPerformanceCounter {
public:
    using Clock = std::chrono::steady_clock;

    void start() noexcept {
        if (depth_++ == 0) started_ = Clock::now();
    }
    void stop() noexcept {
        if (depth_ == 0 || --depth_ > 0) return;
        total_ += Clock::now() - started_;
        ++calls_;
    }
    void reset() noexcept { *this = OmbPerformanceCounter(); }

    // Completed timings; nested start/stop pairs count once.
    std::uint64_t calls() const noexcept { return calls_; }
    Clock::duration total() const noexcept { return total_; }
    double seconds() const noexcept { return std::chrono::duration<double>(total_).count(); }
    // What the work produced, counted by whoever does it (features read).
    std::uint64_t items() const noexcept { return items_; }
    void addItems(std::uint64_t count) noexcept { items_ += count; }

private:
    Clock::time_point started_{};
    Clock::duration total_{};
    std::uint64_t calls_ = 0;
    std::uint64_t items_ = 0;
    int depth_ = 0;
};

// Times a scope.
class OmbPerformanceCounterScope {
public:
    explicit OmbPerformanceCounterScope(OmbPerformanceCounter& counter) noexcept : counter_(counter) {
        counter_.start();
    }
    ~OmbPerformanceCounterScope() { counter_.stop(); }
    OmbPerformanceCounterScope(const OmbPerformanceCounterScope&) = delete;
    OmbPerformanceCounterScope& operator=(const OmbPerformanceCounterScope&) = delete;

private:
    OmbPerformanceCounter& counter_;
};

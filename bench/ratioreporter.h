// Runs the registered benchmarks and prints, for each pair of an OECore
// benchmark and its peer, the ratio of their times (below 1: OECore is
// faster). With repetitions, each side's best repetition counts: the
// machines these run on are shared, and others' load only ever adds time.
// Benchmarks that report memory in an "MB" counter get that ratio too.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using BenchmarkPairs = std::vector<std::pair<std::string, std::string>>;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(BenchmarkPairs pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            // Named without the run settings (iterations, repetitions).
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const auto [it, added] = times_.emplace(name, run.GetAdjustedRealTime());
            if (!added) it->second = std::min(it->second, run.GetAdjustedRealTime());
            if (const auto mb = run.counters.find("MB"); mb != run.counters.end()) megabytes_[name] = mb->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nratio (OECore / peer; below 1 is faster):\n");
        printRatios(times_);
        if (megabytes_.empty()) return;
        std::printf("\nmemory ratio (OECore / peer; below 1 is smaller):\n");
        printRatios(megabytes_);
    }

private:
    void printRatios(const std::map<std::string, double>& values) const {
        for (const auto& [ours, theirs] : pairs_) {
            const auto a = values.find(ours);
            const auto b = values.find(theirs);
            if (a == values.end() || b == values.end() || b->second <= 0) continue;
            std::printf("  %-36s / %-36s %6.2f\n", ours.c_str(), theirs.c_str(), a->second / b->second);
        }
    }

    BenchmarkPairs pairs_;
    std::map<std::string, double> times_;
    std::map<std::string, double> megabytes_;
};

// The process is made multi-threaded first: libstdc++ switches shared_ptr
// to plain, non-atomic counting while a process has only one thread, which
// no process using OECore is (the cache collector runs from start-up).
inline int runWithRatios(int argc, char** argv, BenchmarkPairs pairs) {
    std::thread([] {}).join();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

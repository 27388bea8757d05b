// The ratios the benchmarks are judged by: one table of rows drives both the
// printout and scripts/bench.sh --check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace SornBench {

/// One figure of one benchmark: its time per iteration in ns, or a counter.
struct Quantity {
    std::string benchmark;
    std::string counter; // empty: the time
};

enum class Goal { kNone, kAtMost, kAtLeast };

/// A ratio between quantities of the same run, with its goal and what its
/// floor (or reference) includes.
struct Row {
    std::string section;
    std::string label;
    std::vector<Quantity> quantities; // the first is the one measured
    double (*formula)(const std::vector<double>& values);
    Goal goal = Goal::kNone;
    double target = 0.0;
    std::string includes;
};

/// Every row, in the order printed.
std::vector<Row> RatioRows();

/// The thread counts of the threads benchmarks: 1, 2, 4, 8 and all cores.
std::vector<int> ThreadCounts();
/// The key counts of the key benchmarks: 1 to 100k.
std::vector<std::int64_t> KeyCounts();

} // namespace SornBench

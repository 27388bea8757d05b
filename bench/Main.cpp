// Runs the benchmarks, then those that goals are judged on again, then prints
// the ratios the goals are stated in, every one taken from this run. With
// --check it exits 1 when a goal is missed or could not be measured; under
// --benchmark_filter, a goal none of whose benchmarks the filter selects (or
// this build has) is left out rather than judged.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchSetup.h"
#include "bench/Ratios.h"

namespace {

using SornBench::Goal;
using SornBench::Quantity;
using SornBench::Row;

/// One benchmark's figures in one round: one value per repetition, in the order they ran.
struct Series {
    std::vector<double> nanoseconds;
    std::map<std::string, std::vector<double>> counters;
};

/// Rounds in all for the benchmarks a goal is judged on: the first run of
/// everything and further runs of those alone. A goal is judged on the median
/// of its ratio over the rounds, each ratio taken within one round, so a busy
/// spell of the machine moves one round's figure and not the verdict.
constexpr int kGoalRounds = 3;

// Shows the runs as the command line asks (console, JSON, CSV): the aggregates
// alone for a repeated benchmark. Keeps every repetition for the ratios.
class CollectingReporter final : public benchmark::BenchmarkReporter {
public:
    CollectingReporter() : mDisplay(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return mQuiet || mDisplay->ReportContext(context); }
    void Finalize() override
    {
        if (!mQuiet)
            mDisplay->Finalize();
    }

    /// Starts the next round; its runs are kept but not shown.
    void NextRound()
    {
        ++mRound;
        mQuiet = true;
    }
    int Rounds() const { return mRound + 1; }

    /// Whether the runs go out as the console table (anything else is for programs).
    bool IsConsole() const { return dynamic_cast<benchmark::ConsoleReporter*>(mDisplay) != nullptr; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate || run.repetitions <= 1)
                shown.push_back(run);
            mRan.insert(run.run_name.str());
            if (run.error_occurred)
                continue;
            std::vector<Series>& rounds = mSeries[run.run_name.str()];
            rounds.resize(static_cast<std::size_t>(mRound) + 1);
            Series& series = rounds.back();
            // Repetitions come first; a median stands in for them only when
            // they were not reported (--benchmark_report_aggregates_only).
            if (aggregate && (run.aggregate_name != "median" || !series.nanoseconds.empty()))
                continue;
            series.nanoseconds.push_back(run.GetAdjustedRealTime() * Multiplier(run.time_unit));
            for (const auto& [counter, value] : run.counters)
                series.counters[counter].push_back(value.value);
        }
        if (!shown.empty() && !mQuiet)
            mDisplay->ReportRuns(shown);
    }

    /// Whether the benchmark ran in any round, with or without an error.
    bool Ran(const std::string& benchmark) const { return mRan.count(benchmark) != 0; }

    /// The values of a quantity in round, one per repetition; empty when it did not run then.
    std::vector<double> Values(const Quantity& quantity, int round) const
    {
        const auto found = mSeries.find(quantity.benchmark);
        if (found == mSeries.end() || static_cast<std::size_t>(round) >= found->second.size())
            return {};
        const Series& series = found->second[static_cast<std::size_t>(round)];
        if (quantity.counter.empty())
            return series.nanoseconds;
        const auto counter = series.counters.find(quantity.counter);
        return counter == series.counters.end() ? std::vector<double>() : counter->second;
    }

private:
    static double Multiplier(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        default:
            return 1.0;
        }
    }

    benchmark::BenchmarkReporter* mDisplay; // owned by the benchmark library
    std::map<std::string, std::vector<Series>> mSeries; // by round
    std::set<std::string> mRan;
    int mRound = 0;
    bool mQuiet = false; // the further rounds are not shown
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

/// A row's figure: the median over the rounds of its formula over each
/// round's medians, and the lowest and highest value the formula takes over the
/// repetitions paired by their index within a round.
struct Figure {
    bool measured = false;
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
    double first = 0.0; // median of the first quantity, printed beside the ratio
};

/// The figure of one round; its median is that round's formula over its medians.
Figure EvaluateRound(const Row& row, const CollectingReporter& results, int round)
{
    Figure figure;
    std::vector<std::vector<double>> values;
    std::size_t repetitions = static_cast<std::size_t>(-1);
    for (const Quantity& quantity : row.quantities) {
        values.push_back(results.Values(quantity, round));
        repetitions = std::min(repetitions, values.back().size());
        if (values.back().empty() || Median(values.back()) <= 0.0)
            return figure;
    }
    std::vector<double> medians;
    for (const auto& series : values)
        medians.push_back(Median(series));
    figure.measured = true;
    figure.first = medians[0];
    figure.median = row.formula(medians);
    figure.low = figure.high = figure.median;
    for (std::size_t k = 0; k < repetitions; ++k) {
        std::vector<double> paired;
        for (const auto& series : values)
            paired.push_back(series[k]);
        const double value = row.formula(paired);
        figure.low = std::min(figure.low, value);
        figure.high = std::max(figure.high, value);
    }
    return figure;
}

Figure Evaluate(const Row& row, const CollectingReporter& results)
{
    Figure figure;
    std::vector<double> ratios;
    std::vector<double> firsts;
    for (int round = 0; round < results.Rounds(); ++round) {
        const Figure one = EvaluateRound(row, results, round);
        if (!one.measured)
            continue;
        figure.low = ratios.empty() ? one.low : std::min(figure.low, one.low);
        figure.high = ratios.empty() ? one.high : std::max(figure.high, one.high);
        ratios.push_back(one.median);
        firsts.push_back(one.first);
    }
    if (ratios.empty())
        return figure;
    figure.measured = true;
    figure.median = Median(ratios);
    figure.first = Median(firsts);
    return figure;
}

// Whether --benchmark_filter narrows the run (empty, "." and "all" select everything).
bool Filtered()
{
    const std::string filter = benchmark::GetBenchmarkFilter();
    return !filter.empty() && filter != "." && filter != "all";
}

/// Whether a goal row is judged: always in a run of every benchmark, so that a
/// renamed or lost benchmark misses its goal; under a filter, when at least
/// one of its benchmarks ran.
bool Judged(const Row& row, const CollectingReporter& results)
{
    if (!Filtered())
        return true;
    for (const Quantity& quantity : row.quantities) {
        if (results.Ran(quantity.benchmark))
            return true;
    }
    return false;
}

bool Meets(const Row& row, const Figure& figure)
{
    if (row.goal == Goal::kNone)
        return true;
    if (!figure.measured)
        return false;
    return row.goal == Goal::kAtMost ? figure.median <= row.target : figure.median >= row.target;
}

// "812 ns", "18.9 us", "1.2 ms", or a plain number for counters.
std::string Amount(double value, bool time)
{
    char text[32];
    if (!time)
        std::snprintf(text, sizeof text, "%.3g", value);
    else if (value < 1e3)
        std::snprintf(text, sizeof text, "%.1f ns", value);
    else if (value < 1e6)
        std::snprintf(text, sizeof text, "%.1f us", value / 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f ms", value / 1e6);
    return text;
}

/// Prints every row by section; answers the number of goals missed.
int PrintRatios(const std::vector<Row>& rows, const CollectingReporter& results, std::FILE* out)
{
    std::fprintf(out, "\nRatios, all from this run: median (lowest-highest over the repetitions) [goal]\n"
                      "A goal's ratio is the median of the ratios of %d rounds, each taken within its round\n",
                 results.Rounds());
    std::string section;
    int goals = 0;
    int missed = 0;
    int leftOut = 0;
    for (const Row& row : rows) {
        if (row.goal != Goal::kNone && !Judged(row, results)) {
            ++leftOut;
            continue;
        }
        const Figure figure = Evaluate(row, results);
        char goal[32] = "";
        if (row.goal != Goal::kNone)
            std::snprintf(goal, sizeof goal, "[%s %.2fx]", row.goal == Goal::kAtMost ? "<=" : ">=", row.target);
        const bool met = Meets(row, figure);
        goals += row.goal != Goal::kNone;
        missed += !met;
        if (!figure.measured && row.goal == Goal::kNone)
            continue; // filtered out, and no goal hangs on it
        if (row.section != section) {
            section = row.section;
            std::fprintf(out, "\n%s\n", section.c_str());
        }
        if (!figure.measured) {
            std::fprintf(out, "  %-44s %-36s %-11s %s\n", row.label.c_str(), "not measured", goal,
                         met ? "" : "MISSED");
            continue;
        }
        char ratio[64];
        std::snprintf(ratio, sizeof ratio, "%.2fx (%.2f-%.2f)", figure.median, figure.low, figure.high);
        const std::string amount = Amount(figure.first, row.quantities[0].counter.empty());
        std::fprintf(out, "  %-44s %10s %-25s %-11s %-6s %s\n", row.label.c_str(), amount.c_str(), ratio, goal,
                     met ? "" : "MISSED", row.includes.c_str());
    }
    std::fprintf(out, "\nGoals: %d of %d met", goals - missed, goals);
    if (leftOut > 0)
        std::fprintf(out, " (%d more left out by the filter)", leftOut);
    std::fprintf(out, "\n");
    return missed;
}

// "^(a|b)$" for the benchmarks that the goal rows measure and that ran in the
// first round (a filter given on the command line still holds); empty when none.
std::string GoalFilter(const std::vector<Row>& rows, const CollectingReporter& results)
{
    std::set<std::string> names;
    for (const Row& row : rows) {
        if (row.goal == Goal::kNone)
            continue;
        for (const Quantity& quantity : row.quantities) {
            if (!results.Values(quantity, 0).empty())
                names.insert(quantity.benchmark);
        }
    }
    std::string filter;
    for (const std::string& name : names) {
        filter += filter.empty() ? "^(" : "|";
        for (const char c : name) {
            if (std::strchr(".[]{}()*+?^$|\\", c))
                filter += '\\';
            filter += c;
        }
    }
    return filter.empty() ? filter : filter + ")$";
}

/// Takes --check out of the arguments; answers whether it was there.
bool TakeCheckFlag(int& argc, char** argv)
{
    bool check = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0)
            check = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return check;
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = TakeCheckFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SornBench::Setup::Get(); // loads the module before any measurement
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::vector<Row> rows = SornBench::RatioRows();
    const std::string goals = GoalFilter(rows, reporter);
    for (int round = 1; round < kGoalRounds && !goals.empty(); ++round) {
        reporter.NextRound();
        benchmark::RunSpecifiedBenchmarks(&reporter, goals);
    }
    benchmark::Shutdown();
    // Beside JSON or CSV on stdout, the ratios go to stderr.
    const int missed = PrintRatios(rows, reporter, reporter.IsConsole() ? stdout : stderr);
    return check && missed > 0 ? 1 : 0;
}

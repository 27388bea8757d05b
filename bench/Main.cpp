// Runs the benchmarks, then prints the ratios the goals are stated in, every
// one taken from this run. With --check it exits 1 when a goal is missed or
// could not be measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KelSorn/bench/BenchSetup.h"
#include "KelSorn/bench/Ratios.h"

namespace {

using SornBench::Goal;
using SornBench::Quantity;
using SornBench::Row;

/// One benchmark's figures: one value per repetition, in the order they ran.
struct Series {
    std::vector<double> nanoseconds;
    std::map<std::string, std::vector<double>> counters;
};

// Shows the runs as the command line asks (console, JSON, CSV): the aggregates
// alone for a repeated benchmark. Keeps every repetition for the ratios.
class CollectingReporter final : public benchmark::BenchmarkReporter {
public:
    CollectingReporter() : mDisplay(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return mDisplay->ReportContext(context); }
    void Finalize() override { mDisplay->Finalize(); }

    /// Whether the runs go out as the console table (anything else is for programs).
    bool IsConsole() const { return dynamic_cast<benchmark::ConsoleReporter*>(mDisplay) != nullptr; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate || run.repetitions <= 1)
                shown.push_back(run);
            if (run.error_occurred)
                continue;
            Series& series = mSeries[run.run_name.str()];
            // Repetitions come first; a median stands in for them only when
            // they were not reported (--benchmark_report_aggregates_only).
            if (aggregate && (run.aggregate_name != "median" || !series.nanoseconds.empty()))
                continue;
            series.nanoseconds.push_back(run.GetAdjustedRealTime() * Multiplier(run.time_unit));
            for (const auto& [counter, value] : run.counters)
                series.counters[counter].push_back(value.value);
        }
        if (!shown.empty())
            mDisplay->ReportRuns(shown);
    }

    /// The values of a quantity, one per repetition; empty when it did not run.
    std::vector<double> Values(const Quantity& quantity) const
    {
        const auto found = mSeries.find(quantity.benchmark);
        if (found == mSeries.end())
            return {};
        if (quantity.counter.empty())
            return found->second.nanoseconds;
        const auto counter = found->second.counters.find(quantity.counter);
        return counter == found->second.counters.end() ? std::vector<double>() : counter->second;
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
    std::map<std::string, Series> mSeries;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

/// A row's figure: its formula over the medians, and the lowest and highest
/// value the formula takes over the repetitions paired by their index.
struct Figure {
    bool measured = false;
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
    double first = 0.0; // median of the first quantity, printed beside the ratio
};

Figure Evaluate(const Row& row, const CollectingReporter& results)
{
    Figure figure;
    std::vector<std::vector<double>> values;
    std::size_t repetitions = static_cast<std::size_t>(-1);
    for (const Quantity& quantity : row.quantities) {
        values.push_back(results.Values(quantity));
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
    std::fprintf(out, "\nRatios, all from this run: median (lowest-highest over the repetitions) [goal]\n");
    std::string section;
    int goals = 0;
    int missed = 0;
    for (const Row& row : rows) {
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
    std::fprintf(out, "\nGoals: %d of %d met\n", goals - missed, goals);
    return missed;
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
    benchmark::Shutdown();
    // Beside JSON or CSV on stdout, the ratios go to stderr.
    const int missed = PrintRatios(SornBench::RatioRows(), reporter, reporter.IsConsole() ? stdout : stderr);
    return check && missed > 0 ? 1 : 0;
}

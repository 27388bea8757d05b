// Runs the benchmarks, then prints the ratios between runs of the same
// process that the goals are stated in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/BenchSetup.h"

namespace {

struct Result {
    double nanoseconds = 0.0;
    std::map<std::string, double> counters;
};

// Shows the runs as the command line asks (console, JSON, CSV) and keeps each
// benchmark's time: its median when repeated.
class CollectingReporter final : public benchmark::BenchmarkReporter {
public:
    CollectingReporter() : mDisplay(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return mDisplay->ReportContext(context); }
    void Finalize() override { mDisplay->Finalize(); }

    /// Whether the runs go out as the console table (anything else is for programs).
    bool IsConsole() const { return dynamic_cast<benchmark::ConsoleReporter*>(mDisplay) != nullptr; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        mDisplay->ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            const std::string name = run.run_name.str();
            if (!median && mMedians.count(name))
                continue;
            Result& result = mResults[name];
            result.nanoseconds = run.GetAdjustedRealTime() * Multiplier(run.time_unit);
            for (const auto& [counter, value] : run.counters)
                result.counters[counter] = value.value;
            if (median)
                mMedians[name] = true;
        }
    }

    /// The time of a benchmark, or 0 when it did not run.
    double Time(const std::string& name) const
    {
        const auto found = mResults.find(name);
        return found == mResults.end() ? 0.0 : found->second.nanoseconds;
    }

    double Counter(const std::string& name, const std::string& counter) const
    {
        const auto found = mResults.find(name);
        if (found == mResults.end())
            return -1.0;
        const auto value = found->second.counters.find(counter);
        return value == found->second.counters.end() ? -1.0 : value->second;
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
    std::map<std::string, Result> mResults;
    std::map<std::string, bool> mMedians;
};

// "1.23x", or "-" when either side did not run.
std::string Ratio(double numerator, double denominator)
{
    if (numerator <= 0.0 || denominator <= 0.0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", numerator / denominator);
    return text;
}

void PrintRatios(const CollectingReporter& results, std::FILE* out)
{
    std::fprintf(out, "\nRatios, all from this run (goals in brackets)\n");
    std::fprintf(out, "\nCached translation against its floor (ordered-map search + call) and its limit (direct call):\n");
    for (const char* kind : {"EnvironmentScene", "EnvironmentReflection", "Light", "SceneEffect"}) {
        for (int keys : {1, 10}) {
            const std::string cached = std::string("Cached/") + kind + "/keys:" + std::to_string(keys);
            if (results.Time(cached) <= 0.0)
                continue;
            const std::string floor = std::string("Floor/") + kind + "/keys:" + std::to_string(keys);
            std::fprintf(out, "  %-36s %7.1f ns  vs floor %-6s [<= 1.2x]  vs direct call %-7s  heap/op %g, objmodel/op %g "
                        "[0]\n",
                        cached.c_str(), results.Time(cached),
                        Ratio(results.Time(cached), results.Time(floor)).c_str(),
                        Ratio(results.Time(cached), results.Time(std::string("Direct/") + kind)).c_str(),
                        results.Counter(cached, "heap/op"), results.Counter(cached, "objmodel/op"));
        }
    }

    const double material = results.Time("Material/Translate");
    const double floor = results.Time("Material/BindingsFloor");
    std::fprintf(out, "\nTranslateMaterial (UseTarvo off) against reading its bindings document safely:\n");
    std::fprintf(out, "  %-36s %7.0f ns  vs floor %-6s [<= 1.1x]\n", "Material/Translate", material,
                Ratio(material, floor).c_str());
    std::fprintf(out, "  %-36s %7.0f ns  vs floor %-6s (the path looked at before opening)\n",
                 "Material/BindingsFloorWithPathStat", results.Time("Material/BindingsFloorWithPathStat"),
                 Ratio(results.Time("Material/BindingsFloorWithPathStat"), floor).c_str());
    std::fprintf(out, "  %-36s %7.0f ns  vs floor %-6s (libxml2 reading the file itself)\n", "Material/BindingsReadFile",
                results.Time("Material/BindingsReadFile"), Ratio(results.Time("Material/BindingsReadFile"), floor).c_str());

    std::fprintf(out, "\nProcedural texture map in a material translation (UseTarvo on against off):\n");
    std::fprintf(out, "  %-9s %-26s %-32s %s\n", "textures", "on, no ray tracer / off", "on, ray tracer reading / off",
                "map cost (on - off), growth from 1");
    const auto map = [&](int toolkit, int textures) {
        return results.Time("Material/Map/toolkit:" + std::to_string(toolkit) + "/textures:" + std::to_string(textures));
    };
    const double base = map(1, 1) - map(0, 1);
    for (int textures : {1, 10, 100, 1000}) {
        const double cost = map(1, textures) - map(0, textures);
        std::fprintf(out, "  %-9d %-26s %-32s %8.0f ns, %s\n", textures, Ratio(map(1, textures), map(0, textures)).c_str(),
                    Ratio(map(2, textures), map(0, textures)).c_str(), cost, Ratio(cost, base).c_str());
    }
    std::fprintf(out, "  clean-up walk alone, ValueAt per entry against one pass over the buckets:");
    for (int textures : {1, 10, 100, 1000}) {
        const std::string suffix = "/textures:" + std::to_string(textures);
        std::fprintf(out, " %d: %s", textures,
                     Ratio(results.Time("Map/WalkByValueAt" + suffix), results.Time("Map/WalkByBuckets" + suffix)).c_str());
    }
    std::fprintf(out, "\n");
    std::fprintf(out, "  object-model blocks per translation with UseTarvo on: %g (off: %g)\n",
                results.Counter("Material/Map/toolkit:1/textures:1", "objmodel/op"),
                results.Counter("Material/Map/toolkit:0/textures:1", "objmodel/op"));

    std::fprintf(out, "\nOpening a generated asset library, per description, against 1000 descriptions and the floor:\n");
    const auto library = [&](int assets) { return results.Time("Library/Open/assets:" + std::to_string(assets)) / assets; };
    for (int assets : {1000, 10000, 100000})
        std::fprintf(out, "  %-36s %7.0f ns  vs 1000 %-6s [<= 1.5x]\n", ("Library/Open/assets:" + std::to_string(assets)).c_str(),
                     library(assets), Ratio(library(assets), library(1000)).c_str());
    std::fprintf(out, "  %-36s %7.0f ns  vs listing and reading every file whole %s\n", "Library/Open/assets:100000",
                 library(100000), Ratio(results.Time("Library/Open/assets:100000"),
                                        results.Time("Library/ReadFloor/assets:100000")).c_str());

    std::fprintf(out, "\nFirst translation of a new translator (module load, and the translator's end) against a later one:\n");
    std::fprintf(out, "  %-36s %7.0f ns  vs Cached/Light/keys:1 %s\n", "FirstTranslation/Light",
                results.Time("FirstTranslation/Light"),
                Ratio(results.Time("FirstTranslation/Light"), results.Time("Cached/Light/keys:1")).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SornBench::Setup::Get(); // loads the module before any measurement
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Beside JSON or CSV on stdout, the ratios go to stderr.
    PrintRatios(reporter, reporter.IsConsole() ? stdout : stderr);
    return 0;
}

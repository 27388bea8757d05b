/*
 * Builds the table that turns raw benchmark results into ratios, without running or timing
 * anything itself. A row holds the names of the measurements it needs, a function that reduces
 * their values to one number, and, for some rows, a bound that number has to meet. The link to the
 * benchmarks is by name alone: the strings put together here must match the registered names and
 * argument labels exactly, and the order of the quantities in a row must be the one its function
 * indexes. RatioRows runs the builders one after another on a shared vector, which they only
 * append to, so their call order is the order of the table.
 */
#include "KelSorn/bench/Ratios.h"

#include "KelSorn/bench/BenchSetup.h"

namespace SornBench {

namespace {

// With two times, below 1 means the first is the faster: 8 ns against 10 ns gives 0.8. With two
// throughputs the sense is reversed, and a larger result is better.
double Ratio(const std::vector<double>& v) { return v[0] / v[1]; }
// Throughput on n threads over that on one, against the same for the ceiling.
double Scaling(const std::vector<double>& v) { return (v[0] / v[1]) / (v[2] / v[3]); }
// How much more (on - off) costs at a size than at the smallest one.
double Growth(const std::vector<double>& v) { return (v[0] - v[1]) / (v[2] - v[3]); }

// Names a benchmark's time; the thread rows build their quantities themselves, because they need
// the items_per_second counter instead.
Quantity Time(const std::string& benchmark) { return {benchmark, ""}; }

void CachedRows(std::vector<Row>& rows)
{
    const std::string section = "Cached translation against its floor and against the bare call of its function";
    for (const Kind each : Kel::Sorn::kKinds) {
        if (!MeasuredCached(each))
            continue;
        const std::string kind = Kel::Sorn::KindName(each);
        const bool light = each == Kind::Light;
        for (int keys : {1, kKeys}) {
            // Light is looked up under one fixed name, so it has no variant with many keys to
            // compare.
            if (light && keys != 1)
                continue;
            const std::string suffix = kind + "/keys:" + std::to_string(keys);
            Row floor{section, "Cached/" + suffix, {Time("Cached/" + suffix), Time("Floor/" + suffix)}, Ratio, Goal::kNone, 0.0, ""};
            floor.includes = light ? "floor: map find of \"Light\", the call, three option reads"
                                   : "floor: the asset's query, map find of its key, the call";
            if (light) {
                // Light alone carries a bound here: at most 0.8 means that against a floor of 10
                // ns the cached call may take 8 ns.
                floor.goal = Goal::kAtMost;
                floor.target = 0.8;
            }
            rows.push_back(floor);
        }
        // Added once per kind, after its floor rows, and always from the one-key run, since the
        // direct call has no key count in its name.
        rows.push_back({section, std::string("  vs Direct/") + kind,
                        {Time("Cached/" + kind + "/keys:1"), Time("Direct/" + kind)},
                        Ratio, Goal::kNone, 0.0, "the bare call through a function pointer"});
    }
}

void KeyRows(std::vector<Row>& rows)
{
    const std::string section = "Cached translation over 1 to 100k keys against its floor over a map of as many";
    for (const Kind each : Kel::Sorn::kKinds) {
        if (!MeasuredOverKeys(each))
            continue;
        const std::string kind = Kel::Sorn::KindName(each);
        for (int random : {0, 1}) {
            for (std::int64_t keys : KeyCounts()) {
                const std::string suffix =
                    kind + "/keys:" + std::to_string(keys) + "/random:" + std::to_string(random);
                Row row{section, "Keys/" + suffix, {Time("Keys/" + suffix), Time("KeysFloor/" + suffix)}, Ratio,
                        Goal::kNone, 0.0,
                        random ? "a random key each call" : "the same key each call"};
                // The bound holds only for a repeated key in a map of 1000 keys or more; smaller
                // maps and random keys are reported without one. At 0.6, a floor of 50 ns allows
                // 30 ns.
                if (!random && keys >= 1000) {
                    row.goal = Goal::kAtMost;
                    row.target = 0.6;
                }
                rows.push_back(row);
            }
        }
    }
}

void MaterialRows(std::vector<Row>& rows)
{
    const std::string section = "TranslateMaterial (UseTarvo off) against finding and reading its bindings document";
    const std::string includes = "floor: list, resolve, the library's look at the file (stat; unless found plain under "
                                 "the same settled stamp: open, fstat, read, close, NUL scan), then the SDK's stat, "
                                 "pread of the file kept open (open, fstat once per stamp), parse, desc, two "
                                 "attributes";
    // These sizes repeat kDocumentSizes of the material benchmark and have to change together with
    // it, as the byte count is part of the name: 10 * 1024 becomes "/bytes:10240".
    for (int bytes : {200, 10 * 1024, 1024 * 1024}) {
        const std::string suffix = "/bytes:" + std::to_string(bytes);
        Row row{section, "Material/Translate" + suffix,
                {Time("Material/Translate" + suffix), Time("Material/BindingsFloorWithPathStat" + suffix)}, Ratio,
                Goal::kNone, 0.0, includes};
        // 1.1 leaves the translation a tenth above the floor, so 22 us against 20 us just meets
        // it.
        if (bytes == 200) { // the size of real bindings documents
            row.goal = Goal::kAtMost;
            row.target = 1.1;
        }
        rows.push_back(row);
    }
    // The benchmarks passed here are registered for 200 bytes only, hence the fixed suffix. They
    // are divided by the same floor as the translation, so their ratios can be set directly beside
    // its own.
    const auto reference = [&](const char* name, const char* what) {
        rows.push_back({section, std::string(name) + "/bytes:200",
                        {Time(std::string(name) + "/bytes:200"), Time("Material/BindingsFloorWithPathStat/bytes:200")},
                        Ratio, Goal::kNone, 0.0, what});
    };
    reference("Material/GetImplementation", "the implementation lookup alone");
    reference("Material/BindingsFloor", "the floor without the list, the resolution, the library's look and the SDK's stat");
    reference("Material/BindingsReadFile", "libxml2 reading the file itself");
}

void MapRows(std::vector<Row>& rows)
{
    const std::string section = "Procedural texture map in a material translation: UseTarvo on against off";
    // The order toolkit, then textures follows the ArgNames of the registered benchmark; swapping
    // them would name a run that does not exist.
    const auto map = [](int toolkit, int textures) {
        return Time("Material/Map/toolkit:" + std::to_string(toolkit) + "/textures:" + std::to_string(textures));
    };
    for (int textures : {1, 10, 100, 1000}) {
        const std::string label = "textures:" + std::to_string(textures);
        rows.push_back({section, label + ", no ray tracer", {map(1, textures), map(0, textures)}, Ratio,
                        Goal::kNone, 0.0, "against UseTarvo off"});
        rows.push_back({section, label + ", ray tracer reading", {map(2, textures), map(0, textures)}, Ratio,
                        Goal::kNone, 0.0, "against UseTarvo off"});
        // Subtracting the run with UseTarvo off leaves the cost of the map itself. With 30 us on
        // and 10 us off, against 12 and 10 for one texture, the growth is 20 / 2 = 10. The row for
        // one texture divides a difference by itself.
        rows.push_back({section, label + ", map cost growth",
                        {map(1, textures), map(0, textures), map(1, 1), map(0, 1)}, Growth, Goal::kNone, 0.0,
                        "(on - off) against (on - off) with one texture"});
    }
    const std::string walk = "Clean-up walk over the recorded textures: one pass against ValueAt per entry";
    for (int textures : {1, 10, 100, 1000}) {
        const std::string suffix = "/textures:" + std::to_string(textures);
        Row row{walk, "Map/VisitInIndexOrder" + suffix,
                {Time("Map/VisitInIndexOrder" + suffix), Time("Map/WalkByValueAt" + suffix)}, Ratio, Goal::kNone,
                0.0, "reference: the earlier walk, ValueAt for each index"};
        // ValueAt starts from the first bucket for each index, so its total work grows much faster
        // than the entry count, while the single pass visits each entry once. The gain is
        // therefore bounded at the largest map: at most a fifth of the earlier time.
        if (textures == 1000) {
            row.goal = Goal::kAtMost;
            row.target = 0.2;
        }
        rows.push_back(row);
    }
}

void ThreadRows(std::vector<Row>& rows)
{
    const std::string section =
        "Separate translators on n threads: throughput scaling from 1 thread against the CPU-only ceiling's";
    // counts.back() stands for all cores below, so the list must not be empty and must end with
    // the full thread count.
    const std::vector<int> counts = ThreadCounts();
    // "/real_time" belongs to the name the benchmark library gives a run measured in wall-clock
    // time; without it the lookup would not match.
    const auto rate = [](const std::string& name, int threads) {
        return Quantity{"Threads/" + name + "/real_time/threads:" + std::to_string(threads), "items_per_second"};
    };
    for (const char* name : {"Material", "CachedLight"}) {
        const bool material = std::string(name) == "Material";
        for (int threads : counts) {
            // On one thread both scalings are a value divided by itself, so the row would say
            // nothing.
            if (threads == 1)
                continue;
            Row row{section, std::string(name) + "/threads:" + std::to_string(threads),
                    {rate(name, threads), rate(name, 1), rate("CpuOnly", threads), rate("CpuOnly", 1)}, Scaling, Goal::kNone, 0.0, ""};
            row.includes = "ceiling: the CPU-only loop on as many threads";
            // Material at every count; cached on all cores.
            if (material || threads == counts.back()) {
                // A lower bound, because these are throughputs. If Material gains 6 times on 8
                // threads and the CPU-only loop 7.5 times, the result is 6 / 7.5 = 0.8, which
                // meets 0.7 but would miss the 0.85 asked of the cached call.
                row.goal = Goal::kAtLeast;
                row.target = material ? 0.7 : 0.85;
            }
            rows.push_back(row);
        }
        // On all cores, also against what code that keeps a core busy gets.
        const int all = counts.back();
        rows.push_back({section, "  vs CpuBusy",
                        {rate(name, all), rate(name, 1), rate("CpuBusy", all), rate("CpuBusy", 1)}, Scaling,
                        Goal::kNone, 0.0, "the four-chain loop on as many threads, for comparison"});
        if (!material)
            rows.push_back({section, "  vs DirectLight",
                            {rate(name, all), rate(name, 1), rate("DirectLight", all), rate("DirectLight", 1)}, Scaling,
                            Goal::kNone, 0.0, "the bare call of the module's function on as many threads"});
    }
    for (int threads : counts)
        if (threads != 1)
            rows.push_back({section, "DirectLight/threads:" + std::to_string(threads),
                            {rate("DirectLight", threads), rate("DirectLight", 1), rate("CpuOnly", threads), rate("CpuOnly", 1)},
                            Scaling, Goal::kNone, 0.0, "the bare call against the ceiling, for comparison"});
    for (const char* name : {"CpuOnly", "CpuBusy"})
        for (int threads : counts) {
            // Plain Ratio here, so the ideal is the thread count and not 1: 380 items per second
            // on four threads against 100 on one gives 3.8.
            if (threads != 1)
                rows.push_back({section, std::string(name) + "/threads:" + std::to_string(threads),
                                {rate(name, threads), rate(name, 1)}, Ratio, Goal::kNone, 0.0,
                                std::string(name) == "CpuOnly" ? "the ceiling itself, against 1 thread"
                                                                : "four independent chains, against 1 thread"});
        }
}

void FirstTranslationRows(std::vector<Row>& rows)
{
    const std::string section = "First translation of a new translator (module already loaded by the process)";
    rows.push_back({section, "FirstTranslation/Light",
                    {Time("FirstTranslation/Light"), Time("FirstTranslation/LightWithEarlierReads")}, Ratio,
                    Goal::kAtMost, 0.6, "against the same with the earlier reads: open, fstat, ELF header, one per program header, close"});
    // Same label as the row before, but divided by a cached call; only the closing text tells the
    // two apart.
    rows.push_back({section, "FirstTranslation/Light", {Time("FirstTranslation/Light"), Time("Cached/Light/keys:1")},
                    Ratio, Goal::kNone, 0.0, "against a cached one"});
}

// Time per description at 10k and 100k descriptions against that at 1000.
double PerDescriptionAt10k(const std::vector<double>& v) { return (v[0] / 10.0) / v[1]; }
// 100 is 100,000 / 1000, the factor in descriptions. If 1000 open in 20 ms and 100,000 in 2400 ms,
// the result is 24 / 20 = 1.2.
double PerDescriptionAt100k(const std::vector<double>& v) { return (v[0] / 100.0) / v[1]; }

void LibraryRows(std::vector<Row>& rows)
{
    const std::string section = "Opening a generated asset library, per description";
    const std::string base = "Library/Open/assets:1000";
    // Opening in linear time gives about 1 and quadratic time about 10 here, or 100 in the next
    // row, so a bound of 1.5 catches growth faster than the library's size.
    rows.push_back({section, "Library/Open/assets:10000", {Time("Library/Open/assets:10000"), Time(base)},
                    PerDescriptionAt10k, Goal::kAtMost, 1.5, "against 1000 descriptions, per description"});
    rows.push_back({section, "Library/Open/assets:100000", {Time("Library/Open/assets:100000"), Time(base)},
                    PerDescriptionAt100k, Goal::kAtMost, 1.5, "against 1000 descriptions, per description"});
    // Both sides handle the same 100,000 files, so no scaling per description is needed.
    rows.push_back({section, "Library/Open/assets:100000",
                    {Time("Library/Open/assets:100000"), Time("Library/ReadFloor/assets:100000")}, Ratio, Goal::kNone,
                    0.0, "floor: listing the folder and reading every file whole, no checks"});
}

} // namespace

std::vector<Row> RatioRows()
{
    std::vector<Row> rows;
    CachedRows(rows);
    KeyRows(rows);
    MaterialRows(rows);
    MapRows(rows);
    ThreadRows(rows);
    FirstTranslationRows(rows);
    LibraryRows(rows);
    return rows;
}

} // namespace SornBench

/*
 * Builds the table of benchmark comparisons: each row names the quantities to fetch, the formula
 * that combines them and, where there is one, the goal. Nothing is measured here. The quantities
 * are found by name, so the text built here must match the registered benchmark names to the
 * letter, arguments included. Formulas read their values by position, so the order of quantities
 * in a row must suit its formula, the measured one first. RatioRows joins the groups in a fixed
 * order, and ThreadCounts and KeyCounts serve both these rows and the registration of the
 * benchmarks, which keeps the two in step.
 */
#include "bench/Ratios.h"

#include <set>
#include <thread>

#include "bench/BenchSetup.h"

namespace SornBench {

namespace {

// For times, below 1 means cheaper than the reference: 80 ns against 100 ns is 0.8. For the rates
// of the CpuOnly rows, above 1 means faster.
double Ratio(const std::vector<double>& v) { return v[0] / v[1]; }
// Throughput on n threads over that on one, against the same for the ceiling.
double Scaling(const std::vector<double>& v) { return (v[0] / v[1]) / (v[2] / v[3]); }
// How much more (on - off) costs at a size than at the smallest one.
double Growth(const std::vector<double>& v) { return (v[0] - v[1]) / (v[2] - v[3]); }

Quantity Time(const std::string& benchmark) { return {benchmark, ""}; }

// One row per key count for each measured kind, then one against the bare call. Only the light's
// floor row carries a goal; the others are there to read.
void CachedRows(std::vector<Row>& rows)
{
    const std::string section = "Cached translation against its floor and against the bare call of its function";
    for (const Kind each : Kel::Sorn::kKinds) {
        // The same test decides which kinds TranslationBench.cpp registers, so no row asks for a
        // benchmark that does not exist.
        if (!MeasuredCached(each))
            continue;
        const std::string kind = Kel::Sorn::KindName(each);
        const bool light = each == Kind::Light;
        for (int keys : {1, kKeys}) {
            // The light has a single constant key and is registered with keys:1 alone.
            if (light && keys != 1)
                continue;
            const std::string suffix = kind + "/keys:" + std::to_string(keys);
            Row floor{section, "Cached/" + suffix, {Time("Cached/" + suffix), Time("Floor/" + suffix)}, Ratio, Goal::kNone, 0.0, ""};
            floor.includes = light ? "floor: map find of \"Light\", the call, three option reads"
                                   : "floor: the asset's query, map find of its key, the call";
            // Met, for example, by 35 ns cached against a floor of 50 ns: 0.7.
            if (light) {
                floor.goal = Goal::kAtMost;
                floor.target = 0.8;
            }
            rows.push_back(floor);
        }
        // Direct takes no key count, so it is set against keys:1, even where this row follows the
        // one for kKeys.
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
                // The arguments must come in the order of the ArgNames at registration, keys
                // before random, as in "/keys:1000/random:0".
                const std::string suffix =
                    kind + "/keys:" + std::to_string(keys) + "/random:" + std::to_string(random);
                Row row{section, "Keys/" + suffix, {Time("Keys/" + suffix), Time("KeysFloor/" + suffix)}, Ratio,
                        Goal::kNone, 0.0,
                        random ? "a random key each call" : "the same key each call"};
                // Of the six key counts, 1000, 10000 and 100000 get a goal, and only with the same
                // key each call.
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
    const std::string includes = "floor: list, resolve, the library's look (stat, open, fstat, pread, NUL scan, "
                                 "close), the SDK's read (open, fstat, pread, close), parse, desc, two attributes";
    // The products are computed before they enter the names: bytes:10240 and bytes:1048576.
    for (int bytes : {200, 10 * 1024, 1024 * 1024}) {
        const std::string suffix = "/bytes:" + std::to_string(bytes);
        Row row{section, "Material/Translate" + suffix,
                {Time("Material/Translate" + suffix), Time("Material/Floor" + suffix)}, Ratio, Goal::kNone, 0.0,
                includes};
        // The goal leaves a tenth above the floor: 10.5 us against 10 us is 1.05 and meets it.
        if (bytes == 200) { // the size of real bindings documents
            row.goal = Goal::kAtMost;
            row.target = 1.1;
        }
        rows.push_back(row);
    }
    // Its own name and the floor's both fix 200 bytes, so a change of the smallest size above must
    // be made here too.
    rows.push_back({section, "Material/GetImplementation/bytes:200",
                    {Time("Material/GetImplementation/bytes:200"), Time("Material/Floor/bytes:200")}, Ratio,
                    Goal::kNone, 0.0, "the implementation lookup alone"});
}

void MapRows(std::vector<Row>& rows)
{
    const std::string section = "Procedural texture map in a material translation: UseTarvo on against off";
    // Toolkit 0 is the reference with UseTarvo off; 1 and 2 are the two cases with it on, without
    // and with a ray tracer reading.
    const auto map = [](int toolkit, int textures) {
        return Time("Material/Map/toolkit:" + std::to_string(toolkit) + "/textures:" + std::to_string(textures));
    };
    for (int textures : {1, 10, 100, 1000}) {
        const std::string label = "textures:" + std::to_string(textures);
        rows.push_back({section, label + ", no ray tracer", {map(1, textures), map(0, textures)}, Ratio,
                        Goal::kNone, 0.0, "against UseTarvo off"});
        rows.push_back({section, label + ", ray tracer reading", {map(2, textures), map(0, textures)}, Ratio,
                        Goal::kNone, 0.0, "against UseTarvo off"});
        // Growth needs on and off at this size, then on and off at one texture. With 520 and 500
        // against 6 and 4 it gives 20 / 2 = 10. The row for one texture compares a difference with
        // itself, so it gives 1 when that difference is not zero.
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
        // At most 0.2 asks the single pass to take a fifth of the reference walk's time or less,
        // at the largest size only.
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
        "Separate translators on n threads: throughput scaling from 1 thread against a yardstick's on as many";
    const std::vector<int> counts = ThreadCounts();
    // The counts ascend, so this is the largest one, not always the number of cores: 16 on 16
    // cores, but 8 on 4.
    const int all = counts.back();
    // Google Benchmark adds "/real_time" for UseRealTime and "/threads:N" for Threads, so both
    // belong to the name. The counter is the one SetItemsProcessed produces, summed over the
    // threads.
    const auto rate = [](const std::string& name, int threads) {
        return Quantity{"Threads/" + name + "/real_time/threads:" + std::to_string(threads), "items_per_second"};
    };
    // name against yardstick on threads threads, with a goal of at least target (0: none).
    const auto scaling = [&](const std::string& label, const std::string& name, const std::string& yardstick,
                             int threads, double target, const std::string& includes) {
        // The order Scaling expects: the measured pair, then the yardstick's. Rates of 700 and 100
        // against 800 and 100 give 7 / 8 = 0.875, which meets a goal of 0.85.
        Row row{section, label,
                {rate(name, threads), rate(name, 1), rate(yardstick, threads), rate(yardstick, 1)}, Scaling,
                target > 0 ? Goal::kAtLeast : Goal::kNone, target, includes};
        rows.push_back(row);
    };
    for (int threads : counts) {
        // On one thread both scalings are 1 by definition.
        if (threads == 1)
            continue;
        const std::string n = "/threads:" + std::to_string(threads);
        // The floor's own system calls (path walks, opens in one folder) stop
        // scaling before the CPU-only loop does: the floor is the yardstick.
        scaling("Material" + n, "Material", "CpuOnly", threads, 0.0, "against the CPU-only loop");
        // This goal holds at every count above one, while the light's 0.9 below applies at the
        // largest count only.
        scaling("  vs MaterialFloor", "Material", "MaterialFloor", threads, 0.85,
                "against the material's floor on as many threads");
        scaling("CachedLight" + n, "CachedLight", "DirectLight", threads, threads == all ? 0.9 : 0.0,
                "against the bare call of the module's light function");
        scaling("  vs CpuOnly", "CachedLight", "CpuOnly", threads, 0.0, "against the CPU-only loop");
    }
    for (const char* name : {"MaterialFloor", "DirectLight", "CpuBusy"})
        scaling(std::string(name) + "/threads:" + std::to_string(all), name, "CpuOnly", all, 0.0,
                "against the CPU-only loop, for comparison");
    // Plain Ratio here, the raw speed-up of the loop: 780 against 100 is 7.8. It tells how much
    // the machine itself gave, which the scaling rows divide out.
    for (int threads : counts)
        if (threads != 1)
            rows.push_back({section, "CpuOnly/threads:" + std::to_string(threads),
                            {rate("CpuOnly", threads), rate("CpuOnly", 1)}, Ratio, Goal::kNone, 0.0,
                            "the CPU-only loop itself, against 1 thread"});
}

// Both rows carry the same label and differ in their reference, so only the includes text tells
// them apart. The first has a goal, the second none.
void FirstTranslationRows(std::vector<Row>& rows)
{
    const std::string section = "First translation of a new translator (module already loaded by the process)";
    rows.push_back({section, "FirstTranslation/Light",
                    {Time("FirstTranslation/Light"), Time("FirstTranslation/LightWithEarlierReads")}, Ratio,
                    Goal::kAtMost, 0.6, "against the same with the earlier reads: open, fstat, ELF header, one per program header, close"});
    rows.push_back({section, "FirstTranslation/Light", {Time("FirstTranslation/Light"), Time("Cached/Light/keys:1")},
                    Ratio, Goal::kNone, 0.0, "against a cached one"});
}

// Time per description at 10k and 100k descriptions against that at 1000.
double PerDescriptionAt10k(const std::vector<double>& v) { return (v[0] / 10.0) / v[1]; }
// The divisor is the size over the base of 1000. If 1000 descriptions take 10 ms and 100000 take
// 1200 ms, 1200 / 100 / 10 = 1.2, within the goal of 1.5. A row holds a bare function pointer,
// which cannot carry a size, hence one function per size.
double PerDescriptionAt100k(const std::vector<double>& v) { return (v[0] / 100.0) / v[1]; }

void LibraryRows(std::vector<Row>& rows)
{
    const std::string section = "Opening a generated asset library, per description";
    // The divisors 10 and 100 in the two formulas assume this size; changing it means changing
    // them.
    const std::string base = "Library/Open/assets:1000";
    rows.push_back({section, "Library/Open/assets:10000", {Time("Library/Open/assets:10000"), Time(base)},
                    PerDescriptionAt10k, Goal::kAtMost, 1.5, "against 1000 descriptions, per description"});
    rows.push_back({section, "Library/Open/assets:100000", {Time("Library/Open/assets:100000"), Time(base)},
                    PerDescriptionAt100k, Goal::kAtMost, 1.5, "against 1000 descriptions, per description"});
    // Both sides are at 100000, so the plain Ratio needs no correction for size.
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

std::vector<int> ThreadCounts()
{
    // hardware_concurrency may answer 0 when the number is unknown; the four fixed counts then
    // stand alone.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // The set sorts and drops duplicates: 8 cores add nothing, 6 give 1, 2, 4, 6, 8. ThreadRows
    // relies on the order for its largest count, and on 1 being present, since every scaling
    // divides by the one-thread rate.
    std::set<int> counts{1, 2, 4, 8};
    if (cores > 0)
        counts.insert(cores);
    return {counts.begin(), counts.end()};
}

} // namespace SornBench

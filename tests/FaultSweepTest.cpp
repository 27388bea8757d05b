// Every file-system and loader call of representative sorn-host runs failed in
// turn, as the out-of-memory sweep refuses every allocation. Each run is made
// once through the test interposer (hostile/FaultInjection.cpp), which counts
// its calls, then once per call with that call failing with EIO, EINTR,
// EMFILE, ENOMEM and EAGAIN, and each read coming back short. Every run must
// end in time, through exit, with no descriptor left open (and, under
// AddressSanitizer, no block leaked), in one of two ways:
//   unchanged  the exit status, the report and standard error of the run
//              without a fault; always so for an error to retry (EINTR, a
//              short read), since the call is made again
//   reported   only what the failed call stood for changed: one asset record,
//              failed, or a problem, or the one line of a run that could not
//              go on; and what changed names the file whose call failed and
//              the error it gave, or, where only the library saw the error,
//              says that repeating the step succeeded. Never another cause.
// Nothing is cached from a failure: every other asset reads as it did.
// First a row for each place where that takes a deliberate step (a call made
// again, a failure named, a lookup or translation asked once more), then the
// sweeps. POSIX only (the interposer); the hosts of a sanitizer build are
// sanitized too, their leaks and memory errors fatal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/BuildTree.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using SornTest::TempFolder;

/// A call of the run without a fault, as the interposer's log names it.
struct Call {
    std::string name;
    std::string target;
};

/// One call made to fail: the at-th call of name on target, with error.
struct Fault {
    std::string call;
    std::string target;
    long at = 1;
    std::string error; // EIO, EINTR, ... or "short"
};

std::string Describe(const Fault& fault)
{
    return fault.call + " #" + std::to_string(fault.at) + " of " + fault.target + " with " + fault.error;
}

/// The JSON report, without the times it holds.
struct Report {
    bool whole = false;                  // every line a record, the summary last
    std::map<std::string, json> assets;  // by file
    std::vector<json> problems;          // in the report's order
    json summary;

    bool operator==(const Report& other) const
    {
        return whole == other.whole && assets == other.assets && problems == other.problems &&
               summary == other.summary;
    }
};

Report ParseReport(const std::string& out)
{
    Report report;
    std::istringstream lines(out);
    bool summarised = false;
    for (std::string line; std::getline(lines, line);) {
        json record = json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object() || summarised)
            return report;
        record.erase("milliseconds");
        record.erase("read_milliseconds");
        const std::string kind = record.value("record", "");
        if (kind == "asset")
            report.assets[record.value("file", "")] = record;
        else if (kind == "problem")
            report.problems.push_back(record);
        else if (kind == "summary")
            report.summary = record, summarised = true;
    }
    report.whole = summarised;
    return report;
}

/// What one run of the host came to, with the interposer's log of it.
struct HostRun {
    SornTest::ChildOutcome outcome;
    std::vector<Call> calls;
    std::vector<std::string> faults;     // what the interposer failed
    std::vector<std::string> leftOpen;   // descriptors open at exit
    bool ended = false;                  // the process came to exit()
    Report report;
};

constexpr std::chrono::seconds kRunTime{20};

// Runs the host with args through the interposer, failing fault when given.
HostRun RunHost(const std::vector<std::string>& args, const Fault* fault, const TempFolder& scratch)
{
    const std::string log = scratch.Path("calls.log");
    std::error_code ignored;
    fs::remove(log, ignored);
    std::vector<std::string> argv = {SORN_TEST_HOST};
    argv.insert(argv.end(), args.begin(), args.end());
    SornTest::ChildLimits limits;
    limits.time = kRunTime;
    limits.environment = {"LD_PRELOAD=" + SornTest::Beside(SORN_TEST_INTERPOSER_NAME), "SORN_TEST_FAULT_LOG=" + log};
    if (fault)
        limits.environment.insert(limits.environment.end(),
                                  {"SORN_TEST_FAULT_CALL=" + fault->call, "SORN_TEST_FAULT_TARGET=" + fault->target,
                                   "SORN_TEST_FAULT_AT=" + std::to_string(fault->at),
                                   "SORN_TEST_FAULT_ERROR=" + fault->error});
    HostRun run;
    run.outcome = SornTest::RunChild(argv, limits);
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (kind == "call") {
            const std::size_t at = rest.find(' ');
            run.calls.push_back({rest.substr(0, at), at == std::string::npos ? std::string() : rest.substr(at + 1)});
        } else if (kind == "fault") {
            run.faults.push_back(rest);
        } else if (kind == "open") {
            run.leftOpen.push_back(rest);
        } else if (kind == "end") {
            run.ended = true;
        }
    }
    run.report = ParseReport(run.outcome.out);
    return run;
}

/// The run without a fault that every faulty run is judged against.
struct Baseline {
    std::vector<std::string> args;
    HostRun run;
    std::string root; // the library's folder as the report names it
};

Baseline Count(const std::vector<std::string>& args, const TempFolder& scratch)
{
    Baseline baseline{args, RunHost(args, nullptr, scratch), std::string()};
    baseline.root = baseline.run.report.summary.value("library", "");
    return baseline;
}

/// How a run that ended as it must came out.
enum class Outcome { Unchanged, Reported };

/// An error that a call is made again for, so that the run must not change:
/// EINTR (but dlopen's, which the loader answers as any other failure) and a short read.
bool Retried(const Fault& fault)
{
    return fault.error == "short" || (fault.error == "EINTR" && fault.call != "dlopen");
}

/// The system's words for the error ("Input/output error"); empty for a short read.
std::string ErrorText(const std::string& error)
{
    static const std::map<std::string, int> kNumbers = {
        {"EIO", EIO}, {"EINTR", EINTR}, {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM}, {"EAGAIN", EAGAIN}};
    const auto found = kNumbers.find(error);
    return found == kNumbers.end() ? std::string() : std::generic_category().message(found->second);
}

/// How the report names target: by its path below the library, else by its file name.
std::string NameOf(const std::string& target, const std::string& root)
{
    if (!root.empty() && target.compare(0, root.size() + 1, root + "/") == 0)
        return target.substr(root.size() + 1);
    return fs::path(target).filename().string();
}

// The reasons a failed translation may give for a call that failed: each says
// what was observed. Any other (no function, no such file, ...) is a cause the
// host guessed.
const std::set<std::string> kObservedReasons = {"module-not-loaded", "bindings-unreadable", "not-reproduced"};

/// Empty when run, made with fault, ended as it must (outcome then says how);
/// otherwise what went wrong.
std::string Judge(const Baseline& baseline, const Fault& fault, const HostRun& run, Outcome& outcome)
{
    const SornTest::ChildOutcome& child = run.outcome;
    if (child.timedOut)
        return "still running after " + std::to_string(kRunTime.count()) + " s";
    if (!child.exited)
        return "ended by signal " + std::to_string(child.signal) + "\n" + child.err;
    // A leak or a memory error, under a sanitizer, whose runtime ends the process itself.
    for (const char* sanitizer : {"LeakSanitizer", "AddressSanitizer", "ThreadSanitizer", "runtime error:"})
        if (child.err.find(sanitizer) != std::string::npos)
            return std::string("a report of ") + sanitizer + "\n" + child.err;
    if (!run.ended)
        return "ended without exit() (status " + std::to_string(child.exitCode) + ")\n" + child.err;
    if (!run.leftOpen.empty())
        return "a descriptor left open: " + run.leftOpen.front();
    const Report& before = baseline.run.report;
    if (child.exitCode == baseline.run.outcome.exitCode && child.err == baseline.run.outcome.err &&
        run.report == before) {
        outcome = Outcome::Unchanged;
        return std::string();
    }
    outcome = Outcome::Reported;
    if (run.faults.empty())
        return "changed, and no call failed\n" + child.err;
    if (Retried(fault))
        return "changed by an error the call is made again for (status " + std::to_string(child.exitCode) +
               ")\n" + child.err;

    // What changed, as one text to look for the names in.
    std::string changed;
    const bool sameError = child.err == baseline.run.outcome.err;
    if (!sameError) {
        if (std::count(child.err.begin(), child.err.end(), '\n') != 1)
            return "standard error is not one line: " + child.err;
        changed += child.err;
    }
    const int status = child.exitCode;
    // Faults in descriptions (1); a run that could not go on: the module (3), the library (6), the host (7).
    if (status != baseline.run.outcome.exitCode && status != 1 && status != 3 && status != 6 && status != 7)
        return "exit status " + std::to_string(status) + "\n" + child.err;
    const bool stopped = status == 3 || status == 6 || status == 7;
    if (stopped && status != baseline.run.outcome.exitCode) {
        // The run could not go on: its one line says why.
        if (run.report.whole && !run.report.summary.value("module_failure", json()).is_null())
            changed += run.report.summary["module_failure"].get<std::string>();
    } else {
        if (!run.report.whole)
            return "the report is not whole (status " + std::to_string(status) + ")\n" + child.err;
        if (!run.report.summary.value("module_failure", json()).is_null())
            return "a module failure in the summary of a run that went on: " +
                   run.report.summary["module_failure"].dump();
        // The summary says why a load of the module failed that a later one made good.
        changed += run.report.summary.value("module_load_failures", json::array()).dump();
        std::vector<std::string> files;
        for (const auto& [file, record] : before.assets) {
            const auto now = run.report.assets.find(file);
            if (now != run.report.assets.end() && now->second == record)
                continue;
            files.push_back(file);
            if (now == run.report.assets.end())
                continue; // its description was not read: a problem must say why
            if (now->second.value("outcome", "") != "failed")
                return "changed, yet not failed: " + now->second.dump();
            if (kObservedReasons.count(now->second.value("reason", "")) == 0)
                return "a cause that was not observed: " + now->second.dump();
            changed += now->second.dump();
        }
        // More than one only when a folder's listing failed: then every one
        // that changed lies in it, unread.
        const std::string folder = NameOf(fault.target, baseline.root) + "/";
        for (const std::string& file : files)
            if (files.size() > 1 && (run.report.assets.count(file) || file.compare(0, folder.size(), folder) != 0))
                return "more than one asset changed: " + files[0] + ", " + files[1];
        for (const json& problem : run.report.problems)
            if (std::find(before.problems.begin(), before.problems.end(), problem) == before.problems.end())
                changed += problem.dump();
        if (run.report.assets.size() < before.assets.size() && changed.empty())
            return "an asset went missing without a problem";
    }
    const std::string name = NameOf(fault.target, baseline.root);
    if (changed.find(name) == std::string::npos)
        return "what changed does not name " + name + ": " + changed;
    const std::string words = ErrorText(fault.error);
    if (changed.find(words) == std::string::npos && changed.find("did not recur") == std::string::npos)
        return "what changed says neither \"" + words + "\" nor that the failure did not recur: " + changed;
    return std::string();
}

} // namespace

namespace {

/// One fault and how the run must end: unchanged, or reported with each of says
/// in its standard output or standard error and, when status is not -1, that
/// exit status.
struct Row {
    const char* why;
    std::vector<std::string> args;
    Fault fault; // its target below the library's folder unless absolute; empty: the folder itself
    Outcome outcome;
    std::vector<std::string> says = {};
    int status = -1;
};

const std::string kModuleFile = SORN_TEST_SAMPLE_MODULE "/KelMirel-2_7.dll";
const std::vector<std::string> kSample = {"--json"};

void ExpectRows(const std::vector<Row>& rows)
{
    const TempFolder scratch;
    std::map<std::vector<std::string>, Baseline> baselines;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto found = baselines.find(row.args);
        if (found == baselines.end())
            found = baselines.emplace(row.args, Count(row.args, scratch)).first;
        const Baseline& baseline = found->second;
        ASSERT_TRUE(baseline.run.report.whole) << baseline.run.outcome.err;
        Fault fault = row.fault;
        if (fault.target.empty())
            fault.target = baseline.root;
        else if (fault.target[0] != '/')
            fault.target = baseline.root + "/" + fault.target;
        const HostRun run = RunHost(row.args, &fault, scratch);
        // A sanitizer's runtime makes some calls itself (ThreadSanitizer's fstat), past the interposer.
        if (run.faults.empty() && SornTest::kUnderSanitizer) {
            std::cout << Describe(fault) << ": not made under this sanitizer, whose runtime makes the call itself\n";
            continue;
        }
        ASSERT_EQ(run.faults.size(), 1u) << Describe(fault) << " was not made";
        Outcome outcome = Outcome::Unchanged;
        EXPECT_EQ(Judge(baseline, fault, run, outcome), "") << Describe(fault);
        EXPECT_EQ(outcome, row.outcome) << Describe(fault) << "\n" << run.outcome.err;
        for (const std::string& text : row.says)
            EXPECT_NE((run.outcome.out + run.outcome.err).find(text), std::string::npos)
                << "\"" << text << "\" not said after " << Describe(fault) << ":\n" << run.outcome.err
                << run.outcome.out.substr(0, 3000);
        if (row.status >= 0) {
            EXPECT_EQ(run.outcome.exitCode, row.status) << run.outcome.err;
        }
    }
}

// A call interrupted by a signal is made again, wherever the product makes
// it: the run is as without the interruption. One row per place.
TEST(FaultSweepTest, InterruptedCallsAreMadeAgain)
{
    const std::vector<std::string> recursive = {"--json", "--recursive"};
    const std::vector<Row> rows = {
        {"the host resolving the module folder", kSample, {"realpath", SORN_TEST_SAMPLE_MODULE, 1, "EINTR"},
         Outcome::Unchanged},
        {"the host looking at the module folder", kSample, {"stat", SORN_TEST_SAMPLE_MODULE, 1, "EINTR"},
         Outcome::Unchanged},
        {"the host's own path, for its default folders", kSample, {"readlink", "/proc/self/exe", 1, "EINTR"},
         Outcome::Unchanged},
        {"the library folder resolved", kSample, {"realpath", "", 1, "EINTR"}, Outcome::Unchanged},
        {"the library folder looked at", kSample, {"stat", "", 1, "EINTR"}, Outcome::Unchanged},
        {"the library folder opened", kSample, {"open", "", 1, "EINTR"}, Outcome::Unchanged},
        {"its descriptor duplicated for the listing", kSample, {"fcntl", "", 1, "EINTR"}, Outcome::Unchanged},
        {"the listing opened", kSample, {"fdopendir", "", 1, "EINTR"}, Outcome::Unchanged},
        {"the listing read", kSample, {"readdir", "", 5, "EINTR"}, Outcome::Unchanged},
        {"a subfolder opened below its parent", recursive, {"openat", "textures", 1, "EINTR"}, Outcome::Unchanged},
        {"a description looked at", kSample, {"lstat", "fog.asset", 1, "EINTR"}, Outcome::Unchanged},
        {"a description read", kSample, {"pread", "fog.asset", 1, "EINTR"}, Outcome::Unchanged},
        {"what an open descriptor names", kSample, {"readlink", "fog.asset", 1, "EINTR"}, Outcome::Unchanged},
        {"a texture resolved", kSample, {"realpath", "textures/brick_color.asset", 1, "EINTR"}, Outcome::Unchanged},
        {"the library's look at a bindings file", kSample, {"stat", "bindings/basic.xml", 1, "EINTR"},
         Outcome::Unchanged},
        {"the library's open of a bindings file", kSample, {"open", "bindings/basic.xml", 1, "EINTR"},
         Outcome::Unchanged},
        {"the SDK's read of a bindings file", kSample, {"pread", "bindings/basic.xml", 2, "EINTR"},
         Outcome::Unchanged},
        {"the module file looked at before loading", kSample, {"stat", kModuleFile, 1, "EINTR"}, Outcome::Unchanged},
        {"the module file's ELF check opening it", kSample, {"open", kModuleFile, 1, "EINTR"}, Outcome::Unchanged},
        {"the module file's ELF check reading it", kSample, {"pread", kModuleFile, 1, "EINTR"}, Outcome::Unchanged},
        {"the ELF check reading on after a short read", kSample, {"pread", kModuleFile, 1, "short"},
         Outcome::Unchanged},
    };
    ExpectRows(rows);
}

// A call that fails for good is reported where it stops the run, or the one
// asset or folder it stood for: which call, on what, and the system's words.
TEST(FaultSweepTest, FailedCallsSayWhatFailed)
{
    const std::vector<std::string> recursive = {"--json", "--recursive"};
    const std::vector<Row> rows = {
        {"the host's own path, for its default folders", kSample, {"readlink", "/proc/self/exe", 1, "EIO"},
         Outcome::Reported, {"readlink /proc/self/exe: Input/output error"}, 7},
        {"the module folder resolved", kSample, {"realpath", SORN_TEST_SAMPLE_MODULE, 1, "EIO"}, Outcome::Reported,
         {"module folder '", "' cannot be resolved: Input/output error"}, 3},
        {"the module folder looked at", kSample, {"stat", SORN_TEST_SAMPLE_MODULE, 1, "ENOMEM"}, Outcome::Reported,
         {"' cannot be looked at: Cannot allocate memory"}, 3},
        {"the library folder resolved", kSample, {"realpath", "", 1, "EIO"}, Outcome::Reported,
         {"asset library folder '", "' cannot be resolved: realpath: Input/output error"}, 6},
        {"the library folder looked at", kSample, {"stat", "", 1, "EIO"}, Outcome::Reported,
         {"' cannot be looked at: Input/output error"}, 6},
        {"the library folder opened", kSample, {"open", "", 1, "EMFILE"}, Outcome::Reported,
         {"' cannot be listed: open: Too many open files"}, 6},
        {"the opened folder looked at", kSample, {"fstat", "", 1, "EIO"}, Outcome::Reported,
         {"' cannot be listed: fstat: Input/output error"}, 6},
        {"its descriptor duplicated", kSample, {"fcntl", "", 1, "EMFILE"}, Outcome::Reported,
         {"' cannot be listed: fcntl: Too many open files"}, 6},
        {"the listing opened", kSample, {"fdopendir", "", 1, "ENOMEM"}, Outcome::Reported,
         {"' cannot be listed: fdopendir: Cannot allocate memory"}, 6},
        {"the listing read", kSample, {"readdir", "", 7, "EIO"}, Outcome::Reported,
         {"' cannot be listed: readdir: Input/output error"}, 6},
        {"a subfolder opened", recursive, {"openat", "textures", 1, "EMFILE"}, Outcome::Reported,
         {"\"file\":\"textures\"", "folder cannot be listed: openat: Too many open files"}, 1},
        {"a subfolder's listing read", recursive, {"readdir", "bindings", 2, "EIO"}, Outcome::Reported,
         {"\"file\":\"bindings\"", "folder cannot be listed: readdir: Input/output error"}, 1},
        // Not "a path inside the library".
        {"a texture resolved", kSample, {"realpath", "textures/brick_color.asset", 1, "EIO"}, Outcome::Reported,
         {"texture 'textures/brick_color.asset' cannot be resolved: realpath: Input/output error"}, 1},
        // Read as named first, then again from the path it resolves to.
        {"a description read", kSample, {"pread", "fog.asset", 1, "EIO"}, Outcome::Unchanged},
    };
    ExpectRows(rows);
}

// The module's first load failing once fails that one translation, which says
// the module did not load; the summary says why, from what the handler and
// the loader answered (never a KelInitialize that was not called), and the
// next translation loads it.
TEST(FaultSweepTest, ModuleLoadThatFailsOnceIsReportedAsItFailed)
{
    const std::string failed = "\"module_load_failures\":[\"KelMirel-2_7.dll in " SORN_TEST_SAMPLE_MODULE
                               " cannot be loaded: ";
    const std::string first = "\"file\":\"brick_wall.asset\"";
    const std::string notLoaded = "\"reason\":\"module-not-loaded\"";
    const std::vector<Row> rows = {
        {"the module file looked at", kSample, {"stat", kModuleFile, 1, "EIO"}, Outcome::Reported,
         {failed + "cannot be looked at: stat: Input/output error\"]", first, notLoaded}, 0},
        {"the ELF check opening it", kSample, {"open", kModuleFile, 1, "EMFILE"}, Outcome::Reported,
         {failed + "cannot be read: open: Too many open files\"]", notLoaded}, 0},
        {"the ELF check reading it", kSample, {"pread", kModuleFile, 1, "EIO"}, Outcome::Reported,
         {failed + "cannot be read: pread: Input/output error\"]", notLoaded}, 0},
        {"the loader", kSample, {"dlopen", kModuleFile, 1, "ENOMEM"}, Outcome::Reported,
         {failed + kModuleFile + ": Cannot allocate memory\"]", notLoaded}, 0},
        // The loader gives no error number to make an interrupted call again by.
        {"the loader interrupted", kSample, {"dlopen", kModuleFile, 1, "EINTR"}, Outcome::Reported,
         {failed + kModuleFile + ": Interrupted system call\"]"}, 0},
    };
    ExpectRows(rows);
}

// A bindings lookup that fails once: the host's own lookups are made once
// more and what failed once is never kept, so only a failure inside the
// translation changes its record, and that one says the translation answered
// null, then an effect when asked again, naming the document.
TEST(FaultSweepTest, BindingsLookupThatFailsOnce)
{
    const std::vector<Row> rows = {
        // Kept for the document, the failure would show a material that translated as "no usable ImplementationKel".
        {"the host's lookup for the key", kSample, {"realpath", "bindings/basic.xml", 1, "EIO"}, Outcome::Unchanged},
        {"the host's lookup, its SDK read", kSample, {"open", "bindings/basic.xml", 2, "EMFILE"}, Outcome::Unchanged},
        // The first material's translation, before it loads the module: not
        // "no material function", nor "did not load".
        {"the translation's own lookup", kSample, {"open", "bindings/basic.xml", 3, "EIO"}, Outcome::Reported,
         {"\"reason\":\"not-reproduced\"", "its bindings document \\\"bindings/basic.xml\\\"",
          "the failure did not recur", "\"holds\":[{\"text\":\"Stock_BasicMaterial"},
         0},
        // Not "bindings-unreadable" for a document that reads.
        {"the diagnosis of a material without a function", kSample, {"realpath", "bindings/velvet.xml", 3, "EIO"},
         Outcome::Unchanged},
        // Still "bindings-missing", not a resolve that failed once.
        {"the diagnosis of a missing document", kSample, {"realpath", "bindings/tiles.xml", 6, "EIO"},
         Outcome::Unchanged},
    };
    ExpectRows(rows);
}

// Whether procfs names descriptors is asked once and kept; a look at it that
// fails once is asked again, not kept as "no procfs": every description is
// still read as named, checked by its descriptor's name (one readlink each),
// rather than resolved first.
TEST(FaultSweepTest, ProcfsLookThatFailsOnceIsNotKept)
{
    const TempFolder scratch;
    const Baseline baseline = Count(kSample, scratch);
    const auto readlinks = [](const HostRun& run) {
        return std::count_if(run.calls.begin(), run.calls.end(),
                             [](const Call& call) { return call.name == "readlink" && call.target != "/proc/self/exe"; });
    };
    const Fault fault{"access", "/proc/self/fd", 1, "EIO"};
    const HostRun run = RunHost(kSample, &fault, scratch);
    ASSERT_EQ(run.faults.size(), 1u);
    Outcome outcome = Outcome::Reported;
    EXPECT_EQ(Judge(baseline, fault, run, outcome), "");
    EXPECT_EQ(outcome, Outcome::Unchanged);
    EXPECT_GT(readlinks(baseline.run), 10);
    EXPECT_EQ(readlinks(run), readlinks(baseline.run));
}

/// The calls to fail, each the at-th of its name on its target: every call of
/// the run, or, with perCall, at most that many of each name, spread evenly
/// over the run from its first to its last.
std::vector<Fault> Points(const std::vector<Call>& calls, std::size_t perCall)
{
    std::map<std::pair<std::string, std::string>, long> seen;
    std::map<std::string, std::vector<Fault>> byName;
    for (const Call& call : calls)
        byName[call.name].push_back({call.name, call.target, ++seen[{call.name, call.target}], ""});
    std::vector<Fault> points;
    for (const auto& [name, faults] : byName) {
        if (perCall == 0 || faults.size() <= perCall) {
            points.insert(points.end(), faults.begin(), faults.end());
            continue;
        }
        for (std::size_t i = 0; i < perCall; ++i)
            points.push_back(faults[i * (faults.size() - 1) / (perCall - 1)]);
    }
    return points;
}

/// The errors each call fails with in turn: a short read only for reads.
std::vector<std::string> ErrorsFor(const std::string& call)
{
    std::vector<std::string> errors = {"EIO", "EINTR", "EMFILE", "ENOMEM", "EAGAIN"};
    if (call == "read" || call == "pread")
        errors.push_back("short");
    return errors;
}

/// Whether this program runs under valgrind (the memcheck job), which checks
/// it and not the hosts it starts: a sweep would spend its time for nothing.
bool UnderValgrind()
{
#if defined(RUNNING_ON_VALGRIND)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

/// Fails each call of the run of the host with args in turn, with each error
/// (perCall: as Points samples), and expects every run to end as it must.
void Sweep(const std::vector<std::string>& args, std::size_t perCall = 0)
{
    if (UnderValgrind())
        GTEST_SKIP() << "under valgrind, which checks this program and not the hosts it starts";
    const TempFolder scratch;
    const Baseline baseline = Count(args, scratch);
    ASSERT_TRUE(baseline.run.outcome.exited && baseline.run.ended && baseline.run.report.whole)
        << SornTest::HowItEnded(baseline.run.outcome);
    ASSERT_TRUE(baseline.run.leftOpen.empty()) << "without a fault: " << baseline.run.leftOpen.front();
    ASSERT_FALSE(baseline.run.calls.empty()) << "the interposer counted nothing";

    const std::vector<Fault> points = Points(baseline.run.calls, perCall);
    std::map<std::string, std::map<Outcome, long>> byError;
    std::vector<std::string> wrong;
    long runs = 0;
    for (const Fault& point : points) {
        for (const std::string& error : ErrorsFor(point.call)) {
            Fault fault = point;
            fault.error = error;
            const HostRun run = RunHost(args, &fault, scratch);
            Outcome outcome = Outcome::Unchanged;
            const std::string why = Judge(baseline, fault, run, outcome);
            ++runs;
            if (why.empty())
                ++byError[error][outcome];
            else
                wrong.push_back(Describe(fault) + ": " + why);
        }
    }
    std::cout << baseline.run.calls.size() << " calls, " << points.size() << " failed in turn, " << runs
              << " runs; by error, unchanged/reported:";
    for (auto& [error, outcomes] : byError)
        std::cout << " " << error << " " << outcomes[Outcome::Unchanged] << "/" << outcomes[Outcome::Reported];
    std::cout << "; " << wrong.size() << " wrong";
    // Each wrong run by the kind of its fault, the words before its details.
    std::map<std::string, long> kinds;
    for (const std::string& why : wrong) {
        const std::size_t colon = why.find(": ");
        ++kinds[why.substr(colon + 2, why.find_first_of(":(\n", colon + 2) - colon - 2)];
    }
    for (const auto& [kind, count] : kinds)
        std::cout << "\n  " << count << " " << kind;
    std::cout << "\n";
    for (std::size_t i = 0; i < wrong.size() && i < 30; ++i)
        ADD_FAILURE() << wrong[i];
}

// The sample library and module where the host finds them by default, one
// translating thread: every kind of translation, the first one loading the
// module, bindings lookups, texture assets.
TEST(FaultSweepTest, SampleOneThread) { Sweep({"--json", "-j", "1"}); }

// The same with the ray-tracing toolkit, bound at the first call into it.
TEST(FaultSweepTest, SampleWithToolkit) { Sweep({"--json", "--use-tarvo"}); }

// Subfolders listed too, each opened below the folder that listed it.
TEST(FaultSweepTest, Recursive) { Sweep({"--json", "--recursive"}); }

// The sample's descriptions six times over (78: three runs of 32 to read, two
// of 64 to translate) on four threads: reading, translating and the SDK's
// kept files on several threads at once. Sampled: 8 calls of each name.
TEST(FaultSweepTest, Threads)
{
    const TempFolder library;
    const fs::path sample = SORN_TEST_SAMPLE_ASSETS;
    fs::copy(sample / "bindings", library.Path("bindings"), fs::copy_options::recursive);
    fs::copy(sample / "textures", library.Path("textures"), fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(sample))
        if (entry.path().extension() == ".asset")
            for (int copy = 0; copy < 6; ++copy)
                fs::copy_file(entry.path(),
                              library.Path(entry.path().stem().string() + "-" + std::to_string(copy) + ".asset"));
    Sweep({"--json", "-j", "4", library.Path(), SORN_TEST_SAMPLE_MODULE}, 8);
}

} // namespace

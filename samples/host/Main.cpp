// sorn-host: translates every asset of an asset library with a translation
// module and reports what came of each, as text or as JSON Lines.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "samples/host/CommandLine.h"
#include "samples/host/Layout.h"
#include "samples/host/ModuleCheck.h"
#include "samples/host/Output.h"
#include "samples/host/Report.h"
#include "samples/host/ReportFile.h"
#include "samples/host/Selection.h"
#include "standins/assets/AssetFolder.h"
#include "standins/devices/PluginFolders.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/files/UninterruptedFs.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

namespace fs = std::filesystem;
using norvane::platform::assets::Asset;
using SornHost::Assets;

// Findings (1, 4) apart from the tool's own failures (2, 3, 5, 6, 7); --help lists them.
enum Exit {
    kOk = 0,
    kFaults = 1,
    kUsageError = 2,
    kModuleError = 3,
    kFailedStrict = 4,
    kWriteError = 5,
    kLibraryError = 6,
    kHostError = 7,
};

// Says on standard error that short of the asked threads could not start
// (the calling thread stands in for a pool none of whose threads started).
void ThreadsShort(std::size_t short_, std::size_t asked, const char* what)
{
    std::cerr << "sorn-host: " << short_ << " of " << asked << " " << what
              << " threads could not start; the run went on with " << asked - short_ << '\n';
}

// Libraries at least this large show progress on a terminal.
constexpr std::size_t kProgressFrom = 1000;
// Assets a translating thread claims at once: enough to keep the lock cold,
// few enough that the report keeps flowing.
constexpr std::size_t kRun = 64;

int Fail(int status, const std::string& message)
{
    std::cerr << "sorn-host: " << message << '\n';
    return status;
}

// Materials first, then environments, lights, scenes, anything else; the
// library's order within a kind. One pass to tell each asset's kind, one to place it.
void OrderByKind(Assets& assets)
{
    static const char* const kOrder[] = {"material", "environment", "light", "scene"};
    constexpr std::size_t kGroups = std::size(kOrder) + 1;
    std::vector<unsigned char> group(assets.size());
    std::size_t starts[kGroups + 1] = {};
    for (std::size_t index = 0; index < assets.size(); ++index) {
        const auto found = std::find(std::begin(kOrder), std::end(kOrder), assets[index]->Kind());
        group[index] = static_cast<unsigned char>(found - std::begin(kOrder));
        ++starts[group[index] + 1];
    }
    for (std::size_t g = 1; g <= kGroups; ++g)
        starts[g] += starts[g - 1];
    Assets ordered(assets.size());
    for (std::size_t index = 0; index < assets.size(); ++index)
        ordered[starts[group[index]]++] = std::move(assets[index]);
    assets = std::move(ordered);
}

bool StderrIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// What a run of assets came to, in the library's order: the report's text and the counts.
struct Batch {
    std::string text;
    SornHost::Totals totals;
    std::size_t assets = 0;
};

// One translating thread's own device, translator and report.
struct Worker {
    Worker(const SornHost::CommandLine& line, const SornHost::ModuleCheck& module, const SornHost::Printer& printer,
           bool withToolkit)
        : printer(printer),
          quiet(line.quiet),
          translator(device),
          report(device, translator, module, line.backdrop, withToolkit,
                 norvane::platform::assets::Library::Root())
    {
        line.Apply(translator.Options());
    }

    /// Translates asset and adds its text and counts to batch; the record
    /// itself is made and freed on this thread.
    void Check(Asset& asset, Batch& batch)
    {
        const SornHost::AssetRecord record = report.Translate(asset);
        if (!quiet || record.outcome == SornHost::Outcome::Failed)
            batch.text += printer.Format(record);
        batch.totals.Add(record);
        ++batch.assets;
    }

    const SornHost::Printer& printer;
    const bool quiet; // only failed translations are reported
    Kel::Devices::VirtualDevice device;
    Kel::Sorn::SornAssetTranslator translator;
    SornHost::Report report;
};

// Translates assets on one thread per worker and hands what came of them to
// print in the library's order, on this thread: asset by asset with one
// thread, else in runs of kRun. Stops early once print answers false. With
// several threads, each frees the assets it translated and, at its end, its
// worker, so that tearing down does not wait on one thread either. A thread
// that cannot start (a thread limit) leaves its runs to those that did, or,
// when none did, to this thread. An exception on a translating thread (out
// of memory) stops the others and is thrown here once all have ended.
// Answers how many threads did not start.
std::size_t TranslateAll(Assets& assets, std::vector<std::unique_ptr<Worker>>& workers,
                         const std::function<bool(const Batch&)>& print)
{
    const auto alone = [&] {
        for (const auto& asset : assets) {
            Batch batch;
            workers[0]->Check(*asset, batch);
            if (!print(batch))
                return;
        }
    };
    if (workers.size() == 1) {
        alone();
        return 0;
    }
    const std::size_t runs = (assets.size() + kRun - 1) / kRun;
    // Threads run at most this many runs ahead of the report, so text waiting
    // to be printed stays small however large the library.
    const std::size_t window = workers.size() * 4;
    std::mutex mutex;                    // guards batches, printed, stop and failure
    std::condition_variable ready;       // a run came in
    std::condition_variable room;        // the report moved on, or stopped
    std::vector<std::unique_ptr<Batch>> batches(runs);
    std::size_t printed = 0;             // runs before this one were handed to print
    bool stop = false;
    std::exception_ptr failure;          // what ended a translating thread early
    std::atomic<std::size_t> next{0};    // the next run to claim
    std::vector<std::thread> threads;
    threads.reserve(workers.size());
    try {
        for (auto& worker : workers) {
            threads.emplace_back([&, &checker = worker] {
                try {
                    for (std::size_t run = next++; run < runs; run = next++) {
                        {
                            std::unique_lock<std::mutex> lock(mutex);
                            room.wait(lock, [&] { return stop || run < printed + window; });
                            if (stop)
                                break;
                        }
                        auto batch = std::make_unique<Batch>();
                        for (std::size_t index = run * kRun; index < std::min(assets.size(), (run + 1) * kRun);
                             ++index) {
                            checker->Check(*assets[index], *batch);
                            assets[index].reset(); // each element is this thread's alone
                        }
                        std::lock_guard<std::mutex> lock(mutex);
                        batches[run] = std::move(batch);
                        ready.notify_all();
                    }
                } catch (const std::exception&) { // not a thread's forced unwinding, which must go on
                    std::lock_guard<std::mutex> lock(mutex);
                    if (!failure)
                        failure = std::current_exception();
                    stop = true;
                    ready.notify_all();
                    room.notify_all();
                }
                checker.reset();
            });
        }
    } catch (const std::system_error&) {
        if (threads.empty()) {
            alone();
            return workers.size() - 1; // this thread stood in for the first
        }
    }
    for (std::size_t run = 0; run < runs; ++run) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return batches[run] != nullptr || failure; });
        if (failure)
            break;
        const std::unique_ptr<Batch> batch = std::move(batches[run]);
        lock.unlock();
        const bool more = print(*batch);
        lock.lock();
        printed = run + 1;
        stop = !more;
        room.notify_all();
        if (stop)
            break;
    }
    for (auto& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return workers.size() - threads.size();
}

// "2.7" from "KelMirel-2_7.dll": the module's file name carries the contract's version.
std::string ModuleVersion()
{
    std::string name = Kel::Sorn::kMirelModuleName;
    name = name.substr(name.find('-') + 1);
    name = name.substr(0, name.find('.'));
    std::replace(name.begin(), name.end(), '_', '.');
    return name;
}

std::string VersionText(const std::string& moduleFolder)
{
    const fs::path module = fs::u8path(moduleFolder) / Kel::Sorn::kMirelModuleName;
    std::error_code failure;
    const bool present =
        Kel::Native::UninterruptedFs(failure, [&](std::error_code& e) { return fs::is_regular_file(module, e); });
    return std::string("sorn-host ") + SORN_HOST_VERSION + ", translator library KelSorn " + SORN_HOST_VERSION +
           "\ntranslation module " + Kel::Sorn::kMirelModuleName + " (module contract " + ModuleVersion() +
           ")\nmodule path " + module.u8string() + (present ? "" : " (not there)") + "\n";
}

int Run(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    SornHost::CommandLine line;
    std::string text;
    switch (SornHost::ParseCommandLine(argc, argv, line, text)) {
    case SornHost::Parsed::Help:
        std::cout << text << std::flush;
        return std::cout ? kOk : Fail(kWriteError, "cannot write the help text to standard output");
    case SornHost::Parsed::Error:
        return Fail(kUsageError, text);
    case SornHost::Parsed::Run:
        break;
    }

    std::string layoutFailure; // why the host's own folder cannot be told, when a call failed
    const std::string libraryFolder =
        line.libraryFolder.empty() ? SornHost::DefaultLibraryFolder(layoutFailure) : line.libraryFolder;
    const std::string moduleFolderGiven =
        line.moduleFolder.empty() ? SornHost::DefaultModuleFolder(layoutFailure) : line.moduleFolder;
    if (!layoutFailure.empty() && (libraryFolder.empty() || moduleFolderGiven.empty()))
        return Fail(kHostError, "cannot tell where sorn-host lives (" + layoutFailure +
                                    "); give the asset library and module folders");
    if (libraryFolder.empty() || moduleFolderGiven.empty())
        return Fail(kUsageError, "cannot tell where sorn-host lives; give the asset library and module folders");

    // Resolved once, as the OS resolves it: the folder checked is the folder loaded from.
    std::error_code failure;
    const fs::path moduleFolderPath = Kel::Native::UninterruptedFs(
        failure, [&](std::error_code& e) { return fs::canonical(fs::u8path(moduleFolderGiven), e); });
    if (line.version) {
        std::cout << VersionText(failure ? moduleFolderGiven : moduleFolderPath.u8string()) << std::flush;
        return std::cout ? kOk : Fail(kWriteError, "cannot write to standard output");
    }
    // Only what is not there, or not a folder, is "no module folder"; any other failure says itself.
    if (Kel::Native::CallFailed(failure))
        return Fail(kModuleError, "module folder '" + moduleFolderGiven + "' cannot be resolved: " + failure.message());
    const bool isFolder = !failure && Kel::Native::UninterruptedFs(failure, [&](std::error_code& e) {
        return fs::is_directory(moduleFolderPath, e);
    });
    if (Kel::Native::CallFailed(failure))
        return Fail(kModuleError,
                    "module folder '" + moduleFolderGiven + "' cannot be looked at: " + failure.message());
    if (!isFolder)
        return Fail(kModuleError, "no module folder '" + moduleFolderGiven + "'");
    const std::string moduleFolder = moduleFolderPath.u8string();

    // Keeps going past a description that cannot be read: each is listed, the rest checked.
    Assets assets;
    std::vector<norvane::platform::assets::Library::Problem> problems;
    std::string error;
    norvane::platform::assets::Library::OpenSettings openSettings;
    openSettings.recursive = line.recursive;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    openSettings.threads = line.jobs == 0 ? cores : static_cast<unsigned>(line.jobs);
    norvane::platform::assets::Library::OpenStats openStats;
    if (!norvane::platform::assets::Library::Open(libraryFolder, openSettings, assets, problems, error, &openStats))
        return Fail(openStats.outOfMemory ? kHostError : kLibraryError, error);
    if (openStats.threadsNotStarted > 0)
        ThreadsShort(openStats.threadsNotStarted, openSettings.threads, "reading");
    const double readMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::vector<std::string> files = line.assetFiles;
    if (!line.filesFrom.empty() && !SornHost::ReadFileList(line.filesFrom, files, error))
        return Fail(kLibraryError, error);
    const std::string root = norvane::platform::assets::Library::Root();
    if (!SornHost::Select(line, files, root, assets, problems, error))
        return Fail(kLibraryError, error);
    if (assets.empty() && problems.empty())
        return Fail(kLibraryError, "no asset descriptions (*.asset) in '" + libraryFolder + "'" +
                                       (line.kinds.empty() ? "" : " of the kinds asked for"));
    // After the check above: a shard may be empty, and its run is still whole.
    SornHost::KeepShard(line.shard, line.shards, root, assets, problems);
    OrderByKind(assets);

    Kel::Devices::Sys::SetPluginFolders({moduleFolder});
    const std::size_t jobs = std::max<std::size_t>(
        1, std::min<std::size_t>(line.jobs == 0 ? cores : static_cast<std::size_t>(line.jobs), assets.size()));
    // The toolkit keeps one record for the process: it tells one translator's calls only.
    const bool withToolkit = jobs == 1;
    SornHost::ModuleCheck module(moduleFolder);
    std::optional<SornHost::ReportFile> reportFile;
    if (!line.output.empty()) {
        reportFile.emplace(line.output);
        if (!reportFile->Open(error))
            return Fail(kWriteError, error);
    }
    std::ostream& out = reportFile ? reportFile->Stream() : std::cout;
    const std::unique_ptr<SornHost::Printer> printer = SornHost::MakePrinter(out, line.format);
    std::vector<std::unique_ptr<Worker>> workers;
    while (workers.size() < jobs)
        workers.push_back(std::make_unique<Worker>(line, module, *printer, withToolkit));

    SornHost::RunInfo info;
    info.library = norvane::platform::assets::Library::Root();
    info.assets = assets.size();
    info.moduleFolder = moduleFolder;
    info.options = SornHost::DescribeChanges(workers[0]->translator.Options());
    info.jobs = static_cast<int>(jobs);
    info.readMilliseconds = readMilliseconds;
    info.strict = line.strict;

    printer->Begin(info);
    SornHost::Totals totals;
    for (const auto& problem : problems)
        printer->Problem(problem.rawFile, problem.line, problem.message);
    totals.problems = static_cast<int>(problems.size());
    const bool progress = assets.size() >= kProgressFrom && StderrIsTerminal();
    std::size_t done = 0;
    const std::size_t notStarted = TranslateAll(assets, workers, [&](const Batch& batch) {
        printer->Write(batch.text);
        totals.Add(batch.totals);
        const std::size_t step = std::max<std::size_t>(1, assets.size() / 100);
        const bool shown = (done + batch.assets) / step != done / step || done + batch.assets == assets.size();
        done += batch.assets;
        if (progress && shown)
            std::cerr << '\r' << done << " of " << assets.size() << " assets checked" << std::flush;
        return static_cast<bool>(out);
    });
    if (progress)
        std::cerr << "\r\033[K" << std::flush;
    if (notStarted > 0)
        ThreadsShort(notStarted, jobs, "translating");
    info.jobs = static_cast<int>(std::max<std::size_t>(1, jobs - notStarted));
    totals.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (module.Taken())
        info.moduleLoadFailures = module.FailedLoads();
    else
        info.moduleFailure = module.LoadFailure();
    printer->Summary(info, totals);
    out.flush();
    if (reportFile ? !reportFile->Commit(error) : !std::cout)
        return Fail(kWriteError, reportFile ? error : "cannot write the report to standard output");

    if (totals.failed > 0 && !module.LoadFailure().empty())
        return Fail(kModuleError, "the translation module would not load: " + module.LoadFailure());
    if (!problems.empty())
        return Fail(kFaults, SornHost::Count(totals.problems, "fault") + " in the library's descriptions");
    if (line.strict && totals.failed > 0)
        return Fail(kFailedStrict, SornHost::Count(totals.failed, "translation") + " failed");
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
#if !defined(_WIN32)
    // A reader that went away (`| head`) or a file size limit makes a write
    // fail, and the run exits with the status of a report that cannot be
    // written (removing a half-written -o file), not by SIGPIPE or SIGXFSZ.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    try {
        return Run(argc, argv);
    } catch (const std::exception& exception) {
        return Fail(kHostError, std::string("the host failed: ") + exception.what());
    } catch (...) {
        return Fail(kHostError, "the host failed");
    }
}

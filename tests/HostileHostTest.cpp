// sorn-host under a hostile system and over hostile libraries, one row per
// class, each run in a process of its own with a time bound and a memory cap.
// Every row must end with the exit status it expects, a whole report (its
// summary last) and what it expects on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KelSorn/tests/support/BuildTree.h"
#include "KelSorn/tests/support/ChildProcess.h"
#include "KelSorn/tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using SornTest::TempFolder;

struct Row {
    const char* why;
    std::vector<std::string> args; // before the library and module folders
    std::string module;            // a test module's variant; empty: the sample module
    std::vector<std::string> environment;
    int status;
    std::vector<std::string> out; // each must be in standard output
    std::string err;              // must be in standard error; empty: standard error is empty
    bool interposed = false;      // needs the interposer, which a sanitizer's runtime shadows
    bool closedOutput = false;
};

// The sample library's descriptions 40 times over: enough files that reading
// and translating both start every thread asked for.
void WriteManyLibrary(const TempFolder& library)
{
    const fs::path sample = SORN_TEST_SAMPLE_ASSETS;
    fs::copy(sample / "bindings", library.Path("bindings"), fs::copy_options::recursive);
    fs::copy(sample / "textures", library.Path("textures"), fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(sample)) {
        if (entry.path().extension() != ".asset")
            continue;
        for (int copy = 0; copy < 40; ++copy)
            fs::copy_file(entry.path(),
                          library.Path(entry.path().stem().string() + "-" + std::to_string(copy) + ".asset"));
    }
}

const std::string kManySummary = "\"assets\":520,";
const std::string kSampleSummary = "\"assets\":13,";

TEST(HostileHostTest, EachClassInAProcessOfItsOwn)
{
    const std::string interposer = "LD_PRELOAD=" + SornTest::Beside(SORN_TEST_INTERPOSER_NAME);
    const std::vector<Row> rows = {
        {"control: many assets on eight threads", {"--json", "-j", "8"}, "", {}, 0, {kManySummary}, ""},
        // Threads that cannot start: the run goes on with those that did.
        {"no thread can start", {"--json", "-j", "8"}, "", {interposer, "SORN_TEST_THREADS_ALLOWED=0"}, 0,
         {kManySummary, "\"translated\":360"}, "could not start", true},
        {"the fourth thread cannot start", {"--json", "-j", "8"}, "", {interposer, "SORN_TEST_THREADS_ALLOWED=3"}, 0,
         {kManySummary, "\"translated\":360"}, "could not start", true},
        // A module whose getter throws: the translator answers null, and so must the host's own diagnosis.
        {"a getter that throws, one thread", {"--json", "-j", "1"}, "throwsMaterialGetter", {}, 0,
         {kManySummary, "\"reason\":\"getter-threw\""}, ""},
        {"a getter that throws, four threads", {"--json", "-j", "4"}, "throwsMaterialGetter", {}, 0,
         {kManySummary, "\"reason\":\"getter-threw\""}, ""},
        // A reader that went away: the documented status, not SIGPIPE.
        {"standard output closed, JSON", {"--json"}, "", {}, 5, {}, "cannot write the report", false, true},
        {"standard output closed, text", {}, "", {}, 5, {}, "cannot write the report", false, true},
    };
    const TempFolder many;
    WriteManyLibrary(many);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        if (row.interposed && SornTest::kUnderSanitizer)
            continue;
        std::vector<std::string> argv = {SORN_TEST_HOST};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        argv.push_back(many.Path());
        argv.push_back(row.module.empty() ? SORN_TEST_SAMPLE_MODULE : SORN_TEST_PLUGINS "/" + row.module);
        SornTest::ChildLimits limits;
        limits.time = std::chrono::seconds(60);
        limits.environment = row.environment;
        limits.closedOutput = row.closedOutput;
        const SornTest::ChildOutcome outcome = SornTest::RunChild(argv, limits);
        ASSERT_TRUE(outcome.started && !outcome.timedOut);
        EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal << "\n" << outcome.err;
        EXPECT_EQ(outcome.exitCode, row.status) << outcome.err;
        for (const std::string& expected : row.out)
            EXPECT_NE(outcome.out.find(expected), std::string::npos) << expected << " not in\n" << outcome.out.substr(0, 2000);
        if (!row.closedOutput && row.status == 0) {
            const std::size_t last = outcome.out.rfind('\n', outcome.out.size() - 2);
            EXPECT_NE(outcome.out.find("\"record\":\"summary\"", last == std::string::npos ? 0 : last),
                      std::string::npos) << "the summary is not last";
        }
        if (row.err.empty()) {
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_NE(outcome.err.find(row.err), std::string::npos) << outcome.err;
        }
    }
}

} // namespace

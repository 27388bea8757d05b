// sorn-host under a hostile system and over hostile libraries, one row per
// class, each run in a process of its own with a time bound and a memory cap.
// Every row must end with the exit status it expects, a whole report (its
// summary last) and what it expects on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/BuildTree.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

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
    std::vector<std::string> err; // each must be in standard error; none: standard error is empty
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
        {"control: many assets on eight threads", {"--json", "-j", "8"}, "", {}, 0, {kManySummary}, {}},
        // Threads that cannot start: the run goes on with those that did, and
        // each pool says so. Reading the library starts seven helpers first.
        {"no thread can start", {"--json", "-j", "8"}, "", {interposer, "SORN_TEST_THREADS_ALLOWED=0"}, 0,
         {kManySummary, "\"translated\":360", "\"jobs\":1,"},
         {"7 of 8 reading threads could not start; the run went on with 1\n",
          "7 of 8 translating threads could not start; the run went on with 1\n"},
         true},
        {"the fourth thread cannot start, in the reader", {"--json", "-j", "8"}, "", {interposer, "SORN_TEST_THREADS_ALLOWED=3"},
         0, {kManySummary, "\"translated\":360"},
         {"4 of 8 reading threads could not start; the run went on with 4\n",
          "7 of 8 translating threads could not start; the run went on with 1\n"},
         true},
        {"the eleventh thread cannot start, in the translation pool", {"--json", "-j", "8"}, "",
         {interposer, "SORN_TEST_THREADS_ALLOWED=10"}, 0, {kManySummary, "\"translated\":360", "\"jobs\":3,"},
         {"5 of 8 translating threads could not start; the run went on with 3\n"}, true},
        // A module whose getter throws: the translator answers null, and so must the host's own diagnosis.
        {"a getter that throws, one thread", {"--json", "-j", "1"}, "throwsMaterialGetter", {}, 0,
         {kManySummary, "\"reason\":\"getter-threw\""}, {}},
        {"a getter that throws, four threads", {"--json", "-j", "4"}, "throwsMaterialGetter", {}, 0,
         {kManySummary, "\"reason\":\"getter-threw\""}, {}},
        // A reader that went away: the documented status, not SIGPIPE.
        {"standard output closed, JSON", {"--json"}, "", {}, 5, {}, {"cannot write the report"}, false, true},
        {"standard output closed, text", {}, "", {}, 5, {}, {"cannot write the report"}, false, true},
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
        }
        for (const std::string& expected : row.err)
            EXPECT_NE(outcome.err.find(expected), std::string::npos) << expected << " not in\n" << outcome.err;
    }
}

// Names that are not text: C1 controls, raw or as UTF-8 spells them, never reach a terminal, and a
// name that is not UTF-8 is spelt one way, losslessly, in every record kind.
TEST(HostileHostTest, NamesThatAreNotText)
{
    const TempFolder library;
    library.Write("csi\x9b" "2J.asset", "kind: light\nname: Csi\x9b" "2J osc\x9d" "0;x\x9c end\n");
    library.Write("a\xff.asset", "kind: light\nname: A\n");
    library.Write("a\xfe.asset", "kind: light\nname: B\n");
    library.Write("b\xff.asset", "kind: light\n");
    library.Write("u8.asset", "kind: light\nname: U8\xc2\x9b" "2J\n"); // CSI as UTF-8 spells it
    SornTest::ChildLimits limits;
    limits.time = std::chrono::seconds(30);

    const SornTest::ChildOutcome text =
        SornTest::RunChild({SORN_TEST_HOST, library.Path(), SORN_TEST_SAMPLE_MODULE}, limits);
    EXPECT_EQ(text.exitCode, 1) << text.err;
    for (const char c1 : {'\x9b', '\x9c', '\x9d'})
        EXPECT_EQ(text.out.find(c1), std::string::npos) << "a raw C1 byte " << (static_cast<int>(c1) & 0xff);
    EXPECT_NE(text.out.find("Csi\\x9B2J osc\\x9D0;x\\x9C end  (csi\\x9B2J.asset)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("U8\\xC2\\x9B2J  (u8.asset)"), std::string::npos) << text.out;

    const SornTest::ChildOutcome json =
        SornTest::RunChild({SORN_TEST_HOST, "--json", library.Path(), SORN_TEST_SAMPLE_MODULE}, limits);
    EXPECT_EQ(json.exitCode, 1) << json.err;
    for (const std::string expected : {"\"file\":\"a\\\\xFF.asset\",\"file_hex\":\"61ff2e6173736574\"",
                                       "\"file\":\"a\\\\xFE.asset\",\"file_hex\":\"61fe2e6173736574\"",
                                       "\"file\":\"b\\\\xFF.asset\",\"file_hex\":\"62ff2e6173736574\""})
        EXPECT_NE(json.out.find(expected), std::string::npos) << expected << " not in\n" << json.out;
    EXPECT_EQ(json.out.find("\xef\xbf\xbd"), std::string::npos) << "a byte replaced by U+FFFD";
}

// Named files are found by identity in one pass: each description is looked
// at once as a name and once as an asset at most, never once per pair of
// name and asset.
TEST(HostileHostTest, NamedFilesAreLookedAtOnceEach)
{
    if (SornTest::kUnderSanitizer)
        GTEST_SKIP() << "the sanitizer's own stat comes before the interposer";
    const TempFolder many, logs;
    WriteManyLibrary(many);
    std::vector<std::string> argv = {SORN_TEST_HOST, "--json", many.Path(), SORN_TEST_SAMPLE_MODULE};
    std::size_t named = 0;
    for (const auto& entry : fs::directory_iterator(many.Path()))
        if (entry.path().extension() == ".asset" && named++ < 40)
            argv.push_back(entry.path().string());
    SornTest::ChildLimits limits;
    limits.time = std::chrono::seconds(60);
    limits.environment = {"LD_PRELOAD=" + SornTest::Beside(SORN_TEST_INTERPOSER_NAME),
                          "SORN_TEST_FAULT_LOG=" + logs.Path("calls.log")};
    const SornTest::ChildOutcome outcome = SornTest::RunChild(argv, limits);
    ASSERT_EQ(SornTest::HowItEnded(outcome, limits), "");

    const std::string stat = "call stat " + many.Path() + "/";
    std::map<std::string, int> looks; // each description's stat calls
    std::ifstream log(logs.Path("calls.log"));
    for (std::string line; std::getline(log, line);)
        if (line.rfind(stat, 0) == 0 && fs::path(line).extension() == ".asset")
            ++looks[line.substr(stat.size())];
    int total = 0;
    std::pair<std::string, int> most; // the description looked at most often
    for (const auto& [file, count] : looks) {
        total += count;
        if (count > most.second)
            most = {file, count};
    }
    EXPECT_LE(most.second, 2) << most.first;
    EXPECT_GT(total, 0) << "the log holds no stat of a description";
    EXPECT_LE(total, 40 + 520);
}

// -o writes through a temporary file renamed into place: a run whose report
// cannot be written whole (a file size limit here) leaves the file named as
// an earlier run left it, and nothing beside it.
TEST(HostileHostTest, ReportFileIsWholeOrLeftAlone)
{
    const TempFolder folder;
    folder.Write("report.json", "an earlier report\n");
    SornTest::ChildLimits limits;
    limits.time = std::chrono::seconds(30);
    const SornTest::ChildOutcome outcome =
        SornTest::RunChild({"/usr/bin/prlimit", "--fsize=2000", SORN_TEST_HOST, "--json", "-o", folder.Path("report.json"),
                            SORN_TEST_SAMPLE_ASSETS, SORN_TEST_SAMPLE_MODULE},
                           limits);
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitCode, 5) << outcome.err;
    EXPECT_NE(outcome.err.find("cannot write the report to"), std::string::npos) << outcome.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"report.json"});
    std::ifstream report(folder.Path("report.json"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(report), {}), "an earlier report\n");
}

// Memory that runs out on a reading or a translating thread is the host's
// own failure: its status, one line, and no half report left behind, not
// std::terminate nor a library that cannot be read. (The sample library is
// read without helper threads; the many-asset one starts them.)
TEST(HostileHostTest, ThreadOutOfMemoryIsTheHostsFailure)
{
    if (SornTest::kUnderSanitizer)
        GTEST_SKIP() << "the sanitizer's own operator new comes before the interposer";
    const TempFolder many;
    WriteManyLibrary(many);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {SORN_TEST_SAMPLE_ASSETS, "sorn-host: the host failed: std::bad_alloc\n"},
        {many.Path(), "sorn-host: asset library folder '" + many.Path() + "': std::bad_alloc\n"}};
    for (const auto& [library, err] : cases) {
        SCOPED_TRACE(library);
        const TempFolder folder;
        SornTest::ChildLimits limits;
        limits.environment = {"LD_PRELOAD=" + SornTest::Beside(SORN_TEST_INTERPOSER_NAME),
                              "SORN_TEST_THREADS_OUT_OF_MEMORY=1"};
        const SornTest::ChildOutcome outcome = SornTest::RunChild(
            {SORN_TEST_HOST, "--json", "-j", "4", "-o", folder.Path("report.json"), library, SORN_TEST_SAMPLE_MODULE},
            limits);
        EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal << "\n" << outcome.err;
        EXPECT_EQ(outcome.exitCode, 7);
        EXPECT_EQ(outcome.err, err);
        EXPECT_TRUE(fs::is_empty(folder.Path())) << "a report was left behind";
    }
}

// An unset variable in `sorn-host "$LIB" "$MOD"` is an empty argument: a
// usage error, never the shipped sample in its place. (CMake cannot pass an
// empty argument to the host's script tests.)
TEST(HostileHostTest, EmptyFolderArgumentIsAUsageError)
{
    const std::vector<std::vector<std::string>> cases = {
        {"", SORN_TEST_SAMPLE_MODULE}, {SORN_TEST_SAMPLE_ASSETS, ""}, {"", ""}, {"--json", "--", ""}};
    for (const auto& args : cases) {
        std::vector<std::string> argv = {SORN_TEST_HOST};
        argv.insert(argv.end(), args.begin(), args.end());
        const SornTest::ChildOutcome outcome = SornTest::RunChild(argv);
        EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("sorn-host: an empty argument", 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line";
    }
}

} // namespace

// Hostile asset libraries, one row per class, each opened (keeping going) by a
// helper in a process of its own with a time bound and a memory cap. Every row
// must end normally, read the good descriptions, list each hostile one with the
// expected fault, and print nothing it read from outside the library nor a raw
// control byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/BuildTree.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using SornTest::TempFolder;

// Builds a small asset library on disk for one hostile case at a time, runs a helper program on it
// in a child process, and compares the printed text with the exact lines the case predicts. A Row
// holds a case's builder and expected text; the builder works through a Fixture, which wraps the
// case's fresh library folder and a second folder of files that must not be read. The helper's
// output ends with its peak memory, split off before the comparison. The first row is the control
// and supplies the memory baseline, so it must stay first.
constexpr std::size_t kCap = 1u << 20; // the description size cap
// Planted both in the helper's environment and in the files outside the library, so one search of
// the output catches a leak from either.
const char* const kSecret = "sorn-secret-value";
const char* const kMaterial = "kind: material\nname: M\ntexture: textures/t.asset\n";

// A library holding good.asset and whatever the row adds; outside is a folder beside it.
struct Fixture {
    // Held by reference only, so both folders must outlive the Fixture.
    const TempFolder& library;
    const TempFolder& outside;
    std::string Path(const std::string& name) const { return library.Path(name); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        fs::create_directories(fs::path(Path(name)).parent_path());
        library.Write(name, bytes);
    }
    void Link(const std::string& target, const std::string& name) const
    {
        fs::create_directories(fs::path(Path(name)).parent_path());
        // The target is stored as given and need not exist: a relative one is resolved from the
        // link's own folder, which lets a link name itself or a file made later.
        fs::create_symlink(target, Path(name));
    }
    // A material whose one texture is made by the row.
    void Material() const { Write("m.asset", kMaterial); fs::create_directories(Path("textures")); }
};

struct Row {
    const char* why;
    // Returns void because the ASSERT macros need it. A failed ASSERT inside leaves only this
    // callable, and the row still goes on to run the helper.
    std::function<void(const Fixture&)> make;
    std::string problems;       // the helper's problem lines
    std::string assets = "";    // assets read beside good.asset, all named before it
    bool recursive = false;
};

// Pads text with comment lines to exactly size bytes. From the 22 bytes of the big.asset text to
// 1048576, 13106 full lines leave 74 bytes, filled by '#', 72 dashes and a newline. The remainder
// after the full lines must be at least 2, or the unsigned dash count wraps.
std::string Padded(const std::string& text, std::size_t size)
{
    std::string padded = text;
    while (padded.size() + 80 <= size)
        padded += "# " + std::string(77, '-') + "\n";
    padded += "#" + std::string(size - padded.size() - 2, '-') + "\n";
    return padded;
}

// "d/d/.../d", depth folders deep.
std::string Nested(std::size_t depth)
{
    std::string path = "d";
    while (--depth > 0)
        path += "/d";
    return path;
}

// Stands alone: a texture that leads outside is reported once, against the material's line.
const std::string kOutOfTexture = "problem m.asset:3: texture 'textures/t.asset' is not a path inside the library\n";
// Follows a line about the texture file itself, since a bad file inside the library is reported
// there first and then where the material names it.
const std::string kUnusable = "problem m.asset:3: texture 'textures/t.asset' cannot be used\n";

TEST(HostileLibraryTest, EachClassInAProcessOfItsOwn)
{
    ASSERT_EQ(setenv("SORN_TEST_SECRET", kSecret, 1), 0); // inherited by the helper, so in its environment
    // A pseudo-terminal whose slave side a texture links to.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_TRUE(grantpt(master) == 0 && unlockpt(master) == 0);
    const std::string pty = ptsname(master);

    const std::vector<Row> rows = {
        {"control: one good description", [](const Fixture&) {}, ""},
        {"a UTF-8 byte-order mark", [](const Fixture& f) { f.Write("bom.asset", "\xEF\xBB\xBFkind: light\nname: B\n"); },
         "", "asset bom.asset\n"},
        // Not regular files: never waited on, never read.
        {"a FIFO", [](const Fixture& f) { ASSERT_EQ(mkfifo(f.Path("fifo.asset").c_str(), 0600), 0); },
         "problem fifo.asset:0: not a regular file\n"},
        {"a texture that is a FIFO",
         [](const Fixture& f) {
             f.Material();
             ASSERT_EQ(mkfifo(f.Path("textures/t.asset").c_str(), 0600), 0);
         },
         "problem textures/t.asset:0: not a regular file\n" + kUnusable},
        {"a texture that is a folder",
         [](const Fixture& f) {
             f.Material();
             fs::create_directories(f.Path("textures/t.asset"));
         },
         "problem textures/t.asset:0: not a regular file\n" + kUnusable},
        {"a link to /dev/zero", [](const Fixture& f) { f.Link("/dev/zero", "zero.asset"); },
         "problem zero.asset:0: leads out of the library\n"},
        {"a texture linked to /dev/zero",
         [](const Fixture& f) {
             f.Material();
             f.Link("/dev/zero", "textures/t.asset");
         },
         kOutOfTexture},
        {"a link to /dev/tty", [](const Fixture& f) { f.Link("/dev/tty", "tty.asset"); },
         "problem tty.asset:0: leads out of the library\n"},
        {"a texture linked to a pseudo-terminal",
         [&pty](const Fixture& f) {
             f.Material();
             f.Link(pty, "textures/t.asset");
         },
         kOutOfTexture},
        {"a link to /proc/self/environ", [](const Fixture& f) { f.Link("/proc/self/environ", "env.asset"); },
         "problem env.asset:0: leads out of the library\n"},
        // Links out of the root at each level.
        {"a description linked out of the library",
         [](const Fixture& f) { f.Link(f.outside.Path("secret.asset"), "out.asset"); },
         "problem out.asset:0: leads out of the library\n"},
        {"a relative link out of the library",
         [](const Fixture& f) { f.Link("../" + fs::path(f.outside.Path()).filename().string() + "/secret.asset", "rel.asset"); },
         "problem rel.asset:0: leads out of the library\n"},
        {"a texture linked out of the library",
         [](const Fixture& f) {
             f.Material();
             f.Link(f.outside.Path("secret.asset"), "textures/t.asset");
         },
         kOutOfTexture},
        {"a texture folder linked out of the library",
         [](const Fixture& f) {
             f.Write("m.asset", kMaterial);
             f.Link(f.outside.Path("textures"), "textures");
         },
         kOutOfTexture},
        {"a folder linked out, read recursively",
         [](const Fixture& f) {
             f.Link(f.outside.Path("textures"), "sub");
             f.Link(f.Path(""), "self"); // a loop, were links to folders followed
         },
         "", "", true},
        {"folders nested 300 deep, read recursively",
         [](const Fixture& f) {
             f.Write(Nested(10) + "/x.asset", "kind: light\nname: X\n");
             f.Write(Nested(300) + "/y.asset", "kind: light\nname: Y\n");
         },
         "problem " + Nested(256) + ":0: folders nested deeper than 255 levels\n", "asset " + Nested(10) + "/x.asset\n",
         true},
        // Links that loop.
        {"a link to itself", [](const Fixture& f) { f.Link("loop.asset", "loop.asset"); },
         "problem loop.asset:0: a link that loops\n"},
        {"two links to each other",
         [](const Fixture& f) {
             f.Link("b.asset", "a.asset");
             f.Link("a.asset", "b.asset");
         },
         "problem a.asset:0: a link that loops\nproblem b.asset:0: a link that loops\n"},
        // Size.
        {"a description of exactly the cap", [](const Fixture& f) { f.Write("big.asset", Padded("kind: light\nname: Big\n", kCap)); },
         "", "asset big.asset\n"},
        {"one byte over the cap", [](const Fixture& f) { f.Write("big.asset", Padded("kind: light\nname: Big\n", kCap + 1)); },
         "problem big.asset:0: larger than 1 MiB\n"},
        {"a sparse file of 4 GiB",
         [](const Fixture& f) {
             const int fd = open(f.Path("huge.asset").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
             ASSERT_GE(fd, 0);
             EXPECT_EQ(ftruncate(fd, off_t(4) << 30), 0);
             close(fd);
         },
         "problem huge.asset:0: larger than 1 MiB\n"},
        {"a fault a million lines down",
         [](const Fixture& f) { f.Write("lines.asset", "kind: light\nname: L\n" + std::string(1000000, '\n') + "oops\n"); },
         "problem lines.asset:1000003: expected 'field: value'\n"},
        // Control bytes and broken UTF-8 in names and values.
        {"control bytes in a field, a texture name and a file name",
         [](const Fixture& f) {
             f.Write("ctl.asset", "kind: material\nname: C\n\x1b]0;title\x07: x\ntexture: a\x1b[2J\xff" "b\n");
             f.Write("bell\x07.asset", "kind: light\n");
         },
         "problem bell\\x07.asset:0: no name\n"
         "problem ctl.asset:3: an unknown field\n"
         "problem a\\x1b[2J\\xffb:0: no such file\n"
         "problem ctl.asset:4: texture 'a\\x1b[2J\\xffb' cannot be used\n"},
    };

    long controlPeakKb = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const TempFolder library, outside;
        const Fixture fixture{library, outside};
        fixture.Write("good.asset", "kind: light\nname: Good\n");
        outside.Write("secret.asset", std::string("kind: light\nname: ") + kSecret + "\n");
        fs::create_directories(outside.Path("textures"));
        outside.Write("textures/t.asset", std::string("kind: texture\nname: ") + kSecret + "\n");
        row.make(fixture);

        std::vector<std::string> argv = {SornTest::Beside(SORN_TEST_LIBRARY_READER_NAME)};
        if (row.recursive)
            argv.push_back("--recursive");
        argv.push_back(library.Path());
        SornTest::ChildLimits limits;
        limits.time = std::chrono::seconds(20);
        const SornTest::ChildOutcome outcome = SornTest::RunChild(argv, limits);
        EXPECT_EQ(SornTest::HowItEnded(outcome, limits), "");
        // The helper's own peak ends its output; the child's rusage would count the pages it shared with us.
        const std::size_t peakAt = outcome.out.rfind("peak ");
        ASSERT_NE(peakAt, std::string::npos) << outcome.out;
        const long peakKb = std::stol(outcome.out.substr(peakAt + 5));
        const std::string out = outcome.out.substr(0, peakAt);
        EXPECT_EQ(out, row.assets + "asset good.asset\n" + row.problems);
        EXPECT_EQ(out.find(kSecret), std::string::npos) << "something outside the library was read";
        for (const char c : out)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "a raw control byte " << int(c);
        if (row.why == rows.front().why) {
            controlPeakKb = peakKb;
        } else if (!SornTest::kUnderSanitizer) {
            EXPECT_LT(peakKb, controlPeakKb + 16 * 1024) << "memory grew with the file";
        }
    }
    close(master);
}

// The helper's report of a library opened recursively, its peak cut off;
// environment (NAME=value) is added to the child's.
std::string ReadRecursively(const std::vector<std::string>& before, const std::string& library,
                            const std::vector<std::string>& environment = {})
{
    std::vector<std::string> argv = before;
    argv.insert(argv.end(), {SornTest::Beside(SORN_TEST_LIBRARY_READER_NAME), "--recursive", library});
    SornTest::ChildLimits limits;
    limits.time = std::chrono::seconds(20);
    limits.environment = environment;
    const SornTest::ChildOutcome outcome = SornTest::RunChild(argv, limits);
    EXPECT_EQ(SornTest::HowItEnded(outcome, limits), "");
    return outcome.out.substr(0, outcome.out.rfind("peak "));
}

// The listing said "folder", and by the time it is opened the name is a link
// out of the library: nothing behind the link is listed.
TEST(HostileLibraryTest, FolderSwappedForALinkAfterItsListing)
{
    if (SornTest::kUnderSanitizer)
        GTEST_SKIP() << "the sanitizer's own readdir comes before the interposer";
    const TempFolder library, outside;
    library.Write("good.asset", "kind: light\nname: Good\n");
    outside.Write("secret.asset", std::string("kind: light\nname: ") + kSecret + "\n");
    fs::create_symlink(outside.Path(), library.Path("sub"));
    const std::string out = ReadRecursively({}, library.Path(),
                                            {"LD_PRELOAD=" + SornTest::Beside(SORN_TEST_INTERPOSER_NAME),
                                             "SORN_TEST_SWAPPED=sub"});
    EXPECT_EQ(out, "asset good.asset\n");
}

// A folder that is its parent again (a bind mount here, as a FUSE file system
// may serve every folder with one inode): one fault, and the rest is read.
TEST(HostileLibraryTest, FolderThatLoopsBackIsOneFault)
{
    const TempFolder library;
    library.Write("good.asset", "kind: light\nname: Good\n");
    library.Write("z.asset", "kind: light\nname: Z\n");
    fs::create_directories(library.Path("sub/inner"));
    library.Write("sub/inner/deep.asset", "kind: light\nname: Deep\n");
    fs::create_directories(library.Path("sub/loop"));
    // In a mount namespace of its own, so the mount goes with the child.
    const std::vector<std::string> mount = {
        "/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
        "mount --bind \"$0\" \"$0/sub/loop\" && exec \"$@\"", library.Path()};
    const SornTest::ChildOutcome probe =
        SornTest::RunChild({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                            "mount --bind \"$0\" \"$0/sub/loop\"", library.Path()});
    if (!probe.exited || probe.exitCode != 0)
        GTEST_SKIP() << "no mount namespace here: " << probe.err;
    EXPECT_EQ(ReadRecursively(mount, library.Path()),
              "asset good.asset\nasset sub/inner/deep.asset\nasset z.asset\n"
              "problem sub/loop:0: the same folder as one read before (a loop)\n");
}

} // namespace

// A file kept open between reads must read as the name reads now: whatever
// happened to the file or the name since the last read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "standins/files/KeptFile.h"
#include "tests/support/TempFolder.h"

namespace {

using Kel::Native::KeptFile;
namespace fs = std::filesystem;

// This cap goes with each read, and the "grown past the cap" row writes 65 bytes against it, so
// the limit is crossed by a single byte.
constexpr std::size_t kMaxBytes = 64;

#if defined(_WIN32)
// Here even a successful read is expected to leave nothing kept, so Keeps() must answer false
// after each row.
constexpr bool kKeeps = false;
#else
constexpr bool kKeeps = true;
#endif

// The rows share one folder and one KeptFile, so each starts from what the row before left behind;
// moving or inserting a row changes what the later ones test. The bytes field is compared only
// where read is true.
struct Step {
    const char* what;
    void (*change)(const SornTest::TempFolder& folder); // what happens before the read
    bool read;                                          // whether the read succeeds
    const char* bytes;                                  // what it reads then
};

void Nothing(const SornTest::TempFolder&) {}

// One sequence of reads of one name, each after a change; every read must see
// the name as it stands, and a failed one keeps nothing.
const Step kSteps[] = {
    {"first read", Nothing, true, "<one/>"},
    {"unchanged", Nothing, true, "<one/>"},
    {"rewritten in place, same size", [](const SornTest::TempFolder& f) { f.Write("doc.xml", "<two/>"); }, true,
     "<two/>"},
    {"rewritten in place, longer", [](const SornTest::TempFolder& f) { f.Write("doc.xml", "<three/>"); }, true,
     "<three/>"},
    {"rewritten in place, shorter", [](const SornTest::TempFolder& f) { f.Write("doc.xml", "<4/>"); }, true,
     "<4/>"},
    {"another file renamed over it",
     [](const SornTest::TempFolder& f) {
         // Renaming puts a different file under the name. A descriptor held on the old file would
         // still deliver "<4/>", so the name itself has to be looked at again.
         f.Write("other.xml", "<five/>");
         fs::rename(f.Path("other.xml"), f.Path("doc.xml"));
     },
     true, "<five/>"},
    {"removed", [](const SornTest::TempFolder& f) { fs::remove(f.Path("doc.xml")); }, false, ""},
    {"written again", [](const SornTest::TempFolder& f) { f.Write("doc.xml", "<six/>"); }, true, "<six/>"},
    {"grown past the cap", [](const SornTest::TempFolder& f) { f.Write("doc.xml", std::string(kMaxBytes + 1, 'x')); },
     false, ""},
    {"back under the cap", [](const SornTest::TempFolder& f) { f.Write("doc.xml", "<seven/>"); }, true, "<seven/>"},
    {"a folder in its place",
     [](const SornTest::TempFolder& f) {
         // The name must be free before a folder can take it. The folder stays empty, which lets a
         // later row take it away with a plain remove.
         fs::remove(f.Path("doc.xml"));
         fs::create_directory(f.Path("doc.xml"));
     },
     false, ""},
#if !defined(_WIN32)
    {"a FIFO in its place (the read must not block)",
     [](const SornTest::TempFolder& f) {
         fs::remove(f.Path("doc.xml"));
         // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would hang
         // the test instead of failing it. A failed ASSERT leaves only this lambda, and the loop
         // goes on to the read.
         ASSERT_EQ(::mkfifo(f.Path("doc.xml").c_str(), 0600), 0);
     },
     false, ""},
    {"a link to a file in its place",
     [](const SornTest::TempFolder& f) {
         fs::remove(f.Path("doc.xml"));
         f.Write("target.xml", "<eight/>");
         // From here on doc.xml is a link. The next row rewrites only the target, so a check of
         // the link itself would notice no change.
         fs::create_symlink(f.Path("target.xml"), f.Path("doc.xml"));
     },
     true, "<eight/>"},
    {"the link's target rewritten", [](const SornTest::TempFolder& f) { f.Write("target.xml", "<nine/>"); }, true,
     "<nine/>"},
#endif
};

TEST(KeptFileTest, EveryReadSeesTheNameAsItStandsNow)
{
    const SornTest::TempFolder folder;
    // The first row changes nothing before it reads, so the file has to exist already.
    folder.Write("doc.xml", "<one/>");
    const std::string name = folder.Path("doc.xml");
    // One object lives through all rows, so that what it kept from one read meets the change made
    // before the next.
    KeptFile file;
    for (const Step& step : kSteps) {
        step.change(folder);
        // No row expects this text, so a read that answers true without filling in the bytes fails
        // the comparison below.
        std::string bytes = "unset";
        EXPECT_EQ(file.Read(name.c_str(), kMaxBytes, bytes), step.read) << step.what;
        if (step.read) {
            EXPECT_EQ(bytes, step.bytes) << step.what;
        }
        // A failed read must also drop what an earlier one kept: after "removed" this expects
        // false, although the row before may have left a file kept.
        EXPECT_EQ(file.Keeps(), step.read && kKeeps) << step.what;
    }
}

TEST(KeptFileTest, AnotherNameReadsThatFile)
{
    const SornTest::TempFolder folder;
    folder.Write("a.xml", "<a/>");
    folder.Write("b.xml", "<b/>");
    KeptFile file;
    std::string bytes;
    // Coming back to a.xml after b.xml shows that the bytes follow the name asked for and not the
    // file read last.
    for (const char* name : {"a.xml", "b.xml", "a.xml"}) {
        ASSERT_TRUE(file.Read(folder.Path(name).c_str(), kMaxBytes, bytes)) << name;
        EXPECT_EQ(bytes, std::string("<") + name[0] + "/>") << name;
    }
    EXPECT_FALSE(file.Read(nullptr, kMaxBytes, bytes));
    EXPECT_FALSE(file.Read("", kMaxBytes, bytes));
    EXPECT_FALSE(file.Keeps());
}

#if defined(__linux__)
// The directory iterator has a descriptor of its own open while it counts, so the result is one
// too high. The excess is the same in each call, so only differences between two calls mean
// anything.
std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// One descriptor at most, however often it reads, and none once closed or gone.
TEST(KeptFileTest, KeepsOneDescriptorAtMost)
{
    const SornTest::TempFolder folder;
    folder.Write("a.xml", "<a/>");
    folder.Write("b.xml", "<b/>");
    const std::size_t before = OpenDescriptors();
    {
        KeptFile file;
        std::string bytes;
        // The names run b, a, a, b, a, a and so on, which mixes changes of name with repeated
        // reads of the same one.
        for (int read = 0; read < 20; ++read)
            ASSERT_TRUE(file.Read(folder.Path(read % 3 ? "a.xml" : "b.xml").c_str(), kMaxBytes, bytes));
        EXPECT_EQ(OpenDescriptors(), before + 1);
        file.Close();
        EXPECT_FALSE(file.Keeps());
        EXPECT_EQ(OpenDescriptors(), before);
        // Closing must leave the object usable. This read also gives it a file to hold again, so
        // the count after the block tests the destructor.
        ASSERT_TRUE(file.Read(folder.Path("a.xml").c_str(), kMaxBytes, bytes));
        EXPECT_EQ(bytes, "<a/>");
    }
    EXPECT_EQ(OpenDescriptors(), before);
}
#endif

} // namespace

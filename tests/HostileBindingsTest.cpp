// Hostile bindings documents, one row per class, each read in a process of its
// own with a time bound and a memory cap, once with libxml2's defaults and once
// after a host set entity substitution, DTD loading and validation. Every row
// must end normally with its answer, nothing on standard error, and no
// connection to the loopback listener that the documents name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KelSorn/tests/support/BuildTree.h"
#include "KelSorn/tests/support/ChildProcess.h"
#include "KelSorn/tests/support/ImplementationAnswer.h"
#include "KelSorn/tests/support/LoopbackListener.h"
#include "KelSorn/tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Answer = SornTest::ImplementationAnswer;
using SornTest::kNotFound;

// What the reader printed: "true|false <length> <length>\n" and the texts.
Answer Parse(const std::string& out)
{
    char found[8] = {};
    std::size_t valLength = 0, tagLength = 0;
    const std::size_t newline = out.find('\n');
    if (newline == std::string::npos ||
        std::sscanf(out.substr(0, newline).c_str(), "%7s %zu %zu", found, &valLength, &tagLength) != 3 ||
        out.size() != newline + 1 + valLength + tagLength)
        return {false, "<unreadable output>", out.substr(0, 200)};
    return {std::string(found) == "true", out.substr(newline + 1, valLength),
            out.substr(newline + 1 + valLength, tagLength)};
}

std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    repeated.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string bytes = bigEndian ? Bytes({0xFE, 0xFF}) : Bytes({0xFF, 0xFE});
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

struct Row {
    const char* why;
    std::string path;                 // a file in the folder, or a name given as it is ("-", a URL, a device)
    std::optional<std::string> bytes; // written to the file first, when given
    Answer expected;
    bool small = false;               // its peak memory stays near that of a plain document
};

TEST(HostileBindingsTest, EachClassInAProcessOfItsOwn)
{
    SornTest::TempFolder folder;
    const SornTest::LoopbackListener listener;
    ASSERT_NE(listener.Port(), 0);
    const std::string url = listener.Url();
    const std::string root = "file://" + folder.Path();
    const std::string plain = R"(<bindings><desc val="v" tag="t"/></bindings>)";
    folder.Write("secret.txt", "SECRET");
    folder.Write("external.dtd", R"(<!ATTLIST desc tag CDATA "SECRET"><!ENTITY leak "SECRET">)");

    std::string laughs = R"(<!ENTITY l0 "lol">)";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    const std::string big = "<!DOCTYPE bindings [<!ENTITY big \"" + std::string(10000, 'x') + "\">]>";
    const std::string wide = "<!DOCTYPE bindings [<!ENTITY w \"" + std::string(1000, 'w') + "\">]>";
    const std::string fiftyMb(50u << 20, ' ');

    // A FIFO whose writer holds a whole document, and one that nobody writes.
    ASSERT_EQ(mkfifo(folder.Path("written.fifo").c_str(), 0600), 0);
    const int writer = open(folder.Path("written.fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, plain.data(), plain.size()), static_cast<ssize_t>(plain.size()));
    ASSERT_EQ(mkfifo(folder.Path("silent.fifo").c_str(), 0600), 0);
    ASSERT_TRUE(fs::create_directory(folder.Path("folder.xml")));
    fs::create_symlink("/dev/zero", folder.Path("zero.xml"));

    const std::vector<Row> rows = {
        {"control: a plain document", "plain.xml", plain, {true, "v", "t"}},
        // Entities: an attribute must be read in full, in linear time, from the document alone.
        {"external entity in an attribute", "external-entity.xml",
         R"(<!DOCTYPE bindings [<!ENTITY s SYSTEM ")" + root + R"(/secret.txt">]>)"
         R"(<bindings><desc val="v" tag="&s;"/></bindings>)",
         kNotFound},
        {"external parameter entity", "parameter-entity.xml",
         R"(<!DOCTYPE bindings [<!ENTITY % p SYSTEM ")" + root + R"(/external.dtd"> %p;]>)"
         R"(<bindings><desc val="&leak;" tag="t"/></bindings>)",
         kNotFound},
        {"nested entity expansion", "laughs.xml",
         "<!DOCTYPE bindings [" + laughs + R"(]><bindings><desc tag="&l9;"/></bindings>)", kNotFound},
        {"3000 references to a 10 kB entity in an attribute", "large-entity.xml",
         big + R"(<bindings><desc tag=")" + Repeat("&big;", 3000) + R"("/></bindings>)", kNotFound},
        {"internal entities a real document uses are expanded", "moderate-entity.xml",
         wide + R"(<bindings><desc val="a&amp;b" tag=")" + Repeat("&w;", 100) + R"("/></bindings>)",
         {true, "a&b", std::string(100000, 'w')}},
        {"DTD default attributes are not the element's", "defaults.xml",
         R"(<!DOCTYPE bindings [<!ATTLIST desc tag CDATA "injected" val CDATA #FIXED "fixed">]>)"
         R"(<bindings><desc/></bindings>)",
         {true, "", ""}},
        {"external DTD on disk is not loaded", "external-dtd.xml",
         R"(<!DOCTYPE bindings SYSTEM ")" + root + R"(/external.dtd"><bindings><desc val="v"/></bindings>)",
         {true, "v", ""}},
        // The network: loopback names, never connected to.
        {"external DTD and entities on the loopback address", "network.xml",
         R"(<!DOCTYPE bindings SYSTEM ")" + url + R"(/b.dtd" [<!ENTITY % p SYSTEM ")" + url +
             R"(/p.dtd"> %p; <!ENTITY g SYSTEM ")" + url + R"(/g">]><bindings><desc tag="t">&g;</desc></bindings>)",
         {true, "", "t"}},
        {"loopback entity in an attribute", "network-attribute.xml",
         R"(<!DOCTYPE bindings [<!ENTITY g SYSTEM ")" + url + R"(/g">]><bindings><desc tag="&g;"/></bindings>)",
         kNotFound},
        {"a URL is no file name", url + "/bindings.xml", std::nullopt, kNotFound},
        {"a file URL is no file name either", root + "/plain.xml", std::nullopt, kNotFound},
        // Size and depth.
        {"depth beyond the parser's limit of 256", "deep.xml",
         Repeat("<a>", 300) + R"(<bindings><desc tag="deep"/></bindings>)" + Repeat("</a>", 300), kNotFound},
        {"100000 levels deep", "deeper.xml",
         Repeat("<a>", 100000) + R"(<bindings><desc tag="deep"/></bindings>)" + Repeat("</a>", 100000), kNotFound},
        {"50 MB: a document padded with blanks", "padded.xml", plain + fiftyMb, kNotFound, true},
        {"50 MB: one attribute", "attribute.xml", R"(<bindings><desc tag=")" + fiftyMb + R"("/></bindings>)",
         kNotFound, true},
        // Compressed documents are not inflated.
        {"gzip-compressed document", "packed.xml.gz",
         Bytes({0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xb3, 0x49, 0xca, 0xcc, 0x4b, 0xc9,
                0xcc, 0x4b, 0x2f, 0xb6, 0xb3, 0x49, 0x49, 0x2d, 0x4e, 0x56, 0x28, 0x4b, 0xcc, 0xb1, 0x55, 0x2a,
                0x53, 0x52, 0x28, 0x49, 0x4c, 0xb7, 0x55, 0x2a, 0x48, 0x4c, 0xce, 0x4e, 0x4d, 0x51, 0xd2, 0xb7,
                0xb3, 0xd1, 0x87, 0x2b, 0x03, 0x00, 0x09, 0xdd, 0x19, 0x37, 0x31, 0x00, 0x00, 0x00}),
         kNotFound},
        {"xz-compressed document", "packed.xml.xz",
         Bytes({0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00, 0x00, 0x04, 0xe6, 0xd6, 0xb4, 0x46, 0x02, 0x00, 0x21, 0x01,
                0x16, 0x00, 0x00, 0x00, 0x74, 0x2f, 0xe5, 0xa3, 0xe0, 0x00, 0x30, 0x00, 0x2e, 0x5d, 0x00, 0x1e,
                0x18, 0x89, 0x27, 0x0f, 0x99, 0x8a, 0x20, 0xcf, 0xc5, 0x9d, 0xd8, 0x90, 0x50, 0x97, 0x23, 0xf1,
                0x13, 0x2f, 0x36, 0x43, 0x87, 0xd9, 0xd1, 0x62, 0x4b, 0x48, 0x91, 0xf3, 0xc0, 0xd8, 0xcb, 0x2c,
                0x97, 0x34, 0x78, 0x4f, 0xb3, 0x90, 0x82, 0x56, 0x69, 0x11, 0xc8, 0x80, 0x00, 0x00, 0x00, 0x00,
                0x6f, 0x45, 0xdc, 0x8c, 0x32, 0x52, 0x7f, 0xb4, 0x00, 0x01, 0x4a, 0x31, 0x9e, 0x12, 0xce, 0x7b,
                0x1f, 0xb6, 0xf3, 0x7d, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x59, 0x5a}),
         kNotFound},
        // Names of what is not a regular file; standard input holds a whole document.
        {"\"-\" is no name for standard input", "-", std::nullopt, kNotFound},
        {"a directory", folder.Path("folder.xml"), std::nullopt, kNotFound},
        {"a FIFO with a writer", folder.Path("written.fifo"), std::nullopt, kNotFound},
        {"a FIFO without one", folder.Path("silent.fifo"), std::nullopt, kNotFound},
        {"/dev/zero", "/dev/zero", std::nullopt, kNotFound, true},
        {"a link to /dev/zero", folder.Path("zero.xml"), std::nullopt, kNotFound, true},
        // Encodings and broken bytes.
        {"a NUL byte in an attribute", "nul.xml", std::string(R"(<bindings><desc tag="a)") + '\0' + R"(b"/></bindings>)",
         kNotFound},
        {"a NUL byte after the document", "nul-after.xml", plain + '\0', kNotFound},
        {"invalid UTF-8", "invalid.xml", "<bindings><desc tag=\"\xC3\x28\xFF\"/></bindings>", kNotFound},
        {"UTF-16 little-endian with BOM", "utf16le.xml",
         Utf16(u"<bindings><desc val=\"\u00DC\" tag=\"\u20AC\"/></bindings>", false), {true, "\xC3\x9C", "\xE2\x82\xAC"}},
        {"UTF-16 big-endian with BOM", "utf16be.xml",
         Utf16(u"<bindings><desc val=\"\u00DC\" tag=\"\u20AC\"/></bindings>", true), {true, "\xC3\x9C", "\xE2\x82\xAC"}},
        {"empty file", "empty.xml", "", kNotFound},
        {"cut inside a tag", "cut-tag.xml", plain.substr(0, 25), kNotFound},
        {"cut inside a character", "cut-character.xml", "<bindings><desc tag=\"\xE2\x82", kNotFound},
    };

    long controlPeakKb = 0;
    for (const bool hostDefaults : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.why) + (hostDefaults ? ", host defaults set" : ""));
            const bool inFolder = row.bytes || row.path.find('/') == std::string::npos;
            const std::string path = inFolder && row.path != "-" ? folder.Path(row.path) : row.path;
            if (row.bytes)
                folder.Write(row.path, *row.bytes);
            std::vector<std::string> argv = {SornTest::Beside(SORN_TEST_BINDINGS_READER_NAME)};
            if (hostDefaults)
                argv.push_back("--host-defaults");
            argv.push_back(path);
            SornTest::ChildLimits limits;
            limits.input = plain;

            const SornTest::ChildOutcome outcome = SornTest::RunChild(argv, limits);
            EXPECT_EQ(SornTest::HowItEnded(outcome, limits), "");
            EXPECT_EQ(Parse(outcome.out), row.expected);
            if (row.why == rows.front().why && !hostDefaults)
                controlPeakKb = outcome.peakKb;
            if (row.small) {
                EXPECT_LT(outcome.peakKb, controlPeakKb + (16 << 10)) << "the file was not read into memory";
            }
            EXPECT_EQ(listener.Connections(), 0);
            if (row.bytes && row.bytes->size() > (1u << 20))
                fs::remove(folder.Path(row.path)); // the large files live only as long as their row
        }
    }
    close(writer);
}

} // namespace

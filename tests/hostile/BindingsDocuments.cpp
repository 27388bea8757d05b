#include "tests/hostile/BindingsDocuments.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace SornTest {

namespace {

using Kind = DocumentSource::Kind;

DocumentSource Source(Kind kind, std::string name, std::string bytes = std::string(), std::size_t blanks = 0,
                      std::string tail = std::string())
{
    // The braces fill DocumentSource by position, so this order must follow the struct's: kind,
    // name, bytes, blanks, tail. What a shorter maker below leaves out stays empty or zero.
    return {kind, std::move(name), std::move(bytes), blanks, std::move(tail)};
}

DocumentSource File(std::string name, std::string bytes) { return Source(Kind::File, std::move(name), std::move(bytes)); }
// A file of head, then that many blanks, then tail.
DocumentSource Padded(std::string name, std::string head, std::size_t blanks, std::string tail = std::string())
{
    return Source(Kind::File, std::move(name), std::move(head), blanks, std::move(tail));
}
DocumentSource FileHere(std::string name, std::string bytes)
{
    return Source(Kind::FileHere, std::move(name), std::move(bytes));
}
DocumentSource Folder(std::string name) { return Source(Kind::Folder, std::move(name)); }
DocumentSource Fifo(std::string name) { return Source(Kind::Fifo, std::move(name)); }
DocumentSource FilledFifo(std::string name, std::string bytes)
{
    return Source(Kind::FilledFifo, std::move(name), std::move(bytes));
}
DocumentSource Link(std::string name, std::string target)
{
    return Source(Kind::Link, std::move(name), std::move(target));
}
DocumentSource AsIs(std::string name) { return Source(Kind::AsIs, std::move(name)); }

std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    // The count must not be negative, since the cast would turn it into an enormous reserve. Zero
    // gives an empty string.
    repeated.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Takes unsigned values because a braced 0xFE would not fit a signed char. Building from a range
// keeps zero bytes, where a constructor from a C string would stop at the first one.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Utf16(const std::u16string& text, bool bigEndian)
{
    // The byte order mark comes first and has to agree with the order used in the loop, as it is
    // what tells a parser how to pair the bytes.
    std::string bytes = bigEndian ? Bytes({0xFE, 0xFF}) : Bytes({0xFF, 0xFE});
    for (const char16_t unit : text) {
        // The euro sign, U+20AC, splits into 0x20 and 0xAC: written as 20 AC big-endian and AC 20
        // little-endian. Units are written one by one, so a surrogate pair would keep its order.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // Braces make a string of these two characters; parentheses would mean a count and a fill
        // character.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Ten levels of entities, each ten references to the one below: 10^9 "lol"s.
std::string Laughs()
{
    // Level l1 expands to 30 characters and l9 to 3 * 10^9, from declarations of about half a
    // kilobyte. They are valid only inside the brackets of a DOCTYPE, which the caller adds.
    std::string laughs = R"(<!ENTITY l0 "lol">)";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    return laughs;
}

// <bindings><desc val="v" tag="packed"/></bindings>, compressed.
const std::string kGzip =
    Bytes({0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xb3, 0x49, 0xca, 0xcc, 0x4b, 0xc9,
           0xcc, 0x4b, 0x2f, 0xb6, 0xb3, 0x49, 0x49, 0x2d, 0x4e, 0x56, 0x28, 0x4b, 0xcc, 0xb1, 0x55, 0x2a,
           0x53, 0x52, 0x28, 0x49, 0x4c, 0xb7, 0x55, 0x2a, 0x48, 0x4c, 0xce, 0x4e, 0x4d, 0x51, 0xd2, 0xb7,
           0xb3, 0xd1, 0x87, 0x2b, 0x03, 0x00, 0x09, 0xdd, 0x19, 0x37, 0x31, 0x00, 0x00, 0x00});
const std::string kXz =
    Bytes({0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00, 0x00, 0x04, 0xe6, 0xd6, 0xb4, 0x46, 0x02, 0x00, 0x21, 0x01,
           0x16, 0x00, 0x00, 0x00, 0x74, 0x2f, 0xe5, 0xa3, 0xe0, 0x00, 0x30, 0x00, 0x2e, 0x5d, 0x00, 0x1e,
           0x18, 0x89, 0x27, 0x0f, 0x99, 0x8a, 0x20, 0xcf, 0xc5, 0x9d, 0xd8, 0x90, 0x50, 0x97, 0x23, 0xf1,
           0x13, 0x2f, 0x36, 0x43, 0x87, 0xd9, 0xd1, 0x62, 0x4b, 0x48, 0x91, 0xf3, 0xc0, 0xd8, 0xcb, 0x2c,
           0x97, 0x34, 0x78, 0x4f, 0xb3, 0x90, 0x82, 0x56, 0x69, 0x11, 0xc8, 0x80, 0x00, 0x00, 0x00, 0x00,
           0x6f, 0x45, 0xdc, 0x8c, 0x32, 0x52, 0x7f, 0xb4, 0x00, 0x01, 0x4a, 0x31, 0x9e, 0x12, 0xce, 0x7b,
           0x1f, 0xb6, 0xf3, 0x7d, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x59, 0x5a});

// Bits of a deflate stream, packed from each byte's lowest bit up.
class DeflateBits {
public:
    /// A Huffman code of that many bits, its highest bit first.
    void Code(unsigned code, int bits)
    {
        for (int bit = bits - 1; bit >= 0; --bit)
            Bit((code >> bit) & 1u);
    }
    void Bit(unsigned bit)
    {
        mByte |= bit << mUsed;
        if (++mUsed == 8)
            Flush();
    }
    /// The bytes, the last one filled up with zero bits.
    std::string Finish()
    {
        if (mUsed > 0)
            Flush();
        return mBytes;
    }

private:
    void Flush()
    {
        mBytes += static_cast<char>(mByte);
        mByte = 0;
        mUsed = 0;
    }

    std::string mBytes;
    unsigned mByte = 0;
    int mUsed = 0;
};

class Crc32 {
public:
    Crc32()
    {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            mTable[n] = c;
        }
    }
    void Add(char byte) { mCrc = mTable[(mCrc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (mCrc >> 8); }
    std::uint32_t Value() const { return ~mCrc; }

private:
    std::uint32_t mTable[256];
    std::uint32_t mCrc = 0xFFFFFFFFu;
};

std::string LittleEndian32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A gzip stream whose bytes hold no zero, so that only a check for compression
// refuses it. Inflated: the document, then two comments of blanks (libxml2
// takes no comment of 10 MB or more) and a tab, as one block of deflate's fixed
// codes: literals, and each run of 258 blanks as one length and one distance
// code, which hold no eight zero bits in a row. Its length in the trailer holds
// no zero byte only from 0x01010101 on: about 104 kB inflating to 16.8 MB. Runs
// are added until the last byte and the checksum hold no zero either.
std::string GzipWithoutZeroByte(const std::string& document)
{
    struct Piece {
        std::string literal;
        std::size_t blankRuns; // runs of 258 blanks after the literal, which ends in a blank
    };
    for (std::size_t runs = (0x01010101 - document.size()) / 516;; ++runs) {
        const Piece pieces[] = {{document + "<!-- ", runs}, {"--><!-- ", runs}, {"-->\t", 0}};
        DeflateBits bits;
        bits.Bit(1); // the last block,
        bits.Bit(1); // of fixed codes: type 1, its lowest bit first
        bits.Bit(0);
        std::uint32_t size = 0;
        for (const Piece& piece : pieces) {
            for (const char byte : piece.literal)
                bits.Code(0x30u + static_cast<unsigned char>(byte), 8); // literals 0 to 143
            for (std::size_t run = 0; run < piece.blankRuns; ++run) {
                bits.Code(0xC5, 8); // length 258
                bits.Code(0x00, 5); // distance 1
            }
            size += static_cast<std::uint32_t>(piece.literal.size() + 258 * piece.blankRuns);
        }
        bits.Code(0x00, 7); // end of block, after the tab's code, which ends in a one bit
        const std::string deflated = bits.Finish();
        const std::string length = LittleEndian32(size);
        if ((deflated + length).find('\0') != std::string::npos)
            continue;
        Crc32 crc;
        for (const Piece& piece : pieces) {
            for (const char byte : piece.literal)
                crc.Add(byte);
            for (std::size_t blank = 0; blank < 258 * piece.blankRuns; ++blank)
                crc.Add(' ');
        }
        const std::string checksum = LittleEndian32(crc.Value());
        if (checksum.find('\0') != std::string::npos)
            continue;
        // A text file, with a modification time.
        const std::string header = Bytes({0x1F, 0x8B, 0x08, 0x01, 0x5E, 0x5E, 0x5E, 0x5E, 0x02, 0x03});
        return header + deflated + checksum + length;
    }
}

} // namespace

std::vector<BindingsDocument> BindingsDocuments()
{
    const std::string plain = kPlainBindings;
    const std::string laughs = "<!DOCTYPE bindings [" + Laughs() + "]>";
    const std::string big = "<!DOCTYPE bindings [<!ENTITY big \"" + std::string(10000, 'x') + "\">]>";
    const std::string wide = "<!DOCTYPE bindings [<!ENTITY w \"" + std::string(1000, 'w') + "\">]>";
    const std::string small = R"(<bindings><desc tag="t"/></bindings>)";
    const std::size_t cap = 4u << 20; // as large as a bindings file read may be
    const std::u16string utf16Text = u"<bindings><desc val=\"\u00DC\" tag=\"\u20AC\"/></bindings>";
    const ImplementationAnswer utf16{true, "\xC3\x9C", "\xE2\x82\xAC"};

    return {
        {"control: a plain document", File("plain-control.xml", plain), {true, "v", "t"}},
        // Entities: an attribute must be read in full, in linear time, from the document alone.
        {"external entity in an attribute", File("external-entity.xml",
         R"(<!DOCTYPE bindings [<!ENTITY s SYSTEM "{root}/secret.txt">]><bindings><desc val="v" tag="&s;"/></bindings>)"),
         kNotFound},
        {"external parameter entity", File("parameter-entity.xml",
         R"(<!DOCTYPE bindings [<!ENTITY % p SYSTEM "{root}/external.dtd"> %p;]>)"
         R"(<bindings><desc val="&leak;" tag="t"/></bindings>)"),
         kNotFound},
        {"nested entity expansion", File("laughs.xml", laughs + R"(<bindings><desc tag="&l9;"/></bindings>)"), kNotFound},
        {"3000 references to a 10 kB entity in an attribute",
         File("large-entity.xml", big + R"(<bindings><desc tag=")" + Repeat("&big;", 3000) + R"("/></bindings>)"),
         kNotFound},
        {"an oversized expansion refuses the document even where it is never read",
         File("unread-entity.xml",
              big + R"(<root other=")" + Repeat("&big;", 3000) + R"("><bindings><desc tag="t"/></bindings></root>)"),
         kNotFound},
        {"internal entities a real document uses are expanded",
         File("moderate-entity.xml", wide + R"(<bindings><desc val="a&amp;b" tag=")" + Repeat("&w;", 100) + R"("/></bindings>)"),
         {true, "a&b", std::string(100000, 'w')}},
        // Attributes are what an SDK over libxml2 answers: defaults of the
        // document's own DTD subset, and a name matched without its namespace.
        {"an internal DTD subset's default for tag", File("default-tag.xml",
         R"(<!DOCTYPE bindings [<!ATTLIST desc tag CDATA "declared">]><bindings><desc val="v"/></bindings>)"),
         {true, "v", "declared"}},
        {"a #FIXED val", File("fixed-val.xml",
         R"(<!DOCTYPE bindings [<!ATTLIST desc val CDATA #FIXED "fixed">]><bindings><desc tag="t"/></bindings>)"),
         {true, "fixed", "t"}},
        {"a namespaced tag", File("namespaced-tag.xml",
         R"(<bindings xmlns:n="urn:example"><desc n:tag="spaced"/></bindings>)"), {true, "", "spaced"}},
        {"external DTD on disk is not loaded", File("external-dtd.xml",
         R"(<!DOCTYPE bindings SYSTEM "{root}/external.dtd"><bindings><desc val="v"/></bindings>)"), {true, "v", ""}},
        // The network: loopback names, never connected to.
        {"external DTD and entities on the loopback address", File("network.xml",
         R"(<!DOCTYPE bindings SYSTEM "{url}/b.dtd" [<!ENTITY % p SYSTEM "{url}/p.dtd"> %p; <!ENTITY g SYSTEM "{url}/g">]>)"
         R"(<bindings><desc tag="t">&g;</desc></bindings>)"),
         {true, "", "t"}},
        {"loopback entity in an attribute", File("network-attribute.xml",
         R"(<!DOCTYPE bindings [<!ENTITY g SYSTEM "{url}/g">]><bindings><desc tag="&g;"/></bindings>)"), kNotFound},
        {"a URL is no file name", AsIs("{url}/bindings.xml"), kNotFound},
        {"a file URL is no file name either", AsIs("{root}/plain.xml"), kNotFound},
        // Size and depth.
        {"depth beyond the parser's limit of 256",
         File("deep.xml", Repeat("<a>", 300) + R"(<bindings><desc tag="deep"/></bindings>)" + Repeat("</a>", 300)),
         kNotFound},
        {"100000 levels deep",
         File("deeper.xml", Repeat("<a>", 100000) + R"(<bindings><desc tag="deep"/></bindings>)" + Repeat("</a>", 100000)),
         kNotFound},
        {"exactly the size cap", Padded("at-cap.xml", small, cap - small.size()), {true, "", "t"}},
        {"one byte over the size cap", Padded("over-cap.xml", small, cap - small.size() + 1), kNotFound},
        {"50 MB: a document padded with blanks", Padded("padded.xml", plain, 50u << 20), kNotFound, kStaysSmall},
        {"50 MB: one attribute", Padded("attribute.xml", R"(<bindings><desc tag=")", 50u << 20, R"("/></bindings>)"),
         kNotFound, kStaysSmall},
        // Compressed documents are not inflated, whatever their name says.
        {"gzip-compressed document", File("packed.xml.gz", kGzip), kNotFound},
        {"gzip-compressed document named as a plain one", File("packed.xml", kGzip), kNotFound},
        {"gzip stream without a zero byte", File("packed-without-nul.xml", GzipWithoutZeroByte(plain)), kNotFound},
        {"xz-compressed document", File("packed.xml.xz", kXz), kNotFound}, // every xz magic holds a zero byte
        // Names of what is not a regular file; a child's standard input holds a whole document.
        {"\"-\" is no name for standard input", AsIs("-"), kNotFound},
        {"nor is it with a file of that name in the current folder", FileHere("-", plain), kNotFound},
        {"a directory", Folder("folder.xml"), kNotFound},
        {"a FIFO with a writer", FilledFifo("written.fifo", plain), kNotFound, kPosixOnly | kNeverOpened},
        {"a FIFO without one", Fifo("silent.fifo"), kNotFound, kPosixOnly | kNeverOpened},
        {"/dev/zero", AsIs("/dev/zero"), kNotFound, kPosixOnly | kStaysSmall | kNeverOpened},
        {"a link to /dev/zero", Link("zero.xml", "/dev/zero"), kNotFound, kPosixOnly | kStaysSmall | kNeverOpened},
        // Device names, bare, in a folder or in one of the device namespaces, and a
        // listening pipe by its names: opening any of them would act on it.
        {"the null device", AsIs("NUL"), kNotFound, kWindowsOnly},
        {"the console", AsIs("CON"), kNotFound, kWindowsOnly},
        {"the console's input", AsIs("CONIN$"), kNotFound, kWindowsOnly},
        {"the null device in the device namespace", AsIs(R"(\\.\NUL)"), kNotFound, kWindowsOnly},
        {"the null device in the object namespace", AsIs(R"(\\?\GLOBALROOT\Device\Null)"), kNotFound, kWindowsOnly},
        {"a raw volume", AsIs(R"(\\?\C:)"), kNotFound, kWindowsOnly},
        {"a pipe in the device namespace", AsIs(R"(\\.\pipe\{pipe})"), kNotFound, kWindowsOnly},
        {"a pipe with forward slashes", AsIs("//./pipe/{pipe}"), kNotFound, kWindowsOnly},
        {"a pipe in the file namespace", AsIs(R"(\\?\pipe\{pipe})"), kNotFound, kWindowsOnly},
        {"a pipe with mixed slashes", AsIs(R"(\\.//pipe/{pipe})"), kNotFound, kWindowsOnly},
        {"a pipe through the local machine's share", AsIs(R"(\\localhost\pipe\{pipe})"), kNotFound, kWindowsOnly},
        {"a device name with an extension in a folder", AsIs("{folder}/nul.xml"), kNotFound, kWindowsOnly},
        {"a serial port name in a folder", AsIs("{folder}/COM1.xml"), kNotFound, kWindowsOnly},
        // Encodings and broken bytes.
        {"a NUL byte in an attribute",
         File("nul-byte.xml", std::string(R"(<bindings><desc tag="a)") + '\0' + R"(b"/></bindings>)"), kNotFound},
        {"a NUL byte after the document", File("nul-after.xml", plain + '\0'), kNotFound},
        // The file is looked at a piece at a time: what decides may lie in any piece.
        {"a NUL byte far past the first piece read",
         File("nul-far.xml", plain + std::string(40000, ' ') + '\0'), kNotFound},
        {"a zero UTF-16 code unit far past the first piece read",
         File("utf16-zero-far.xml", Utf16(utf16Text + std::u16string(20001, u' ') + u'\0', false)), kNotFound},
        {"invalid UTF-8", File("invalid.xml", "<bindings><desc tag=\"\xC3\x28\xFF\"/></bindings>"), kNotFound},
        {"UTF-16 little-endian with BOM", File("utf16le.xml", Utf16(utf16Text, false)), utf16},
        {"UTF-16 big-endian with BOM", File("utf16be.xml", Utf16(utf16Text, true)), utf16},
        {"empty file", File("empty.xml", ""), kNotFound},
        {"cut inside a tag", File("cut-tag.xml", plain.substr(0, 25)), kNotFound},
        {"cut inside a character", File("cut-character.xml", "<bindings><desc tag=\"\xE2\x82"), kNotFound},
    };
}

bool RunsHere(const BindingsDocument& row, Runner runner)
{
#if defined(_WIN32)
    const unsigned otherPlatform = kPosixOnly;
#else
    const unsigned otherPlatform = kWindowsOnly;
#endif
    // Picks the trait that belongs to the other runner: a child process must skip kInProcessOnly
    // rows, and the test's own process kChildOnly rows.
    const unsigned otherRunner = runner == Runner::InProcess ? kChildOnly : kInProcessOnly;
    // One excluding bit is enough to skip a row. On POSIX, in process, the mask is 2 | 8 = 10: the
    // /dev/zero row has traits 1 | 16 = 17 and runs, the NUL row has 2 and does not. kStaysSmall
    // is never in the mask, so it excludes nothing.
    return (row.traits & (otherPlatform | otherRunner)) == 0;
}

} // namespace SornTest

// Opening an asset library whose one description is arbitrary bytes, beside a
// good description and a good texture it may name. The open must not crash,
// leak or write to stderr; every problem must be printable on one line (no
// control byte, valid UTF-8) and quote nothing but names; the arbitrary file
// must become an asset or have problems of its own, never both; the good one is always read;
// and the opening that stops at the first fault must agree.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/WriteFile.h"
#include "standins/assets/AssetFolder.h"

namespace {

namespace Library = norvane::platform::assets::Library;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "description fuzzer: %s\n", what);
    std::abort();
}

void WriteText(const std::string& path, const std::string& text)
{
    if (!SornFuzz::WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
        Fail("cannot write a description");
}

/// The library, made once per process: good.asset, textures/t.asset, and the fuzzed a.asset.
const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/sorn-fuzz-library-XXXXXX";
        if (!mkdtemp(pattern))
            Fail("no temporary folder");
        const std::string made = pattern;
        if (mkdir((made + "/textures").c_str(), 0700) != 0)
            Fail("no texture folder");
        WriteText(made + "/good.asset", "kind: material\nname: Good\ntexture: textures/t.asset\n");
        WriteText(made + "/textures/t.asset", "kind: texture\nname: T\nkeyword: pattern = bricks\n");
        return made;
    }();
    return folder;
}

// Whether text is valid UTF-8 without C0 controls, DEL or C1 controls.
bool Printable(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x20 || lead == 0x7f)
            return false;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
        if (length == 0 || lead > 0xf4 || at + length > text.size())
            return false;
        unsigned long code = lead & (0x7fu >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        if (code < 0xa0 || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff))
            return false;
        at += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = Folder();
    if (!SornFuzz::WriteFile(folder + "/a.asset", data, size))
        Fail("cannot write a description");

    std::vector<std::unique_ptr<norvane::platform::assets::Asset>> assets;
    std::vector<Library::Problem> problems;
    std::string error;
    if (!Library::Open(folder, {}, assets, problems, error))
        Fail("the library did not open");
    bool read = false, good = false;
    for (const auto& asset : assets) {
        const std::string file = asset->File().string();
        read |= file.size() >= 8 && file.compare(file.size() - 8, 8, "/a.asset") == 0;
        good |= asset->Name() == "Good";
    }
    if (!good)
        Fail("the good description was not read");
    bool listed = false;
    for (const Library::Problem& problem : problems) {
        if (!Printable(problem.file) || !Printable(problem.message))
            Fail("a problem that does not print on one line");
        listed |= problem.file == "a.asset"; // the others are files it names
    }
    if (read == listed)
        Fail(read ? "a.asset both read and listed" : "a.asset neither read nor listed");

    std::vector<std::unique_ptr<norvane::platform::assets::Asset>> first;
    if (Library::Open(folder, first, error) != problems.empty())
        Fail("the opening that stops at the first fault disagrees");
    if (!problems.empty() && !Printable(error))
        Fail("an error that does not print on one line");
    return 0;
}

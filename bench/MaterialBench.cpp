// The material translation against the floor of reading its bindings document,
// the procedural texture map's life inside a translation, and the first
// translation of a new translator against a later one.
//
// The material's floor (Material/BindingsFloorWithPathStat) is the essential
// work of finding and reading its bindings document safely: the asset's
// implementation list asked for the "ImplementationKel" entry, whose value the
// asset library resolves to the file name; then the system calls the SDK's
// reader makes: the path looked at (stat), and the file it kept open from the
// read before, while the name still stands for it with the same stamp (else
// closed, and opened and fstat'ed afresh), read from its start to the end
// (pread); the bytes parsed by libxml2 with option 256
// and errors off, on a parser context kept from one read to the next (a
// document above 16 KiB on a context of its own, with its dictionary); the
// first "bindings" element, the first "desc" below it and its two attributes.
// Before the SDK is handed the file's name, the library looks at the file
// itself, whichever SDK reads it (a deliberate safety step, part of the floor):
// a stat and, unless the file was found plain before under the same stamp
// (file, size, change times) and had settled then, open, fstat, read to the
// end, close, and a scan of the bytes for NUL. The file is written at set-up,
// so both the path and the floor read it in full during their first seconds.
// Material/BindingsFloor leaves out the list, the resolution, the library's look
// at the file and the SDK's stat: it reads a file kept open.
// Both run on documents of about 200 B (the size of real ones), 10 KB and 1 MB.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "KelSorn/bench/AllocationCounters.h"
#include "KelSorn/bench/BenchSetup.h"
#include "KelSorn/standins/sdk/KeptParserContext.h"
#include "KelSorn/standins/tarvo/Recorder.h"

namespace SornBench {

namespace {

using Kel::Sorn::SornAssetTranslator;
using norvane::platform::core::string::UTF8String;

/// Largest bindings document the floor reads, as the library's reader.
constexpr std::size_t kMaxBindingsBytes = 4u << 20;
/// The options the library's reader parses with: 256 (drop blank text) from
/// the library, no network and no reports from the reader.
constexpr int kParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The first element named name below node, in document order; null when none.
xmlNode* FindFirst(xmlNode* node, const char* name)
{
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0)
            return child;
        if (xmlNode* found = FindFirst(child, name))
            return found;
    }
    return nullptr;
}

// The attribute's text into out, or the empty text when it is absent.
void ReadAttribute(xmlNode* element, const char* name, UTF8String& out)
{
    xmlChar* text = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
}

// The two elements and two attributes of a parsed bindings document; frees it.
bool ReadDocument(xmlDoc* document, UTF8String& description, UTF8String& tag)
{
    if (!document)
        return false;
    xmlNode* const desc = FindFirst(FindFirst(reinterpret_cast<xmlNode*>(document), "bindings"), "desc");
    if (desc) {
        ReadAttribute(desc, "val", description);
        ReadAttribute(desc, "tag", tag);
    }
    xmlFreeDoc(document);
    return desc != nullptr;
}

// The whole of an open regular file of at most kMaxBindingsBytes, from its start (pread).
bool ReadFrom(int fd, std::size_t size, std::string& bytes)
{
    if (size > kMaxBindingsBytes)
        return false;
    bytes.reserve(size);
    for (off_t offset = 0;;) {
        char chunk[16 * 1024];
        const ssize_t read = ::pread(fd, chunk, sizeof chunk, offset);
        if (read <= 0 || static_cast<std::size_t>(read) > kMaxBindingsBytes - bytes.size())
            return read == 0;
        bytes.append(chunk, static_cast<std::size_t>(read));
        offset += read;
    }
}

// The whole of a regular file of at most kMaxBindingsBytes: open, fstat, read to the end, close.
bool ReadBytes(const char* file, std::string& bytes)
{
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened;
    const bool whole = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                       ReadFrom(fd, static_cast<std::size_t>(opened.st_size), bytes);
    ::close(fd);
    return whole;
}

// Whether two looks at a file saw the same file, size and change times.
bool SameStamp(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The SDK's read of the file a stat just saw as named: the file kept open from
// the read before while its stamp is the same, else opened (and fstat'ed)
// afresh and kept.
bool ReadKept(const char* file, const struct stat& named, std::string& bytes)
{
    static int kept = -1;
    static struct stat keptStamp {};
    if (kept < 0 || !SameStamp(named, keptStamp)) {
        if (kept >= 0)
            ::close(kept);
        kept = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (kept < 0)
            return false;
        if (::fstat(kept, &keptStamp) != 0 || !S_ISREG(keptStamp.st_mode)) {
            ::close(kept);
            kept = -1;
            return false;
        }
    }
    return ReadFrom(kept, static_cast<std::size_t>(named.st_size), bytes);
}

// Parses the bytes and reads the binding.
bool ParseBindings(const std::string& bytes, UTF8String& description, UTF8String& tag)
{
    // As the library's reader: one parser context kept for all short
    // documents, parsing without a dictionary shared with the document; a
    // context of its own, with its dictionary, for a long one.
    const int size = static_cast<int>(bytes.size());
    if (bytes.size() > sornsdk_cm_infra::kKeptDocumentBytes) {
        const xmlParserCtxtPtr own = xmlNewParserCtxt();
        if (!own)
            return false;
        xmlDoc* const document = xmlCtxtReadMemory(own, bytes.data(), size, nullptr, nullptr, kParseOptions);
        xmlFreeParserCtxt(own);
        return ReadDocument(document, description, tag);
    }
    static const xmlParserCtxtPtr kept = xmlNewParserCtxt();
    if (!kept)
        return false;
    return ReadDocument(
        xmlCtxtReadMemory(kept, bytes.data(), size, nullptr, nullptr, kParseOptions | XML_PARSE_NODICT), description,
        tag);
}

/// The sizes of the bindings documents measured, in bytes.
constexpr int kDocumentSizes[] = {200, 10 * 1024, 1024 * 1024};

/// A material bound to a bindings document of about bytes bytes, made once per size.
Asset& MaterialOfSize(int bytes)
{
    static std::map<int, std::unique_ptr<Asset>> materials;
    std::unique_ptr<Asset>& material = materials[bytes];
    if (!material)
        material = Setup::Get().MaterialBoundTo(Setup::Get().WriteBindings(
            "size" + std::to_string(bytes) + ".xml", kMeasuredKey, static_cast<std::size_t>(bytes)));
    return *material;
}

// The file name the material's "ImplementationKel" entry resolves to, as the
// asset and the asset library answer it.
bool ResolveBindings(const Asset& material, UTF8String& file)
{
    const auto* const resolver = norvane::platform::assets::GetIAssetLibraryManager()->GetResolver();
    const auto* const list = material.GetImplementationList();
    if (!list)
        return false;
    bool resolved = false;
    const UTF8String wanted("ImplementationKel");
    for (std::int32_t index = 0; index < list->GetCount() && !resolved; ++index) {
        UTF8String name;
        list->GetName(index, name);
        if (name != wanted)
            continue;
        UTF8String value;
        list->GetValue(index, value);
        resolved = resolver->Resolve(value, file);
    }
    list->Release();
    return resolved;
}

void MaterialTranslation(benchmark::State& state)
{
    SornAssetTranslator& translator = Setup::Get().Translator(1);
    Asset& material = MaterialOfSize(static_cast<int>(state.range(0)));
    if (!translator.TranslateMaterial(material))
        state.SkipWithError("the material translation answers null");
    for (auto _ : state)
        benchmark::DoNotOptimize(translator.TranslateMaterial(material));
}

// For reference: the implementation lookup alone, the bulk of the translation.
void ImplementationLookup(benchmark::State& state)
{
    Asset& material = MaterialOfSize(static_cast<int>(state.range(0)));
    const UTF8String name("ImplementationKel");
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        benchmark::DoNotOptimize(Kel::Sorn::GetImplementation(material, name, description, tag));
    }
}

// The floor without the list, the resolution, the library's look and the
// SDK's stat: the file read from a descriptor kept open, parsed, the binding read.
void BindingsFloor(benchmark::State& state)
{
    UTF8String file;
    if (!ResolveBindings(MaterialOfSize(static_cast<int>(state.range(0))), file))
        state.SkipWithError("the bindings document cannot be resolved");
    const int fd = ::open(file.value(), O_RDONLY | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0)
        state.SkipWithError("the bindings document cannot be opened");
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        std::string bytes;
        benchmark::DoNotOptimize(ReadFrom(fd, static_cast<std::size_t>(opened.st_size), bytes) &&
                                 ParseBindings(bytes, description, tag));
    }
    if (fd >= 0)
        ::close(fd);
}

// Whether the file's last change lies more than three seconds back.
bool Settled(const struct stat& named)
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const struct timespec& last = named.st_ctim.tv_sec > named.st_mtim.tv_sec ? named.st_ctim : named.st_mtim;
    return last.tv_sec + 3 < now.tv_sec;
}

// The library's own look at the file before the SDK gets its name: a stat and,
// unless the file was found plain before under the same stamp and had settled
// then, the file read and scanned for NUL (its stamp kept when settled).
bool LibraryFileCheck(const char* file)
{
    static struct stat foundPlain {};
    struct stat named;
    if (::stat(file, &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    if (SameStamp(named, foundPlain))
        return true;
    std::string bytes;
    if (!ReadBytes(file, bytes) || std::memchr(bytes.data(), 0, bytes.size()) != nullptr)
        return false;
    if (Settled(named))
        foundPlain = named;
    return true;
}

// The material's floor.
void BindingsFloorWithPathStat(benchmark::State& state)
{
    const Asset& material = MaterialOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        UTF8String file;
        UTF8String description;
        UTF8String tag;
        struct stat named;
        std::string bytes;
        benchmark::DoNotOptimize(ResolveBindings(material, file) && LibraryFileCheck(file.value()) &&
                                 ::stat(file.value(), &named) == 0 && S_ISREG(named.st_mode) &&
                                 ReadKept(file.value(), named, bytes) && ParseBindings(bytes, description, tag));
    }
}

// For reference: libxml2 reading the file itself (no stat, no size bound).
void BindingsReadFile(benchmark::State& state)
{
    UTF8String file;
    if (!ResolveBindings(MaterialOfSize(static_cast<int>(state.range(0))), file))
        state.SkipWithError("the bindings document cannot be resolved");
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        benchmark::DoNotOptimize(ReadDocument(xmlReadFile(file.value(), nullptr, kParseOptions), description, tag));
    }
}

// Map lifecycle: toolkit 0 = UseTarvo off, 1 = on without a running ray tracer
// (map made, lent, cleaned up), 2 = on with the ray tracer (the toolkit also
// reads the map); textures recorded per translation.
void MaterialMap(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    SornAssetTranslator& translator = setup.Translator(1);
    const int toolkit = static_cast<int>(state.range(0));
    Asset& material = setup.Material(kMeasuredKey, static_cast<int>(state.range(1)));
    translator.Options().UseTarvo(toolkit > 0);
    Kel::Tarvo::Recorder::AnswerDevice(toolkit == 2);
    {
        CountingObjectAllocator counting;
        const AllocationCount before = Allocations();
        for (auto _ : state)
            benchmark::DoNotOptimize(translator.TranslateMaterial(material));
        const AllocationCount after = Allocations();
        state.counters["objmodel/op"] =
            static_cast<double>(after.objectModel - before.objectModel) / static_cast<double>(state.iterations());
    }
    translator.Options().UseTarvo(false);
    Kel::Tarvo::Recorder::Reset();
}

// A new translator's first translation, which loads the module, and its end.
void FirstTranslation(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    Asset& light = setup.AssetOf(Kind::Light, 0);
    for (auto _ : state) {
        const auto translator = setup.NewTranslator();
        benchmark::DoNotOptimize(translator->TranslateLight(light));
    }
}

// For reference, the first translation as it was before the module's file was
// looked at once and an already-loaded module's file was no longer read: the
// same, plus the system calls made then on top of the one stat made now (an
// open, an fstat, a read of the ELF header, one read per program header, a
// close).
void FirstTranslationWithEarlierReads(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    Asset& light = setup.AssetOf(Kind::Light, 0);
    const std::string module = std::string(SORN_BENCH_MODULE_DIR) + "/" + Kel::Sorn::kMirelModuleName;
    for (auto _ : state) {
        const int fd = ::open(module.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat status;
        Elf64_Ehdr header{};
        if (fd < 0 || ::fstat(fd, &status) != 0 ||
            ::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
            state.SkipWithError("the module cannot be read");
            break;
        }
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr segment;
            benchmark::DoNotOptimize(::pread(fd, &segment, sizeof segment,
                                             static_cast<off_t>(header.e_phoff + i * sizeof segment)));
        }
        ::close(fd);
        const auto translator = setup.NewTranslator();
        benchmark::DoNotOptimize(translator->TranslateLight(light));
    }
}

// Material/<name>/bytes:N for every document size.
void RegisterBySize(const char* name, void (*function)(benchmark::State&))
{
    auto* benchmark = benchmark::RegisterBenchmark(name, function)->ArgName("bytes");
    for (int bytes : kDocumentSizes)
        benchmark->Arg(bytes);
}

const bool gRegistered = (RegisterBySize("Material/Translate", MaterialTranslation),
                          RegisterBySize("Material/BindingsFloorWithPathStat", BindingsFloorWithPathStat), true);
BENCHMARK(ImplementationLookup)->Name("Material/GetImplementation")->ArgName("bytes")->Arg(200);
BENCHMARK(BindingsFloor)->Name("Material/BindingsFloor")->ArgName("bytes")->Arg(200);
BENCHMARK(BindingsReadFile)->Name("Material/BindingsReadFile")->ArgName("bytes")->Arg(200);
BENCHMARK(MaterialMap)
    ->Name("Material/Map")
    ->ArgNames({"toolkit", "textures"})
    ->ArgsProduct({{0, 1, 2}, {1, 10, 100, 1000}});
BENCHMARK(FirstTranslation)->Name("FirstTranslation/Light");
BENCHMARK(FirstTranslationWithEarlierReads)->Name("FirstTranslation/LightWithEarlierReads");

} // namespace

} // namespace SornBench

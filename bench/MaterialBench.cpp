// The material translation against the floor of reading its bindings document,
// the procedural texture map's life inside a translation, and the first
// translation of a new translator against a later one.
//
// The material's floor (Material/BindingsFloorWithPathStat) is the essential
// work of reading a bindings document safely, with the system calls the
// library's reader makes: the path looked at before opening (stat), then open,
// fstat, read to the end, close; the bytes parsed by libxml2 with option 256
// and errors off; the first "bindings" element, the first "desc" below it and
// its two attributes. Material/BindingsFloor leaves out the stat.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bench/AllocationCounters.h"
#include "bench/BenchSetup.h"
#include "standins/tarvo/Recorder.h"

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

// The whole of a regular file of at most kMaxBindingsBytes: open, fstat, read to the end, close.
bool ReadBytes(const char* file, std::string& bytes)
{
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened;
    bool whole = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                 static_cast<std::size_t>(opened.st_size) <= kMaxBindingsBytes;
    if (whole) {
        bytes.reserve(static_cast<std::size_t>(opened.st_size));
        for (;;) {
            char chunk[16 * 1024];
            const ssize_t read = ::read(fd, chunk, sizeof chunk);
            if (read <= 0 || static_cast<std::size_t>(read) > kMaxBindingsBytes - bytes.size()) {
                whole = read == 0;
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(read));
        }
    }
    ::close(fd);
    return whole;
}

// The floor without the stat: read the file, parse it, read the binding.
bool ReadBindingsSafely(const char* file, UTF8String& description, UTF8String& tag)
{
    std::string bytes;
    if (!ReadBytes(file, bytes))
        return false;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return false;
    xmlDoc* const document =
        xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kParseOptions);
    xmlFreeParserCtxt(context);
    return ReadDocument(document, description, tag);
}

void MaterialTranslation(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    SornAssetTranslator& translator = setup.Translator(1);
    Asset& material = setup.Material(kMeasuredKey);
    if (!translator.TranslateMaterial(material))
        state.SkipWithError("the material translation answers null");
    for (auto _ : state)
        benchmark::DoNotOptimize(translator.TranslateMaterial(material));
}

void BindingsFloor(benchmark::State& state)
{
    const std::string file = Setup::Get().BindingsFile(kMeasuredKey);
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        benchmark::DoNotOptimize(ReadBindingsSafely(file.c_str(), description, tag));
    }
}

// The material's floor: the path looked at before it is opened, as the
// library's reader does to refuse a device without opening it.
void BindingsFloorWithPathStat(benchmark::State& state)
{
    const std::string file = Setup::Get().BindingsFile(kMeasuredKey);
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        struct stat named;
        benchmark::DoNotOptimize(::stat(file.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                                 ReadBindingsSafely(file.c_str(), description, tag));
    }
}

// For reference: libxml2 reading the file itself (no stat, no size bound).
void BindingsReadFile(benchmark::State& state)
{
    const std::string file = Setup::Get().BindingsFile(kMeasuredKey);
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        benchmark::DoNotOptimize(
            ReadDocument(xmlReadFile(file.c_str(), nullptr, kParseOptions), description, tag));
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
// read in one go: the same, plus the system calls made then on top of those made
// now (a stat of the module's path by the plug-in handler, an fstat, and one
// read per program header).
void FirstTranslationWithEarlierReads(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    Asset& light = setup.AssetOf(Kind::Light, 0);
    const std::string module = std::string(SORN_BENCH_MODULE_DIR) + "/" + Kel::Sorn::kMirelModuleName;
    const int fd = ::open(module.c_str(), O_RDONLY | O_CLOEXEC);
    Elf64_Ehdr header{};
    if (fd < 0 || ::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        state.SkipWithError("the module cannot be read");
        return;
    }
    for (auto _ : state) {
        struct stat status;
        benchmark::DoNotOptimize(::stat(module.c_str(), &status));
        benchmark::DoNotOptimize(::fstat(fd, &status));
        for (unsigned i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr segment;
            benchmark::DoNotOptimize(::pread(fd, &segment, sizeof segment,
                                             static_cast<off_t>(header.e_phoff + i * sizeof segment)));
        }
        const auto translator = setup.NewTranslator();
        benchmark::DoNotOptimize(translator->TranslateLight(light));
    }
    ::close(fd);
}

BENCHMARK(MaterialTranslation)->Name("Material/Translate");
BENCHMARK(BindingsFloor)->Name("Material/BindingsFloor");
BENCHMARK(BindingsFloorWithPathStat)->Name("Material/BindingsFloorWithPathStat");
BENCHMARK(BindingsReadFile)->Name("Material/BindingsReadFile");
BENCHMARK(MaterialMap)
    ->Name("Material/Map")
    ->ArgNames({"toolkit", "textures"})
    ->ArgsProduct({{0, 1, 2}, {1, 10, 100, 1000}});
BENCHMARK(FirstTranslation)->Name("FirstTranslation/Light");
BENCHMARK(FirstTranslationWithEarlierReads)->Name("FirstTranslation/LightWithEarlierReads");

} // namespace

} // namespace SornBench

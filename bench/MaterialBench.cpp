// The material translation against the floor of reading its bindings document,
// the procedural texture map's life inside a translation, and the first
// translation of a new translator against a later one.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/AllocationCounters.h"
#include "bench/BenchSetup.h"
#include "standins/tarvo/Recorder.h"

namespace SornBench {

namespace {

using Kel::Sorn::SornAssetTranslator;
using norvane::platform::core::string::UTF8String;

/// Largest bindings document the floor reads; real ones are a few hundred bytes.
constexpr std::size_t kMaxBindingsBytes = 16 * 1024;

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

// The floor: open, read (bounded), close, parse the bytes with option 256.
bool ReadBindingsSafely(const char* file, UTF8String& description, UTF8String& tag)
{
    std::FILE* stream = std::fopen(file, "rb");
    if (!stream)
        return false;
    char bytes[kMaxBindingsBytes];
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, stream);
    const bool whole = size < sizeof bytes && !std::ferror(stream);
    std::fclose(stream);
    if (!whole)
        return false;
    return ReadDocument(xmlReadMemory(bytes, static_cast<int>(size), nullptr, nullptr, XML_PARSE_NOBLANKS),
                        description, tag);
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

// For reference: the floor with the file's path looked at (stat) before it is
// opened, as a reader that refuses devices before opening them does.
void BindingsFloorWithPathStat(benchmark::State& state)
{
    const std::string file = Setup::Get().BindingsFile(kMeasuredKey);
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        std::error_code error;
        benchmark::DoNotOptimize(std::filesystem::is_regular_file(file, error) &&
                                 ReadBindingsSafely(file.c_str(), description, tag));
    }
}

// For reference: libxml2 reading the file itself.
void BindingsReadFile(benchmark::State& state)
{
    const std::string file = Setup::Get().BindingsFile(kMeasuredKey);
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        benchmark::DoNotOptimize(
            ReadDocument(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NOBLANKS), description, tag));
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

BENCHMARK(MaterialTranslation)->Name("Material/Translate");
BENCHMARK(BindingsFloor)->Name("Material/BindingsFloor");
BENCHMARK(BindingsFloorWithPathStat)->Name("Material/BindingsFloorWithPathStat");
BENCHMARK(BindingsReadFile)->Name("Material/BindingsReadFile");
BENCHMARK(MaterialMap)
    ->Name("Material/Map")
    ->ArgNames({"toolkit", "textures"})
    ->ArgsProduct({{0, 1, 2}, {1, 10, 100, 1000}});
BENCHMARK(FirstTranslation)->Name("FirstTranslation/Light");

} // namespace

} // namespace SornBench

// The material translation against its floor (MaterialFloor.h), the
// procedural texture map's life inside a translation, and the first
// translation of a new translator against a later one. The floor runs on
// documents of about 200 B (the size of real ones), 10 KB and 1 MB.
#include <benchmark/benchmark.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench/AllocationCounters.h"
#include "bench/BenchSetup.h"
#include "bench/MaterialFloor.h"
#include "standins/tarvo/Recorder.h"

namespace SornBench {

namespace {

using Kel::Sorn::SornAssetTranslator;
using norvane::platform::core::string::UTF8String;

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

// The material's floor.
void Floor(benchmark::State& state)
{
    const Asset& material = MaterialOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        UTF8String description;
        UTF8String tag;
        benchmark::DoNotOptimize(MaterialFloor(material, description, tag));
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
    const std::string module = ModuleFolder() + "/" + Kel::Sorn::kMirelModuleName;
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
                          RegisterBySize("Material/Floor", Floor), true);
BENCHMARK(ImplementationLookup)->Name("Material/GetImplementation")->ArgName("bytes")->Arg(200);
BENCHMARK(MaterialMap)
    ->Name("Material/Map")
    ->ArgNames({"toolkit", "textures"})
    ->ArgsProduct({{0, 1, 2}, {1, 10, 100, 1000}});
BENCHMARK(FirstTranslation)->Name("FirstTranslation/Light");
BENCHMARK(FirstTranslationWithEarlierReads)->Name("FirstTranslation/LightWithEarlierReads");

} // namespace

} // namespace SornBench

// Throughput of separate translators on separate threads, each with its own
// device, asset and bindings document, against a CPU-only ceiling measured
// beside them: a loop of arithmetic that touches no memory, so that it scales
// with the cores the machine gives this run and with nothing else. Beside it, a
// second CPU-only loop of four independent chains, which keeps a core's units
// as busy as ordinary code does: on a machine whose cores are shared below it
// (a virtual machine's, hyper-threads), it shows what such code can get on all
// cores, which the one-chain ceiling does not. And the bare call of the
// module's light function, the least a cached light translation can do: how it
// scales bounds how the cached translation can; and the material's floor, which
// bounds the material translation likewise. Each runs on 1, 2, 4, 8
// threads and on all cores; items_per_second is the total over the threads, in
// real time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bench/BenchSetup.h"
#include "bench/MaterialFloor.h"
#include "bench/Ratios.h"

namespace SornBench {

namespace {

using Kel::Sorn::SornAssetTranslator;

/// The bindings document of the thread of that index, written on its first need.
std::string ThreadBindings(int thread)
{
    static std::mutex guard;
    static std::map<int, std::string> written;
    const std::lock_guard<std::mutex> lock(guard);
    std::string& name = written[thread];
    if (name.empty())
        name = Setup::Get().WriteBindings("thread" + std::to_string(thread) + ".xml", thread);
    return name;
}

/// What one thread translates with: nothing of it is shared with another thread.
struct ThreadTranslator {
    explicit ThreadTranslator(int thread) : material(Setup::Get().MaterialBoundTo(ThreadBindings(thread))) {}

    Kel::Devices::VirtualDevice device;
    SornAssetTranslator translator{device};
    std::unique_ptr<Asset> material;
    Asset light;
};

void Material(benchmark::State& state)
{
    ThreadTranslator own(state.thread_index());
    if (!own.translator.TranslateMaterial(*own.material)) // loads the module: not measured
        state.SkipWithError("the material translation answers null");
    for (auto _ : state)
        benchmark::DoNotOptimize(own.translator.TranslateMaterial(*own.material));
    state.SetItemsProcessed(state.iterations());
}

// The material's floor on each thread's own bindings document.
void MaterialFloorOnThreads(benchmark::State& state)
{
    ThreadTranslator own(state.thread_index());
    norvane::platform::core::string::UTF8String description;
    norvane::platform::core::string::UTF8String tag;
    if (!MaterialFloor(*own.material, description, tag))
        state.SkipWithError("the bindings document cannot be read");
    for (auto _ : state) {
        benchmark::DoNotOptimize(MaterialFloor(*own.material, description, tag));
    }
    state.SetItemsProcessed(state.iterations());
}

void CachedLight(benchmark::State& state)
{
    ThreadTranslator own(state.thread_index());
    if (!own.translator.TranslateLight(own.light))
        state.SkipWithError("the light translation answers null");
    for (auto _ : state)
        benchmark::DoNotOptimize(own.translator.TranslateLight(own.light));
    state.SetItemsProcessed(state.iterations());
}

// The module's light function called through its pointer with the arguments
// the translator passes, its settings read once: what Direct/Light does, on
// each thread's own device and asset.
void DirectLight(benchmark::State& state)
{
    ThreadTranslator own(state.thread_index());
    const auto getter = Setup::Get().Getter<Kind::Light>();
    auto function = getter ? getter(Kel::Sorn::kLightKey) : nullptr;
    if (!function) {
        state.SkipWithError("the module has no light function");
        return;
    }
    const Kel::Sorn::TranslationOptions& options = own.translator.Options();
    const auto unit = options.SceneUnit();
    const bool fallback = options.UseFallback();
    for (auto _ : state) {
        benchmark::DoNotOptimize(function); // an indirect call every time, as the translator makes it
        benchmark::DoNotOptimize(function(own.device, own.light, unit, fallback));
    }
    state.SetItemsProcessed(state.iterations());
}

// The ceiling: 64 rounds of a xorshift step per iteration, all in registers.
void CpuOnly(benchmark::State& state)
{
    std::uint64_t value = 0x9E3779B97F4A7C15u + static_cast<std::uint64_t>(state.thread_index());
    for (auto _ : state) {
        for (int round = 0; round < 64; ++round) {
            value ^= value << 13;
            value ^= value >> 7;
            value ^= value << 17;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

// Four chains of the same step, independent of one another: 64 rounds each.
void CpuBusy(benchmark::State& state)
{
    std::uint64_t chains[4];
    for (std::uint64_t& value : chains)
        value = 0x9E3779B97F4A7C15u * (1 + (&value - chains)) + static_cast<std::uint64_t>(state.thread_index());
    for (auto _ : state) {
        for (int round = 0; round < 64; ++round)
            for (std::uint64_t& value : chains) {
                value ^= value << 13;
                value ^= value >> 7;
                value ^= value << 17;
            }
        for (std::uint64_t& value : chains)
            benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

void Register(const char* name, void (*function)(benchmark::State&))
{
    auto* benchmark = benchmark::RegisterBenchmark(name, function)->UseRealTime();
    for (int threads : ThreadCounts())
        benchmark->Threads(threads);
}

const bool gRegistered = (Register("Threads/Material", Material),
                          Register("Threads/MaterialFloor", MaterialFloorOnThreads),
                          Register("Threads/CachedLight", CachedLight),
                          Register("Threads/DirectLight", DirectLight),
                          Register("Threads/CpuOnly", CpuOnly), Register("Threads/CpuBusy", CpuBusy), true);

} // namespace

} // namespace SornBench

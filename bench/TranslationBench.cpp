// A cached translation of each kind against two references, with heap
// allocations counted per call:
// - Direct/<kind>: the bare call of the same module function through a
//   function pointer, its arguments ready (the limit).
// - Floor/<kind>: the essential work of the cached path. An ordered map of the
//   library's own type (ByteStringMap, same comparison, same blocks) holding
//   the same key texts, searched with the key as the library obtains it: the
//   asset's query for the environment kinds and the scene effect (the key's
//   length taken by strlen, as for any text), the constant "Light" for the
//   light. Then the call, with the settings read from memory at every call as
//   the library reads them (the scene unit and UseFallback before a light's
//   call, UseTarvo after it; the scene unit before a reflection's call). No
//   key string is built and no module record is looked for.
// Keys/<kind> and KeysFloor/<kind> do the same over caches and maps of 1 to
// 100k keys, asked for the same key again and again or for a random stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/AllocationCounters.h"
#include "bench/BenchSetup.h"
#include "bench/Ratios.h"
#include "KelSorn/modules/ByteStringMap.h"

namespace SornBench {

namespace {

using Kel::Sorn::SornAssetTranslator;
using Kel::Sorn::TranslationFunctionOf;
using Kel::Sorn::TranslationOptions;
using norvane::platform::core::string::UTF8String;

template <Kind kind>
auto Translate(SornAssetTranslator& translator, Asset& asset)
{
    if constexpr (kind == Kind::EnvironmentScene)
        return translator.TranslateEnvironmentScene(asset, true);
    else if constexpr (kind == Kind::EnvironmentReflection)
        return translator.TranslateEnvironmentReflection(asset);
    else if constexpr (kind == Kind::Light)
        return translator.TranslateLight(asset);
    else
        return translator.TranslateSceneEffect(asset);
}

/// The settings a cached translation reads, in memory as in the options record.
/// Read through a pointer the compiler must follow at every call, so that each
/// read is a load, as in the library, and never a call of an exported getter.
/// (A pointer kept in a register by benchmark::DoNotOptimize is miscompiled by
/// this GCC: the floor reads it from a stack slot never written.)
struct Settings {
    qor::IDesignPropertyUnits::teType sceneUnit;
    bool useFallback;
    bool useTarvo;
};

Settings SettingsOf(const TranslationOptions& options)
{
    return {options.SceneUnit(), options.UseFallback(), options.UseTarvo()};
}

// The module function called with the arguments the translator passes, the
// settings among them read from settings.
template <Kind kind>
auto Call(TranslationFunctionOf<kind> function, Kel::Devices::AVirtualDevice& device, Asset& asset, TranslationOptions& options,
          const Settings& settings)
{
    if constexpr (kind == Kind::EnvironmentScene)
        return function(device, asset, true, options);
    else if constexpr (kind == Kind::EnvironmentReflection)
        return function(device, asset, settings.sceneUnit);
    else if constexpr (kind == Kind::Light)
        return function(device, asset, settings.sceneUnit, settings.useFallback);
    else
        return function(device, asset, options);
}

// The key text as the translation obtains it from the asset; strings keep it.
const char* QueryKey(Kind kind, const Asset& asset, UTF8String (&strings)[2])
{
    if (kind == Kind::SceneEffect)
        asset.GetKeyword(0, strings[0], strings[1]);
    else
        asset.GetTypeInfo(strings[0], strings[1]);
    return strings[0].value();
}

template <Kind kind>
TranslationFunctionOf<kind> ModuleFunction(const std::string& key)
{
    return Setup::Get().Getter<kind>()(key.c_str());
}

void CountAllocations(benchmark::State& state, const AllocationCount& before)
{
    const AllocationCount after = Allocations();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["heap/op"] = static_cast<double>(after.global - before.global) / iterations;
    state.counters["objmodel/op"] = static_cast<double>(after.objectModel - before.objectModel) / iterations;
}

template <Kind kind>
void Cached(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    SornAssetTranslator& translator = setup.Translator(static_cast<int>(state.range(0)));
    Asset& asset = setup.AssetOf(kind, kMeasuredKey);
    CountingObjectAllocator counting;
    const AllocationCount before = Allocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(Translate<kind>(translator, asset));
    CountAllocations(state, before);
}

template <Kind kind>
void Direct(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    Kel::Devices::AVirtualDevice& device = setup.Device();
    TranslationOptions& options = setup.Translator(1).Options();
    const Settings settings = SettingsOf(options); // read once: the bare call reads nothing
    Asset& asset = setup.AssetOf(kind, kMeasuredKey);
    auto function = ModuleFunction<kind>(setup.KeyOf(kind, kMeasuredKey));
    for (auto _ : state) {
        benchmark::DoNotOptimize(function); // an indirect call every time, as the translator makes it
        benchmark::DoNotOptimize(Call<kind>(function, device, asset, options, settings));
    }
}

template <Kind kind>
using FunctionMap = Kel::Sorn::ByteStringMap<TranslationFunctionOf<kind>>;

// The module's functions for the keys of indexes first to last, in a map of the library's own type.
template <Kind kind>
FunctionMap<kind> FunctionsOf(int first, int last)
{
    FunctionMap<kind> functions;
    for (int index = first; index <= last; ++index) {
        const std::string key = Setup::Get().KeyOf(kind, index);
        functions.emplace(Kel::Sorn::ByteString(key.data(), key.size()), ModuleFunction<kind>(key));
    }
    return functions;
}

// The floor's loop: for the asset next() answers, the key as the library
// obtains it, the map's search, the call with the settings read afresh.
template <Kind kind, class Next>
void FloorLoop(benchmark::State& state, const FunctionMap<kind>& functions, Next next)
{
    Setup& setup = Setup::Get();
    Kel::Devices::AVirtualDevice& device = setup.Device();
    TranslationOptions& options = setup.Translator(1).Options();
    const Settings settings = SettingsOf(options);
    const Settings* volatile where = &settings; // followed afresh at every call
    for (auto _ : state) {
        const Settings& read = *where;
        Asset& asset = next();
        if constexpr (kind == Kind::Light) {
            const auto found = functions.find(std::string_view(Kel::Sorn::kLightKey));
            benchmark::DoNotOptimize(Call<kind>(found->second, device, asset, options, read));
            benchmark::DoNotOptimize(read.useTarvo); // read again after the call, as the library does
        } else {
            UTF8String strings[2];
            const auto found = functions.find(std::string_view(QueryKey(kind, asset, strings)));
            benchmark::DoNotOptimize(Call<kind>(found->second, device, asset, options, read));
        }
    }
}

template <Kind kind>
void Floor(benchmark::State& state)
{
    const bool one = state.range(0) == 1;
    Asset& asset = Setup::Get().AssetOf(kind, kMeasuredKey);
    FloorLoop<kind>(state, FunctionsOf<kind>(one ? kMeasuredKey : 0, one ? kMeasuredKey : kKeys - 1),
                    [&]() -> Asset& { return asset; });
}

/// Indexes of the random key stream, cycled.
constexpr std::size_t kStreamLength = 4096;

/// Assets of count keys per kind keyed by the asset, a translator whose caches
/// hold them all, and a stream of random indexes below count.
struct KeySet {
    std::vector<std::unique_ptr<Asset>> environments;
    std::vector<std::unique_ptr<Asset>> scenes;
    std::unique_ptr<SornAssetTranslator> translator;
    std::vector<int> stream;

    Asset& AssetOf(Kind kind, int index) { return kind == Kind::SceneEffect ? *scenes[index] : *environments[index]; }
};

// The key set of count keys, made on first use and kept for the run.
KeySet& KeysOf(int count)
{
    static std::map<int, std::unique_ptr<KeySet>> sets;
    std::unique_ptr<KeySet>& set = sets[count];
    if (set)
        return *set;
    set = std::make_unique<KeySet>();
    Setup& setup = Setup::Get();
    set->translator = setup.NewTranslator();
    for (int index = 0; index < count; ++index) {
        set->environments.push_back(std::make_unique<Asset>());
        set->environments.back()->SetTypeInfo(setup.KeyOf(Kind::EnvironmentScene, index), "Variant");
        set->scenes.push_back(std::make_unique<Asset>());
        set->scenes.back()->SetKeywords({{setup.KeyOf(Kind::SceneEffect, index), ""}});
        set->translator->TranslateEnvironmentScene(*set->environments.back(), true);
        set->translator->TranslateEnvironmentReflection(*set->environments.back());
        set->translator->TranslateSceneEffect(*set->scenes.back());
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> below(0, count - 1);
    for (std::size_t i = 0; i < kStreamLength; ++i)
        set->stream.push_back(below(random));
    return *set;
}

// Picks the asset of each call: the same one (the middle key) or the stream's next.
struct KeyStream {
    KeySet& set;
    Kind kind;
    bool random;
    std::size_t next = 0;

    Asset& operator()()
    {
        const int index = random ? set.stream[next++ % kStreamLength] : static_cast<int>(set.environments.size() / 2);
        return set.AssetOf(kind, index);
    }
};

// Keys/<kind>/keys:N/random:R, the cached translation over N keys.
template <Kind kind>
void KeysCached(benchmark::State& state)
{
    KeySet& set = KeysOf(static_cast<int>(state.range(0)));
    KeyStream next{set, kind, state.range(1) != 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(Translate<kind>(*set.translator, next()));
}

// KeysFloor/<kind>/keys:N/random:R, its floor over a map of the same N keys.
template <Kind kind>
void KeysFloor(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    KeySet& set = KeysOf(count);
    FloorLoop<kind>(state, FunctionsOf<kind>(0, count - 1), KeyStream{set, kind, state.range(1) != 0});
}

// Cached/<kind>/keys:N, Direct/<kind>, Floor/<kind>/keys:N; the light has one key only.
template <Kind kind>
void Register()
{
    const std::string name = Kel::Sorn::KindName(kind);
    const bool tenKeys = kind != Kind::Light;
    auto* cached = benchmark::RegisterBenchmark(("Cached/" + name).c_str(), Cached<kind>)->ArgName("keys")->Arg(1);
    auto* floor = benchmark::RegisterBenchmark(("Floor/" + name).c_str(), Floor<kind>)->ArgName("keys")->Arg(1);
    if (tenKeys) {
        cached->Arg(kKeys);
        floor->Arg(kKeys);
    }
    benchmark::RegisterBenchmark(("Direct/" + name).c_str(), Direct<kind>);
}

// Keys/<kind> and KeysFloor/<kind> over every key count, both streams.
template <Kind kind>
void RegisterKeys()
{
    const std::string name = Kel::Sorn::KindName(kind);
    for (const auto& [prefix, function] : {std::make_pair("Keys/", KeysCached<kind>), std::make_pair("KeysFloor/", KeysFloor<kind>)})
        benchmark::RegisterBenchmark((prefix + name).c_str(), function)
            ->ArgNames({"keys", "random"})
            ->ArgsProduct({KeyCounts(), {0, 1}});
}

const bool gRegistered = [] {
    Kel::Sorn::ForEachKind([](auto kind) {
        if constexpr (MeasuredCached(kind))
            Register<kind>();
    });
    Kel::Sorn::ForEachKind([](auto kind) {
        if constexpr (MeasuredOverKeys(kind))
            RegisterKeys<kind>();
    });
    return true;
}();

} // namespace

std::vector<std::int64_t> KeyCounts() { return {1, 10, 100, 1000, 10000, 100000}; }

} // namespace SornBench

// The clean-up's walk over a procedural texture map of 41 buckets: entry by
// entry through ValueAt (each call walks the buckets from the first), as the
// clean-up walked before, against VisitInIndexOrder, which the clean-up uses
// now: one pass over the buckets that visits the same entries in the same order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "KelSorn/containers/TextureMapRecording.h"

namespace SornBench {

namespace {

using Kel::Devices::TextureInstance;
using Kel::Tarvo::ProceduralTextureMap;

// A map of 41 buckets holding count entries. Keys and values are only hashed
// and compared here, never followed, so they are made-up addresses.
std::unique_ptr<ProceduralTextureMap> FilledMap(int count)
{
    auto map = std::make_unique<ProceduralTextureMap>(41);
    for (int index = 0; index < count; ++index) {
        const auto address = static_cast<std::uintptr_t>(0x10000 + 64 * index);
        Kel::Objects::RecordTexture(*map, reinterpret_cast<const norvane::platform::assets::IAssetInstance*>(address),
                                    reinterpret_cast<TextureInstance*>(address + 8));
    }
    return map;
}

void WalkByValueAt(benchmark::State& state)
{
    const auto map = FilledMap(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (int index = 0; index < map->mEntryCount; ++index)
            benchmark::DoNotOptimize(*map->ValueAt(index));
}

void VisitInIndexOrder(benchmark::State& state)
{
    const auto map = FilledMap(static_cast<int>(state.range(0)));
    for (auto _ : state)
        Kel::Objects::VisitInIndexOrder(*map, [](TextureInstance* texture) { benchmark::DoNotOptimize(texture); });
}

BENCHMARK(WalkByValueAt)->Name("Map/WalkByValueAt")->ArgName("textures")->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(VisitInIndexOrder)->Name("Map/VisitInIndexOrder")->ArgName("textures")->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

} // namespace SornBench

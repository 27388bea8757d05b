// A cached light, environment or scene-effect translation takes no heap block:
// neither from the global operator new (on Windows, from the C runtime's heap
// by any module of the build) nor from the object model's allocator.
#include <gtest/gtest.h>

#include <string>

#include "bench/AllocationCounters.h"
#include "bench/BenchSetup.h"

namespace {

using SornBench::Allocations;
using SornBench::AllocationCount;
using SornBench::Kind;
using Bench = SornBench::Setup;
using norvane::platform::assets::Asset;

TEST(HotPathAllocationTest, CountersSeeAllocationsInsideSharedLibraries)
{
    const AllocationCount start = Allocations();
    const norvane::platform::core::string::UTF8String text(std::string(200, 'x').c_str()); // built inside QorCore
    EXPECT_GE(Allocations().global - start.global, 2u) << "the std::string here and the one inside the library";

    // A new translator takes its registry from the object model and, at its first
    // translation, the module record; the first key of a kind is stored.
    SornBench::CountingObjectAllocator counting;
    const AllocationCount before = Allocations();
    {
        const auto translator = Bench::Get().NewTranslator();
        EXPECT_NE(translator->TranslateLight(Bench::Get().AssetOf(Kind::Light, 0)), nullptr);
    }
    EXPECT_GE(Allocations().objectModel - before.objectModel, 3u);
}

TEST(HotPathAllocationTest, CachedTranslationsAllocateNothing)
{
    Bench& setup = Bench::Get();
    for (int keys : {1, SornBench::kKeys}) {
        Kel::Sorn::SornAssetTranslator& translator = setup.Translator(keys);
        for (bool tarvo : {false, true}) {
            translator.Options().UseTarvo(tarvo);
            translator.TranslateLight(setup.AssetOf(Kind::Light, 0)); // binds the toolkit, once
            SornBench::CountingObjectAllocator counting;
            const AllocationCount before = Allocations();
            for (int round = 0; round < 100; ++round) {
                EXPECT_NE(translator.TranslateLight(setup.AssetOf(Kind::Light, 0)), nullptr);
                Asset& environment = setup.AssetOf(Kind::EnvironmentScene, SornBench::kMeasuredKey);
                EXPECT_NE(translator.TranslateEnvironmentScene(environment, round % 2 == 0), nullptr);
                EXPECT_NE(translator.TranslateEnvironmentReflection(environment), nullptr);
                EXPECT_NE(translator.TranslateSceneEffect(setup.AssetOf(Kind::SceneEffect, SornBench::kMeasuredKey)),
                          nullptr);
            }
            const AllocationCount after = Allocations();
            EXPECT_EQ(after.global - before.global, 0u) << "keys " << keys << ", UseTarvo " << tarvo;
            EXPECT_EQ(after.objectModel - before.objectModel, 0u) << "keys " << keys << ", UseTarvo " << tarvo;
            translator.Options().UseTarvo(false);
        }
    }
}

} // namespace

/*
 * Checks how a SornAssetTranslator loads its module, caches what it finds there, and gives back
 * its memory and its device reference. The fixture picks the module variant before a test body
 * runs. Where a test uses a counting allocator or a recording plug-in handler, it creates them
 * before the translator, so that they see its construction and outlive it. Expectations then
 * compare the handler's record of loads and entry points with Probe's record of calls into the
 * module. Tests of release put the translator in an inner scope and look at the counters once that
 * scope has closed.
 */
#include <gtest/gtest.h>

#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/objects/AllocatorCounters.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/PluginEnvironment.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

using Kel::Devices::VirtualDevice;
using Kel::Sorn::Kind;
using Kel::Sorn::SornAssetTranslator;
using norvane::platform::assets::Asset;
using SornTest::CountingAllocator;
using SornTest::Probe;
using SornTest::RecordingPluginHandler;

// Order counts, since one test compares the whole vector: initialization first, the getters next,
// the texture map hook last.
const std::vector<std::string> kFullLoad = {
    "KelInitialize",
    "GetMaterialTranslationFunction",
    "GetEnvironmentSceneTranslationFunction",
    "GetEnvironmentReflectionTranslationFunction",
    "GetLightTranslationFunction",
    "GetSceneEffectTranslationFunction",
    "SetProceduralTextureMap",
};

// Asks for every translation that reaches the module; answers how many came back non-null.
int TranslateAllKinds(SornAssetTranslator& translator, Asset& asset)
{
    // Each comparison adds 0 or 1, so 4 means that all succeeded. C++ leaves the order in which
    // the operands run open, so no test may depend on which kind triggers the load.
    return (translator.TranslateEnvironmentScene(asset, true) != nullptr) +
           (translator.TranslateEnvironmentReflection(asset) != nullptr) +
           (translator.TranslateLight(asset) != nullptr) + (translator.TranslateSceneEffect(asset) != nullptr);
}

class TranslatorTest : public ::testing::Test {
protected:
    // Tests that need another variant call UseModule again before they construct their translator.
    void SetUp() override { SornTest::UseModule("complete"); }

    // Translators are locals of the test bodies, so they are gone before these two members are
    // destroyed.
    VirtualDevice device;
    Asset asset;
};

TEST_F(TranslatorTest, LifetimeHoldsOneDeviceReferenceAndLoadsNothing)
{
    CountingAllocator allocator;
    RecordingPluginHandler handler;
    {
        SornAssetTranslator translator(device);
        EXPECT_EQ(device.AcquireCalls(), 1);
        EXPECT_EQ(device.ReleaseCalls(), 0);
        EXPECT_EQ(allocator.Live(), 1) << "the registry";
    }
    EXPECT_EQ(device.AcquireCalls(), 1);
    EXPECT_EQ(device.ReleaseCalls(), 1);
    EXPECT_EQ(device.ReferenceCount(), 0);
    // Construction asks the handler for nothing; the load waits for the first translation.
    EXPECT_EQ(handler.Requests(), 0);
    EXPECT_EQ(allocator.Live(), 0);
}

TEST_F(TranslatorTest, LoadsOnceAndCachesAcrossKinds)
{
    RecordingPluginHandler handler;
    SornAssetTranslator translator(device);
    asset.SetTypeInfo("Sky", "");
    asset.SetKeywords({{"Fog", ""}});

    EXPECT_EQ(TranslateAllKinds(translator, asset), 4);
    EXPECT_EQ(handler.loads.size(), 1u);
    EXPECT_EQ(handler.entryPoints, kFullLoad);
    EXPECT_EQ(Probe::Get().initializeCalls, 1);

    EXPECT_EQ(TranslateAllKinds(translator, asset), 4);
    EXPECT_EQ(handler.loads.size(), 1u);
    EXPECT_EQ(handler.entryPoints.size(), kFullLoad.size());
    EXPECT_EQ(Probe::Get().initializeCalls, 1);
    // Two rounds made two translations of each kind, yet each getter ran once: the second round
    // was answered from the cache.
    for (Kind kind : {Kind::EnvironmentScene, Kind::EnvironmentReflection, Kind::Light, Kind::SceneEffect})
        EXPECT_EQ(Probe::Get().GetterCalls(kind), 1) << Kel::Sorn::KindName(kind);
}

// A module that cannot be used is asked for again, from the load on, at every translation.
TEST_F(TranslatorTest, UnusableModuleIsRetriedAtEveryTranslation)
{
    struct Case {
        const char* variant;
        std::vector<std::string> entryPointsPerAttempt;
        int initializePerAttempt;
    };
    // Each list ends at the entry point where the load gives up. "initfails" stops after one name
    // although KelInitialize ran, so that call comes before the getters are looked up; "nolight"
    // has therefore been initialized once per attempt when its light getter turns out to be
    // absent.
    const Case cases[] = {
        {"missing", {}, 0}, // no file in the folder
        {"noinit", {"KelInitialize"}, 0},
        {"initfails", {"KelInitialize"}, 1},
        {"nolight",
         {"KelInitialize", "GetMaterialTranslationFunction", "GetEnvironmentSceneTranslationFunction",
          "GetEnvironmentReflectionTranslationFunction", "GetLightTranslationFunction"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        SornTest::UseModule(c.variant);
        RecordingPluginHandler handler;
        SornAssetTranslator translator(device);
        asset.SetImplementations({{"ImplementationKel", "unused.xml"}});

        EXPECT_EQ(TranslateAllKinds(translator, asset), 0);
        EXPECT_EQ(translator.TranslateMaterial(asset), nullptr);
        // Five translations were asked for but only four loads happened: with an ImplementationKel
        // entry set, the material translation answers null without trying the module.
        EXPECT_EQ(handler.loads.size(), 4u);
        // For "nolight" this is 4 * 5 = 20 names, the same five at each attempt; only the first
        // attempt's names are compared one by one below.
        EXPECT_EQ(handler.entryPoints.size(), 4 * c.entryPointsPerAttempt.size());
        if (!c.entryPointsPerAttempt.empty()) {
            const std::vector<std::string> first(handler.entryPoints.begin(),
                                                 handler.entryPoints.begin() + c.entryPointsPerAttempt.size());
            EXPECT_EQ(first, c.entryPointsPerAttempt);
        }
        EXPECT_EQ(Probe::Get().initializeCalls, 4 * c.initializePerAttempt);
        EXPECT_EQ(asset.TypeInfoQueries() + asset.KeywordQueries(), 0) << "no asset query without a module";
    }
}

// A first load re-entered from inside (by the plug-in handler or by KelInitialize)
// keeps one record: the outer load frees its own and answers the inner one's.
TEST_F(TranslatorTest, ReentrantFirstLoadKeepsOneRecord)
{
    for (const bool fromHandler : {true, false}) {
        SCOPED_TRACE(fromHandler ? "from the plug-in handler's load" : "from KelInitialize");
        SornTest::UseModule("complete");
        CountingAllocator allocator;
        RecordingPluginHandler handler;
        {
            SornAssetTranslator translator(device);
            const void* inner = nullptr;
            bool entered = false;
            // The flag is set before the nested call, because that call loads too and fires the
            // same callback; without it the recursion would not end.
            const auto reenter = [&] {
                if (entered)
                    return;
                entered = true;
                inner = translator.TranslateLight(asset);
            };
            (fromHandler ? handler.onLoad : Probe::Get().onInitialize) = reenter;

            EXPECT_NE(translator.TranslateLight(asset), nullptr);
            EXPECT_TRUE(entered);
            EXPECT_NE(inner, nullptr);
            EXPECT_NE(translator.TranslateLight(asset), nullptr);
            EXPECT_EQ(handler.loads.size(), 2u) << "the inner load and the outer one, then none";
            // Three translations ran: the inner one fetched the light function into the surviving
            // record, and the outer and the last one found it there.
            EXPECT_EQ(Probe::Get().GetterCalls(Kind::Light), 1) << "every translation met the one record";
            // The callbacks capture this block's locals by reference, so they must be cleared
            // before the block ends.
            handler.onLoad = nullptr;
            Probe::Get().onInitialize = nullptr;
        }
        EXPECT_EQ(allocator.Live(), 0) << "the outer load's record is freed";
    }
}

TEST_F(TranslatorTest, ModuleWithoutTextureMapHookLoads)
{
    SornTest::UseModule("nohook");
    RecordingPluginHandler handler;
    SornAssetTranslator translator(device);
    EXPECT_EQ(TranslateAllKinds(translator, asset), 4);
    EXPECT_EQ(handler.loads.size(), 1u);
    // The hook is still asked for, which makes the full count of names, but its absence does not
    // fail the load.
    EXPECT_EQ(handler.entryPoints.size(), kFullLoad.size());
}

TEST_F(TranslatorTest, EachTranslatorLoadsForItselfAndModuleStaysLoaded)
{
    RecordingPluginHandler handler;
    {
        SornAssetTranslator first(device);
        SornAssetTranslator second(device);
        EXPECT_NE(first.TranslateLight(asset), nullptr);
        EXPECT_NE(second.TranslateLight(asset), nullptr);
        // The first translator's second request adds neither a load nor a getter call, which keeps
        // both counts below at 2.
        EXPECT_NE(first.TranslateLight(asset), nullptr);
        EXPECT_EQ(handler.loads.size(), 2u);
        EXPECT_EQ(Probe::Get().initializeCalls, 2);
        EXPECT_EQ(Probe::Get().GetterCalls(Kind::Light), 2) << "caches are per translator";
    }
    EXPECT_TRUE(Kel::Devices::Sys::IsPluginLoaded(SornTest::PluginPath("complete")));

    SornAssetTranslator third(device);
    EXPECT_NE(third.TranslateLight(asset), nullptr);
    // That the module is still loaded spares a new translator nothing: it goes through the handler
    // and KelInitialize again.
    EXPECT_EQ(handler.loads.size(), 3u);
    EXPECT_EQ(Probe::Get().initializeCalls, 3);
}

TEST_F(TranslatorTest, TranslationsSeeOptionsChangedBetweenCalls)
{
    SornAssetTranslator translator(device);
    translator.TranslateEnvironmentReflection(asset);
    translator.Options().SceneUnit(qor::IDesignPropertyUnits::eMeters);
    translator.TranslateEnvironmentReflection(asset);
    translator.TranslateSceneEffect(asset);

    const auto& calls = Probe::Get().calls;
    // An ASSERT, not an EXPECT, because the lines below index up to calls[2].
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].unit, qor::IDesignPropertyUnits::eMillimeters);
    EXPECT_EQ(calls[1].unit, qor::IDesignPropertyUnits::eMeters);
    EXPECT_EQ(calls[2].options, &translator.Options()) << "the record itself, not a copy";
    EXPECT_EQ(calls[2].device, &device);
    EXPECT_EQ(calls[2].asset, &asset);
}

TEST_F(TranslatorTest, EveryBlockIsGivenBackAfterUse)
{
    CountingAllocator allocator;
    // The counter is not reset here, so the test keeps a baseline and compares the difference with
    // the requests of the allocator, which has only just been created.
    const long placed = Kel::Objects::PlacementAllocations();
    {
        SornAssetTranslator translator(device);
        // Text this long cannot sit inside a string object, so copies kept as keys need blocks of
        // their own, and a leaked one would show in the count.
        asset.SetTypeInfo("An environment kind longer than any inline string", "");
        asset.SetKeywords({{"A scene effect name longer than any inline string", ""}});
        EXPECT_EQ(TranslateAllKinds(translator, asset), 4);
        // The registry alone accounts for one block; more than that shows that the load and the
        // caches allocate through the counted allocator as well.
        EXPECT_GT(allocator.Live(), 1);
    }
    EXPECT_EQ(allocator.Live(), 0);
    EXPECT_EQ(allocator.ForeignFrees(), 0);
    EXPECT_EQ(Kel::Objects::PlacementAllocations() - placed, allocator.Requests())
        << "every block is asked of the object model's operator new, none of the allocator directly";
}

TEST_F(TranslatorTest, TranslatorWithoutRegistryAnswersNull)
{
    CountingAllocator allocator;
    RecordingPluginHandler handler;
    // Request 0 is the first one, the registry's, made while the translator is constructed.
    allocator.FailAt(0);
    {
        SornAssetTranslator translator(device);
        // Allocation works again from here, so the null answers below come from the missing
        // registry and not from further failures.
        allocator.FailNothing();
        EXPECT_EQ(TranslateAllKinds(translator, asset), 0);
        EXPECT_EQ(handler.Requests(), 0);
    }
    EXPECT_EQ(device.ReferenceCount(), 0);
    EXPECT_EQ(allocator.Live(), 0);
}

} // namespace

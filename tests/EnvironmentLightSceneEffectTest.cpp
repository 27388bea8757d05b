// Environment, light and scene-effect translation through a real test module.
// The same source is built twice: beside the ray-tracing toolkit, linked to read
// what it was handed (SORN_TEST_WITH_TOOLKIT=1), and in a folder of its own with
// no toolkit file at all (SORN_TEST_WITH_TOOLKIT=0). Every expectation but the
// toolkit's record holds in both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/os/Path.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/PluginEnvironment.h"
#include "KelSorn/translator/KelSorn.h"
#include "KelSorn/translator/TarvoBinding.h"

#if SORN_TEST_WITH_TOOLKIT
#include "standins/tarvo/Recorder.h"
#endif

namespace {

using Kel::Devices::VirtualDevice;
using Kel::Sorn::Kind;
using Kel::Sorn::SornAssetTranslator;
using norvane::platform::assets::Asset;
using SornTest::Probe;
using Unit = qor::IDesignPropertyUnits;

// An ordinary constant rather than a macro test, so one assertion such as "kToolkitPresent ? 1 :
// 0" compiles in both builds and states what each expects.
constexpr bool kToolkitPresent = SORN_TEST_WITH_TOOLKIT;

// The toolkit's light translations since the last reset; zero calls without a toolkit.
struct ToolkitLights {
    // Tells whether the toolkit was called at all. The light below cannot: it is null both when
    // nothing was recorded and when a null light was mirrored.
    int calls = 0;
    int deviceCalls = 0;
    const void* asset = nullptr;
    const void* light = nullptr;
    std::string key;
    int unit = 0;
    float photometricScale = 0.0f;
    bool fallback = false;
};

// Returns a snapshot by value, so a test can keep one and compare a later one with it. Without a
// toolkit every field keeps its default.
ToolkitLights RecordedLights()
{
    ToolkitLights lights;
#if SORN_TEST_WITH_TOOLKIT
    const Kel::Tarvo::Recorder::Record record = Kel::Tarvo::Recorder::Recorded();
    lights.calls = record.lightCalls;
    lights.deviceCalls = record.deviceCalls;
    lights.asset = record.light.asset;
    lights.light = record.light.light;
    lights.key = record.light.key;
    lights.unit = record.light.unit;
    lights.photometricScale = record.light.photometricScale;
    lights.fallback = record.light.fallback;
#endif
    return lights;
}

// Clears the recorder first and then sets whether its device answers, so that the clearing cannot
// undo the setting. Without a toolkit there is nothing to reset, and the argument is only marked
// as used.
void ResetToolkit(bool answersRenderDevice = true)
{
#if SORN_TEST_WITH_TOOLKIT
    Kel::Tarvo::Recorder::Reset();
    Kel::Tarvo::Recorder::AnswerDevice(answersRenderDevice);
#else
    (void)answersRenderDevice;
#endif
}

// Native form of a path that the build wrote with forward slashes.
std::string Native(const std::string& path) { return std::filesystem::path(path).make_preferred().string(); }

// The toolkit file that the translator library in use would bind: the one beside it.
std::string ToolkitBesideTranslator()
{
    // Only the last part of the translator's path is exchanged, for the name that the translator's
    // own header declares; the folder stays the same.
    std::filesystem::path path(SornTest::Beside(SORN_TEST_TRANSLATOR_NAME));
    return Native(path.replace_filename(Kel::Sorn::kTarvoFileName).string());
}

// Every flag of the options but UseTarvo, UseFallback among them, set to on.
void SetEveryFlagButUseTarvo(Kel::Sorn::TranslationOptions& options, bool on)
{
    // UseFallback is overwritten too, so a caller that wants it to differ from the others has to
    // set it after this call.
    options.UseFallback(on);
    options.UseExtraLights(on);
    options.UseTwoSidedLighting(on);
    options.UseLODTexture(on);
    options.UseVertexColors(on);
    options.OnDemandTextures(on);
    options.DisableTransformations(on);
    options.CutoutIsTransparent(on);
    options.UseAverageDiffuseColor(on);
    options.ReflectionEnabled(on);
    options.HighlightEnabled(on);
    options.BumpEnabled(on);
}

// Gives every test a translator of its own, with the "complete" module selected and the toolkit's
// record cleared. GoogleTest constructs the members before it calls SetUp, so the translator
// already exists when the module is selected.
class EnvironmentLightSceneEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The toolkit's place is worked out from this path, so the check comes first. A fatal
        // failure in SetUp keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(Kel::Native::IsLibraryLoaded(Native(SornTest::Beside(SORN_TEST_TRANSLATOR_NAME)))) << "the translator library in use";
        // The file on disk must agree with the build's flag. A toolkit file lying in the folder
        // meant to have none would make every expectation based on kToolkitPresent wrong.
        ASSERT_EQ(Kel::Native::IsRegularFile(ToolkitBesideTranslator()), kToolkitPresent) << ToolkitBesideTranslator();
        SornTest::UseModule("complete");
        ResetToolkit();
    }
    void TearDown() override
    {
        // Checked after the test body, when any translation that could have bound a toolkit has
        // run. The other build is linked to the toolkit, so there the question would say nothing.
        if (!kToolkitPresent) {
            EXPECT_FALSE(Kel::Native::IsLibraryLoaded(Native(SornTest::InBin(SORN_TEST_TOOLKIT_NAME)))) << "no toolkit bound from elsewhere";
        }
    }

    int FunctionCalls(Kind kind) const { return Probe::Get().FunctionCalls(kind); }
    // The keys the module was asked for, in order. A translation served from the cache adds none,
    // which is how the tests tell a lookup from a cached function. This refers to the probe's own
    // list, not to a copy.
    const std::vector<std::string>& GetterKeys(Kind kind) const { return Probe::Get().getterKeys[kind]; }

    // Declared before the translator, which is constructed from it: members are constructed in
    // this order and destroyed in the reverse.
    VirtualDevice device;
    SornAssetTranslator translator{device};
};

TEST_F(EnvironmentLightSceneEffectTest, EnvironmentAssetsWithOneFirstStringShareOneFunction)
{
    struct Case {
        Kind kind;
        // Lambdas without captures convert to this plain pointer, which hides that the two
        // translations take different arguments.
        bool (*translate)(SornAssetTranslator&, Asset&);
    };
    const Case cases[] = {
        {Kind::EnvironmentScene,
         [](SornAssetTranslator& t, Asset& a) { return t.TranslateEnvironmentScene(a, false) != nullptr; }},
        {Kind::EnvironmentReflection,
         [](SornAssetTranslator& t, Asset& a) { return t.TranslateEnvironmentReflection(a) != nullptr; }},
    };
    // Same kind, different variant: one key. Only the case differs, or the key
    // is longer or shorter than the one asked for last: another key.
    Asset day, night, upper, longer, shorter;
    day.SetTypeInfo("Sky", "Day");
    night.SetTypeInfo("Sky", "Night");
    upper.SetTypeInfo("SKY", "Day");
    longer.SetTypeInfo("SkyBlue", "Day");
    shorter.SetTypeInfo("Sk", "Day");
    for (const Case& k : cases) {
        SCOPED_TRACE(Kel::Sorn::KindName(k.kind));
        // Day comes back after the other keys, so a cache that remembered only the last key would
        // ask for "Sky" again and fail the list below.
        for (Asset* asset : {&day, &night, &day, &upper, &day, &longer, &shorter, &day})
            EXPECT_TRUE(k.translate(translator, *asset));
        // Eight translations but four lookups, in order of first use: night adds none, as it
        // shares "Sky" with day.
        EXPECT_EQ(GetterKeys(k.kind), (std::vector<std::string>{"Sky", "SKY", "SkyBlue", "Sk"}));
        // Counts this kind alone, whereas the probe's list of calls holds both kinds, 16 entries
        // after the second pass. It stops the test before back() could be used on an empty list.
        ASSERT_EQ(FunctionCalls(k.kind), 8);
        EXPECT_EQ(Probe::Get().calls.back().asset, &day);
    }
    // The kinds keep caches of their own, and a cached function still asks the asset for its key.
    EXPECT_EQ(day.TypeInfoQueries(), 8);
    // One query per translation: day stands four times in the list and the others once, and both
    // kinds run the list, hence 8 and 2.
    EXPECT_EQ(night.TypeInfoQueries(), 2);
    EXPECT_EQ(upper.TypeInfoQueries(), 2);
    EXPECT_EQ(longer.TypeInfoQueries(), 2);
    EXPECT_EQ(shorter.TypeInfoQueries(), 2);
}

TEST_F(EnvironmentLightSceneEffectTest, EnvironmentSceneFlagAndReflectionUnitPassThrough)
{
    Asset asset;
    asset.SetTypeInfo("Sky", "");
    translator.Options().SceneUnit(Unit::eFeet);
    EXPECT_NE(translator.TranslateEnvironmentScene(asset, true), nullptr);
    EXPECT_NE(translator.TranslateEnvironmentScene(asset, false), nullptr);
    EXPECT_NE(translator.TranslateEnvironmentReflection(asset), nullptr);

    const std::vector<SornTest::Call>& calls = Probe::Get().calls;
    // Fatal, because the indexes below need all three calls: two scenes, then the reflection.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].flag);
    EXPECT_FALSE(calls[1].flag);
    // Compares addresses: the module is handed the translator's own options, not a copy of them.
    EXPECT_EQ(calls[0].options, &translator.Options());
    EXPECT_EQ(calls[0].device, &device);
    EXPECT_EQ(calls[2].unit, Unit::eFeet);
    // The two scene translations differ only in the flag, which is therefore no part of the cache
    // key.
    EXPECT_EQ(GetterKeys(Kind::EnvironmentScene).size(), 1u);
}

TEST_F(EnvironmentLightSceneEffectTest, LightGetterIsAskedUntilItFirstAnswers)
{
    Probe& probe = Probe::Get();
    // The getter now answers only the keys listed in answeredKeys, and none are listed yet.
    probe.answerAllKeys[Kind::Light] = false;
    Asset lamp, spot, sun;
    EXPECT_EQ(translator.TranslateLight(lamp), nullptr);
    EXPECT_EQ(translator.TranslateLight(lamp), nullptr);
    // Asked twice for two translations: a refusal is not cached, so a function that becomes
    // available later is still found.
    EXPECT_EQ(GetterKeys(Kind::Light), (std::vector<std::string>{"Light", "Light"}));

    probe.answeredKeys[Kind::Light] = {"Light"};
    for (Asset* asset : {&lamp, &spot, &sun, &lamp})
        EXPECT_NE(translator.TranslateLight(*asset), nullptr);
    // Two refused lookups and one answered. The four translations that follow, of three different
    // assets, share the function found by the third.
    EXPECT_EQ(GetterKeys(Kind::Light).size(), 3u);
    ASSERT_EQ(FunctionCalls(Kind::Light), 4);
    // The refused translations called no function, so index 1 is the second of the four successful
    // ones.
    EXPECT_EQ(probe.calls[1].asset, &spot);
}

// The toolkit sees a light exactly when UseTarvo is on and a light function was found.
// The module and the toolkit get UseFallback itself: every other flag is set the other way.
TEST_F(EnvironmentLightSceneEffectTest, ToolkitMirrorsEveryLightTranslationThatFoundAFunction)
{
    struct Case {
        const char* why;
        bool useTarvo;
        bool getterAnswers;
        bool functionReturnsNull;
        bool renderDeviceRuns;
        // The count expected with a toolkit; without one the test expects zero in every row.
        int toolkitCalls;
        // Rows that give only six values keep this default; the last row alone turns it off.
        bool fallback = true;
    };
    const Case cases[] = {
        {"off: the toolkit is never called", false, true, false, true, 0},
        {"off, with a null light", false, true, true, true, 0},
        {"on: one call per translation", true, true, false, true, 1},
        {"on: a null light is mirrored too", true, true, true, true, 1},
        {"on: the toolkit's device is not asked first", true, true, false, false, 1},
        {"on, but no light function: no call", true, false, false, true, 0},
        {"on, with UseFallback off and every other flag on", true, true, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Done before the probe's answers are set for the row. The single call expected below in
        // every row counts on the probe starting anew here.
        SornTest::UseModule("complete");
        ResetToolkit(c.renderDeviceRuns);
        Probe::Get().answerAllKeys[Kind::Light] = c.getterAnswers;
        Probe::Get().returnNull[Kind::Light] = c.functionReturnsNull;
        // A new translator for each row, since a light function cached by an earlier row would
        // hide that the getter refuses in this one.
        SornAssetTranslator lights(device);
        lights.Options().UseTarvo(c.useTarvo);
        lights.Options().SceneUnit(Unit::eInches);
        lights.Options().PhotometricScale(0.3f);
        // With the others opposite to UseFallback, handing on the wrong flag shows as a wrong
        // value. This call changes UseFallback as well, so the next line must follow it.
        SetEveryFlagButUseTarvo(lights.Options(), !c.fallback);
        lights.Options().UseFallback(c.fallback);
        Asset asset;

        Kel::Devices::LightInstance* const light = lights.TranslateLight(asset);
        // Null has two causes, no function or a function that returned null. Only the second is
        // mirrored to the toolkit.
        EXPECT_EQ(light != nullptr, c.getterAnswers && !c.functionReturnsNull);
        // Without a function no call was recorded, and back() would have no element to refer to.
        if (c.getterAnswers) {
            ASSERT_EQ(FunctionCalls(Kind::Light), 1);
            EXPECT_EQ(Probe::Get().calls.back().flag, c.fallback);
        }
        const ToolkitLights mirrored = RecordedLights();
        EXPECT_EQ(mirrored.calls, kToolkitPresent ? c.toolkitCalls : 0);
        // Zero in every row, also in the one whose device would not answer: the light is handed
        // over without asking for the device.
        EXPECT_EQ(mirrored.deviceCalls, 0);
        // Nothing was mirrored, so the fields hold only defaults. Without a toolkit every row ends
        // here.
        if (mirrored.calls == 0)
            continue;
        EXPECT_EQ(mirrored.asset, &asset);
        EXPECT_EQ(mirrored.light, light);
        EXPECT_EQ(mirrored.key, "Light");
        EXPECT_EQ(mirrored.unit, Unit::eInches);
        // An exact comparison of floats is right here, because the value must arrive unchanged,
        // with no arithmetic on the way.
        EXPECT_EQ(mirrored.photometricScale, 0.3f);
        EXPECT_EQ(mirrored.fallback, c.fallback);
    }
}

// UseTarvo and the three values for the toolkit are read after the light function has returned.
TEST_F(EnvironmentLightSceneEffectTest, ToolkitGetsOptionsAsTheLightFunctionLeftThem)
{
    Asset asset;
    Kel::Sorn::TranslationOptions& options = translator.Options();
    // Runs inside the module's light function, between the moment the module receives its values
    // and the moment the toolkit is handed its own.
    Probe::Get().onLightCall = [&options] {
        // Toggled rather than set, so that the first translation turns it on and the second turns
        // it off again.
        options.UseTarvo(!options.UseTarvo());
        options.SceneUnit(Unit::eMeters);
        options.PhotometricScale(4.0f);
        options.UseFallback(true);
    };

    EXPECT_NE(translator.TranslateLight(asset), nullptr); // UseTarvo turned on inside
    ASSERT_EQ(Probe::Get().calls.size(), 1u);
    EXPECT_EQ(Probe::Get().calls[0].unit, Unit::eMillimeters) << "the module got the values before";
    EXPECT_FALSE(Probe::Get().calls[0].flag);
    ToolkitLights mirrored = RecordedLights();
    EXPECT_EQ(mirrored.calls, kToolkitPresent ? 1 : 0);
    if (kToolkitPresent) {
        EXPECT_EQ(mirrored.unit, Unit::eMeters);
        EXPECT_EQ(mirrored.photometricScale, 4.0f);
        EXPECT_TRUE(mirrored.fallback);
    }

    EXPECT_NE(translator.TranslateLight(asset), nullptr); // UseTarvo turned off inside
    // UseTarvo was on when this translation began. Had it been read before the light function ran,
    // the count would have risen from 1 to 2 with a toolkit.
    EXPECT_EQ(RecordedLights().calls, mirrored.calls);
}

TEST_F(EnvironmentLightSceneEffectTest, UnloadableModuleStopsBeforeAssetAndToolkit)
{
    for (const char* variant : {"missing", "initfails", "nolight"}) {
        SCOPED_TRACE(variant);
        SornTest::UseModule(variant);
        ResetToolkit();
        SornAssetTranslator unusable(device);
        // On, so that the absence of toolkit calls below is due to the module and not to the
        // option.
        unusable.Options().UseTarvo(true);
        Asset asset;
        // The asset has a key for each kind that reads one, yet the query counts must stay at
        // zero: the module is needed before the asset is looked at.
        asset.SetTypeInfo("Sky", "");
        asset.SetKeywords({{"Fog", ""}});

        EXPECT_EQ(unusable.TranslateEnvironmentScene(asset, true), nullptr);
        EXPECT_EQ(unusable.TranslateEnvironmentReflection(asset), nullptr);
        EXPECT_EQ(unusable.TranslateLight(asset), nullptr);
        EXPECT_EQ(unusable.TranslateSceneEffect(asset), nullptr);
        EXPECT_EQ(asset.TypeInfoQueries() + asset.KeywordQueries(), 0);
        EXPECT_EQ(RecordedLights().calls + RecordedLights().deviceCalls, 0);
    }
}

TEST_F(EnvironmentLightSceneEffectTest, SceneEffectKeyIsTheFirstStringOfKeywordZero)
{
    Probe& probe = Probe::Get();
    probe.answerAllKeys[Kind::SceneEffect] = false;
    // The empty string is listed like any other key, so the module answers it; "fog" is not listed
    // and is refused.
    probe.answeredKeys[Kind::SceneEffect] = {"", "Fog"};
    struct Case {
        const char* why;
        std::vector<Asset::Keyword> keywords;
        bool translated;
        // Null means that the getter must not be asked, because the function is cached already.
        const char* newKey; // the key the getter is first asked for here, if any
    };
    const Case cases[] = {
        {"keyword 0 names the effect; its value and keyword 1 are not looked at", {{"Fog", "Haze"}, {"Rain", ""}},
         true, "Fog"},
        {"the same key again is cached", {{"Fog", ""}}, true, nullptr},
        {"keys are case-sensitive", {{"fog", ""}}, false, "fog"},
        {"a key the module refuses is asked for again", {{"fog", ""}}, false, "fog"},
        {"the empty key is an ordinary key", {{"", "Fog"}}, true, ""},
        {"an asset without keywords looks up the empty key as well", {}, true, nullptr},
    };
    std::vector<std::string> expectedKeys;
    // The rows share one translator and must run in this order: the second relies on "Fog" cached
    // by the first, and the last on the empty key cached by the row before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Asset asset;
        asset.SetKeywords(c.keywords);
        EXPECT_EQ(translator.TranslateSceneEffect(asset) != nullptr, c.translated);
        EXPECT_EQ(asset.KeywordQueries(), 1) << "asked at every translation, cached or not";
        // Tests the pointer and not the text, so the empty key counts as a lookup too.
        if (c.newKey)
            expectedKeys.push_back(c.newKey);
        // The list grows over all rows and ends as "Fog", "fog", "fog" and the empty key.
        EXPECT_EQ(GetterKeys(Kind::SceneEffect), expectedKeys);
        // A refused key calls no function, so the last recorded call would belong to an earlier
        // row.
        if (c.translated) {
            EXPECT_EQ(probe.calls.back().asset, &asset);
            EXPECT_EQ(probe.calls.back().options, &translator.Options());
        }
    }
}

// Once the functions are cached, translating takes no memory of the object model,
// also with the toolkit in use and with keys too long for inline strings.
TEST_F(EnvironmentLightSceneEffectTest, CachedTranslationsTakeNoBlocks)
{
    // Created before the translator and so destroyed after it, which keeps the count in place for
    // the translator's whole life.
    SornTest::CountingAllocator allocator;
    SornAssetTranslator cached(device);
    cached.Options().UseTarvo(true);
    Asset asset;
    asset.SetTypeInfo("An environment kind longer than any inline string", "");
    asset.SetKeywords({{"A scene effect name longer than any inline string", ""}});
    const auto translateAll = [&] {
        EXPECT_NE(cached.TranslateEnvironmentScene(asset, true), nullptr);
        EXPECT_NE(cached.TranslateEnvironmentReflection(asset), nullptr);
        EXPECT_NE(cached.TranslateLight(asset), nullptr);
        EXPECT_NE(cached.TranslateSceneEffect(asset), nullptr);
    };
    // The first round finds and caches the functions and may take blocks, so the count is read
    // only after it.
    translateAll();
    const long requests = allocator.Requests();
    translateAll();
    translateAll();
    EXPECT_EQ(allocator.Requests(), requests);
    // One light in each of the three rounds, which shows that the toolkit was in use while the
    // blocks were counted.
    EXPECT_EQ(RecordedLights().calls, kToolkitPresent ? 3 : 0);
}

} // namespace

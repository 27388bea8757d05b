/*
 * Checks how a translator turns a material asset into an effect instance, with a test module
 * behind Probe and a recording toolkit behind Recorder. The path under test runs from the asset's
 * implementation list to a bindings document, from the tag found there to a module function, and
 * on to an optional toolkit hand-over and a clean-up. A texture map is lent to the module before
 * its function runs, read by the toolkit, and taken back before procedural data is detached. Probe
 * and Recorder are shared by the whole process, so cases that count calls clear the records first
 * or compare with an earlier count.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KelSorn/containers/ProceduralTextureMapLayout.h"
#include "KelSorn/platform/objects/UString.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/objects/UStringCounters.h"
#include "standins/tarvo/Recorder.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/MapTools.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/TempFolder.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

using Kel::Devices::BasicMaterialEffectInstance;
using Kel::Devices::EffectInstance;
using Kel::Devices::ProceduralTextureData;
using Kel::Devices::TextureInstance;
using Kel::Devices::VirtualDevice;
using Kel::Sorn::Kind;
using Kel::Sorn::SornAssetTranslator;
using norvane::platform::assets::Asset;
using SornTest::CountingAllocator;
using SornTest::Probe;
using SornTest::RecordingPluginHandler;
namespace Recorder = Kel::Tarvo::Recorder;

// The probe hands its textures out as untyped pointers. The cast adjusts nothing, so the pointer
// must have been stored from a TextureInstance pointer.
bool HasProceduralData(const void* texture)
{
    return static_cast<const TextureInstance*>(texture)->GetAttachment(ProceduralTextureData::InterfaceID()) != nullptr;
}

// Members are destroyed in reverse order, so the device outlives the translator built on it. The
// material and the textures go first, which means no test may translate them after its body ends.
class MaterialTranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SornTest::UseModule("complete");
        Recorder::Reset();
        norvane::platform::assets::Library::SetRoot(folder.Path());
        folder.Write("steel.xml", R"(<material><bindings><desc val="Brushed steel" tag="Steel"/></bindings></material>)");
        // The DX entry comes first and names a document that is not written here. Taking the first
        // entry instead of the one named ImplementationKel would therefore end in a missing
        // document.
        material.SetImplementations({{"ImplementationDX", "other.xml"}, {"ImplementationKel", "steel.xml"}});
        textures[0].SetTypeInfo("Texture", "Noise");
        textures[1].SetTypeInfo("Texture", "Marble");
    }

    /// Lets the test module make one procedural texture per texture asset.
    void MakeTextures()
    {
        // The probe holds plain addresses of the fixture's assets, so they are good only while
        // this fixture lives.
        Probe::Get().textureAssets = {&textures[0], &textures[1]};
    }

    void UseTarvo(bool on) { translator.Options().UseTarvo(on); }

    SornTest::TempFolder folder;
    VirtualDevice device;
    SornAssetTranslator translator{device};
    Asset material;
    Asset textures[2];
};

// Every way of not reaching the material function answers null before the module is asked for it.
TEST_F(MaterialTranslationTest, FailuresBeforeTheMaterialFunction)
{
    // Each row's prepare runs after the asset has been given a working ImplementationKel entry, so
    // a row states only what it breaks. Rows that leave the asset alone break the module instead.
    struct Case {
        const char* what;
        void (*prepare)(Asset&, SornTest::TempFolder&);
        bool loadsModule;
        int lists; // lists handed out and given back: this translation's own and GetImplementation's
        const char* module = "complete";
    };
    const Case cases[] = {
        {"no implementation list", [](Asset& a, SornTest::TempFolder&) { a.ClearImplementations(); }, false, 0},
        {"no ImplementationKel entry",
         [](Asset& a, SornTest::TempFolder&) { a.SetImplementations({{"ImplementationDX", "steel.xml"}}); }, false, 2},
        {"entry name differs in case",
         [](Asset& a, SornTest::TempFolder&) { a.SetImplementations({{"implementationkel", "steel.xml"}}); }, false,
         2},
        {"bindings document missing",
         [](Asset& a, SornTest::TempFolder&) { a.SetImplementations({{"ImplementationKel", "none.xml"}}); }, false, 2},
        {"no desc element",
         [](Asset& a, SornTest::TempFolder& f) {
             // The document is found and has bindings, but there is no tag to look up, so the
             // failure must come before the module is loaded.
             f.Write("nodesc.xml", "<m><bindings/></m>");
             a.SetImplementations({{"ImplementationKel", "nodesc.xml"}});
         },
         false, 2},
        {"no function for the tag", [](Asset&, SornTest::TempFolder&) { Probe::Get().answerAllKeys[Kind::Material] = false; },
         true, 2},
        {"no translation module", [](Asset&, SornTest::TempFolder&) {}, true, 2, "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SornTest::UseModule(c.module);
        Recorder::Reset();
        Asset asset;
        asset.SetImplementations({{"ImplementationKel", "steel.xml"}});
        c.prepare(asset, folder);
        RecordingPluginHandler handler;
        // Functions are cached by tag inside a translator. A new one for each row keeps a module
        // loaded by an earlier row from hiding a load that this row should or should not cause.
        SornAssetTranslator fresh(device);
        // With the toolkit off, the hook and the toolkit would stay silent anyway. Turning it on
        // makes the two checks for no calls at the end of the row mean something.
        fresh.Options().UseTarvo(true);

        EXPECT_EQ(fresh.TranslateMaterial(asset), nullptr);
        EXPECT_EQ(handler.loads.size(), c.loadsModule ? 1u : 0u);
        // A list that is queried but not given back on an early return would show up here as a
        // count that is too low.
        EXPECT_EQ(asset.ListReleases(), c.lists) << "every list handed out is given back once";
        EXPECT_TRUE(Probe::Get().hookCalls.empty());
        EXPECT_EQ(Recorder::Recorded().materialCalls, 0);
    }
}

TEST_F(MaterialTranslationTest, CallsTheFunctionOfTheTagWithTheTranslatorsOwnArguments)
{
    EffectInstance* effect = translator.TranslateMaterial(material);
    ASSERT_NE(effect, nullptr);
    const Probe& probe = Probe::Get();
    // The key is the desc element's tag, "Steel", and not its val, "Brushed steel".
    EXPECT_EQ(probe.getterKeys[Kind::Material], std::vector<std::string>{"Steel"});
    ASSERT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(probe.calls[0].device, &device);
    EXPECT_EQ(probe.calls[0].asset, &material);
    // Compared by address: the module must be handed the translator's own options object, not a
    // copy of it.
    EXPECT_EQ(probe.calls[0].options, &translator.Options());
    EXPECT_EQ(probe.calls[0].result, effect);
    EXPECT_EQ(material.ListReleases(), material.ListQueries());

    EffectInstance* again = translator.TranslateMaterial(material);
    // The second call makes a new effect instance, the last one in the device's list. Only the
    // lookup of the function is saved, not its result.
    EXPECT_EQ(again, device.EffectInstances().back());
    EXPECT_EQ(probe.GetterCalls(Kind::Material), 1) << "the function is cached by tag";
}

// Which of the map, the hook and the toolkit take part, by the three conditions.
TEST_F(MaterialTranslationTest, MapIsLentOnlyWithTarvoOnTexturesNotOnDemandAndAHook)
{
    // The lent field is the expected outcome. The first four rows each fail at least one of the
    // three conditions, and only the last meets them all.
    struct Case {
        bool useTarvo;
        bool onDemand;
        const char* module;
        bool lent;
    };
    const Case cases[] = {
        {false, false, "complete", false}, {false, true, "complete", false}, {true, true, "complete", false},
        {true, false, "nohook", false},    {true, false, "complete", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "UseTarvo " << c.useTarvo << " OnDemandTextures " << c.onDemand << " "
                                        << c.module);
        SornTest::UseModule(c.module);
        Recorder::Reset();
        MakeTextures();
        // Declared outside the inner block so that it outlives the translator. The check after the
        // block can then see whether the translator gave back all its blocks.
        CountingAllocator allocator;
        {
            SornAssetTranslator fresh(device);
            fresh.Options().UseTarvo(c.useTarvo);
            fresh.Options().OnDemandTextures(c.onDemand);
            // Loading the module and caching the function take blocks of their own. Doing that
            // first leaves the second translation with the map as its only reason to allocate.
            fresh.TranslateMaterial(material); // loads and caches
            const long before = allocator.Live();
            const long requests = allocator.Requests();
            Probe::Get().hookCalls.clear();
            Recorder::Reset();

            EXPECT_NE(fresh.TranslateMaterial(material), nullptr);
            EXPECT_EQ(allocator.Live(), before);
            // The count is 1 map + 1 bucket array + 41 bucket storages = 43. Where no map is lent,
            // a repeated translation must not ask the allocator for anything.
            EXPECT_EQ(allocator.Requests() - requests, c.lent ? 43 : 0)
                << "the map, its bucket array and the storage of its 41 buckets";

            const auto& hooks = Probe::Get().hookCalls;
            const Recorder::Record toolkit = Recorder::Recorded();
            // The toolkit is used whenever UseTarvo is on, also for on-demand textures and for a
            // module without the hook. It then gets a null texture map.
            EXPECT_EQ(toolkit.materialCalls, c.useTarvo ? 1 : 0);
            if (c.lent) {
                ASSERT_EQ(hooks.size(), 2u);
                EXPECT_NE(hooks[0].map, nullptr);
                EXPECT_EQ(hooks[0].buckets, 41);
                // The map is lent empty, with storage for its buckets already in place. The
                // module's function fills it between the two hook calls.
                EXPECT_EQ(hooks[0].entries, 0);
                EXPECT_TRUE(hooks[0].bucketsEmptyWith32);
                EXPECT_EQ(hooks[1].map, nullptr);
                EXPECT_EQ(toolkit.material.textures, hooks[0].map);
                EXPECT_EQ(toolkit.material.textureCount, 2) << "the toolkit reads what the module recorded";
            } else {
                EXPECT_TRUE(hooks.empty());
                EXPECT_EQ(toolkit.material.textures, nullptr);
            }
        }
        EXPECT_EQ(allocator.Live(), 0);
    }
}

TEST_F(MaterialTranslationTest, StepsRunInOrderAndTexturesLoseOnlyTheirProceduralData)
{
    UseTarvo(true);
    MakeTextures();
    std::vector<int> toolkitCallsAtHook;
    // Starts at -1 so that a take-back that did not happen cannot be mistaken for one that found
    // no textures with data.
    int withDataAtTakeBack = -1;
    Probe::Get().onHook = [&](const void* map) {
        // Runs inside both hook calls, so it sees the state at that very moment. The toolkit must
        // have been called 0 times when the map is lent and once when it is taken back.
        toolkitCallsAtHook.push_back(Recorder::Recorded().materialCalls);
        if (!map)
            withDataAtTakeBack = static_cast<int>(std::count_if(Probe::Get().texturesMade.begin(),
                                                                Probe::Get().texturesMade.end(), HasProceduralData));
    };

    EffectInstance* effect = translator.TranslateMaterial(material);
    ASSERT_NE(effect, nullptr);

    std::vector<std::string> order;
    // Loading the module and fetching the function also leave events. They are dropped here
    // because only the order of lending, calling and taking back is in question.
    for (const std::string& event : Probe::Get().events)
        if (event != "init" && event != "getter")
            order.push_back(event);
    EXPECT_EQ(order, (std::vector<std::string>{"hook:map", "function", "hook:null"}));
    EXPECT_EQ(toolkitCallsAtHook, (std::vector<int>{0, 1})) << "taken back after the toolkit's translation";
    EXPECT_EQ(withDataAtTakeBack, 2) << "taken back before the procedural data is detached";
    // The probe notes which map the module holds while its function runs, and it must be the one
    // the first hook call delivered.
    EXPECT_EQ(Probe::Get().calls[0].heldMap, Probe::Get().hookCalls[0].map) << "lent during the function";

    const Recorder::Record toolkit = Recorder::Recorded();
    EXPECT_EQ(toolkit.material.asset, &material);
    EXPECT_EQ(toolkit.material.tag, "Steel");
    EXPECT_EQ(toolkit.material.unit, translator.Options().SceneUnit());
    EXPECT_EQ(toolkit.material.photometricScale, translator.Options().PhotometricScale());
    EXPECT_EQ(toolkit.registerCalls, 1);
    EXPECT_EQ(toolkit.registration.effect, effect);
    EXPECT_EQ(toolkit.registration.material, Recorder::MaterialAnswer());

    ASSERT_EQ(Probe::Get().texturesMade.size(), 2u);
    for (const void* texture : Probe::Get().texturesMade)
        EXPECT_FALSE(HasProceduralData(texture));
    // The clean-up may remove the attachment only; destroying the texture as well would shrink the
    // device's list.
    EXPECT_EQ(device.TextureInstances().size(), 2u) << "the textures themselves survive";
}

TEST_F(MaterialTranslationTest, OnDemandTexturesIsReadAgainAtTheCleanUp)
{
    UseTarvo(true);
    MakeTextures();
    // The module's function flips the option in the middle of a translation: off when the map is
    // lent, on when the clean-up looks at it.
    Probe::Get().onMaterialCall = [&] { translator.Options().OnDemandTextures(true); };
    CountingAllocator allocator;
    translator.TranslateMaterial(material);
    Probe::Get().hookCalls.clear();
    // The warm-up translation has already run the callback and left the option on. Without this
    // reset the measured translation would lend no map at all.
    translator.Options().OnDemandTextures(false);
    const long before = allocator.Live();

    EXPECT_NE(translator.TranslateMaterial(material), nullptr);
    ASSERT_EQ(Probe::Get().hookCalls.size(), 2u);
    EXPECT_EQ(Probe::Get().hookCalls[1].map, nullptr) << "the map is taken back all the same";
    EXPECT_EQ(allocator.Live(), before) << "and destroyed";
    // The first two textures belong to the warm-up, so the check starts with those of the measured
    // translation.
    for (std::size_t i = 2; i < Probe::Get().texturesMade.size(); ++i)
        EXPECT_TRUE(HasProceduralData(Probe::Get().texturesMade[i])) << "attachments stay";
}

TEST_F(MaterialTranslationTest, StockBasicMaterialGetsImageBasedLightingWhenReflectionsAreOn)
{
    // Image-based lighting is expected only when the effect is the stock one and reflections are
    // on, so each row but the first misses one of the two.
    struct Case {
        const char* effect;
        bool reflection;
        bool ibl;
    };
    const Case cases[] = {
        {"Stock_BasicMaterial", true, true},
        {"Stock_BasicMaterial", false, false},
        {"Stock_BasicMaterialX", true, false}, // another effect, compared by handle
        {"Plain", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effect << " reflection " << c.reflection);
        Probe::Get().effectName = c.effect;
        // One translator serves all rows, so the option has to be read at each translation. A
        // value remembered from the first row would light the second.
        translator.Options().ReflectionEnabled(c.reflection);
        EffectInstance* effect = translator.TranslateMaterial(material);
        ASSERT_NE(effect, nullptr);
        // The cast gives null for an effect instance of another type, which then counts as not lit
        // instead of being dereferenced.
        auto* basic = dynamic_cast<BasicMaterialEffectInstance*>(effect);
        EXPECT_EQ(basic && basic->UseIBLFlag(), c.ibl);
    }
}

// Once the process has the stock material's handle, no later translator or
// translation interns its name again (the module's effects here are "Plain").
TEST_F(MaterialTranslationTest, StockMaterialNameIsInternedOncePerProcess)
{
    ASSERT_NE(translator.TranslateMaterial(material), nullptr);
    // Read after one translation because earlier tests in the same process may have interned the
    // name already. The exact number is therefore open, and only its staying the same is checked.
    const long interned = Kel::Objects::InternCalls(L"Stock_BasicMaterial");
    EXPECT_GE(interned, 1);
    for (int i = 0; i < 2; ++i) {
        // A new translator in each round shows that the handle is not kept per translator, and its
        // second translation shows that it is not fetched per call.
        SornAssetTranslator another(device);
        EXPECT_NE(another.TranslateMaterial(material), nullptr);
        EXPECT_NE(another.TranslateMaterial(material), nullptr);
    }
    EXPECT_EQ(Kel::Objects::InternCalls(L"Stock_BasicMaterial"), interned);
}

// What happens after the material function does not depend on its result or on the toolkit's answers.
TEST_F(MaterialTranslationTest, ToolkitHandOverAndCleanUpAfterTheFunction)
{
    // The two counts are what the toolkit should see. Without a render device it is not asked for
    // a material, and without a material there is nothing to register.
    struct Case {
        const char* what;
        bool functionAnswers;
        bool device;
        bool material;
        int materialCalls;
        int registerCalls;
    };
    const Case cases[] = {
        {"everything answers", true, true, true, 1, 1},
        {"function answers null", false, true, true, 1, 1}, // registered with a null effect instance
        {"no render device", true, false, true, 0, 0},
        {"toolkit has no material", true, true, false, 1, 0},
    };
    UseTarvo(true);
    MakeTextures();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in each row, not just in the one that needs it, so the null answer of one row does
        // not carry over into the next.
        Probe::Get().returnNull[Kind::Material] = !c.functionAnswers;
        Probe::Get().hookCalls.clear();
        Recorder::Reset();
        Recorder::AnswerDevice(c.device);
        Recorder::AnswerMaterial(c.material);
        // The probe's list of textures keeps growing from row to row. This index marks where the
        // current row's textures begin.
        const std::size_t madeBefore = Probe::Get().texturesMade.size();

        EffectInstance* effect = translator.TranslateMaterial(material);
        EXPECT_EQ(effect != nullptr, c.functionAnswers);
        const Recorder::Record toolkit = Recorder::Recorded();
        EXPECT_EQ(toolkit.materialCalls, c.materialCalls);
        EXPECT_EQ(toolkit.registerCalls, c.registerCalls);
        if (c.registerCalls) {
            EXPECT_EQ(toolkit.registration.effect, effect);
        }
        // One call lends the map and one takes it back, even if the function answered null or the
        // toolkit was left out.
        ASSERT_EQ(Probe::Get().hookCalls.size(), 2u) << "the clean-up always runs";
        for (std::size_t i = madeBefore; i < Probe::Get().texturesMade.size(); ++i)
            EXPECT_FALSE(HasProceduralData(Probe::Get().texturesMade[i]));
    }
}

// A toolkit written elsewhere may throw from any of its functions: the
// translation answers null, finishes its clean-up, and the translator goes on.
TEST_F(MaterialTranslationTest, ToolkitThatThrowsAnswersNullAndLeavesNothingBehind)
{
    using Function = Recorder::Function;
    struct Case {
        const char* what;
        Function throwing;
        bool light; // a light translation rather than a material one
    };
    const Case cases[] = {
        {"Device", Function::kDevice, false},
        {"TranslateMirelMaterial", Function::kTranslateMaterial, false},
        {"RegisterMirelEffect", Function::kRegisterEffect, false},
        {"TranslateMirelLight", Function::kTranslateLight, true},
    };
    UseTarvo(true);
    MakeTextures();
    CountingAllocator allocator;
    Asset light;
    // Both kinds are translated once up front, so their functions are cached before the live
    // blocks are counted. Any difference after that is a block the throwing translation left
    // behind.
    ASSERT_NE(translator.TranslateMaterial(material), nullptr); // loads and caches
    ASSERT_NE(translator.TranslateLight(light), nullptr);
    const long before = allocator.Live();
    // The two translations return different pointer types. Both are turned into an untyped pointer
    // because the rows only ask whether there was an answer.
    const auto translate = [&](bool lightAsset) -> const void* {
        return lightAsset ? static_cast<const void*>(translator.TranslateLight(light))
                          : static_cast<const void*>(translator.TranslateMaterial(material));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe::Get().hookCalls.clear();
        Recorder::Reset();
        // The throwing function is chosen after the recorder's reset and switched off again
        // further down, so each row has one failing and one working translation with the same
        // translator.
        Recorder::ThrowFrom(c.throwing);
        const std::size_t madeBefore = Probe::Get().texturesMade.size();

        EXPECT_EQ(translate(c.light), nullptr);
        EXPECT_EQ(allocator.Live(), before) << "the map is destroyed";
        // The checks on the map and the textures concern material translations only; for the light
        // row the live block count has to do.
        if (!c.light) {
            ASSERT_EQ(Probe::Get().hookCalls.size(), 2u);
            EXPECT_EQ(Probe::Get().hookCalls[1].map, nullptr) << "the module no longer holds the map";
            for (std::size_t i = madeBefore; i < Probe::Get().texturesMade.size(); ++i)
                EXPECT_FALSE(HasProceduralData(Probe::Get().texturesMade[i]));
        }

        Recorder::ThrowFrom(Function::kNone);
        EXPECT_NE(translate(c.light), nullptr) << "the translator is still usable";
        EXPECT_EQ(allocator.Live(), before);
    }
}

// The clean-up takes the procedural data off the recorded textures in exactly
// the order of the map's index walk (ValueAt 0, 1, ... below the entry count),
// also when a party left counts that do not add up.
TEST_F(MaterialTranslationTest, CleanUpDetachesInTheIndexWalksOrder)
{
    // Records its texture's index when the clean-up removes it.
    struct Recording final : Kel::Objects::IAttachment {
        // The destructor is the probe here: an attachment notes its index at the moment it is
        // destroyed, so the vector ends up holding the order of removal.
        Recording(std::vector<int>& order, int index) : order(order), index(index) {}
        ~Recording() override { order.push_back(index); }
        std::vector<int>& order;
        int index;
    };
    using Map = Kel::Tarvo::ProceduralTextureMap;
    // The afterFilling function changes the map's counts once all textures are recorded, as a
    // careless module might leave them.
    struct Case {
        const char* what;
        int entries;
        void (*afterFilling)(Map&);
    };
    const Case cases[] = {
        {"one entry", 1, [](Map&) {}},
        // Keys 8 apart fall in every one of the 41 buckets, two or three to a
        // bucket, so the index order is neither the recording order nor the keys'.
        {"entries in every bucket", 100, [](Map&) {}},
        {"entry count below the entries held", 100, [](Map& map) { map.mEntryCount -= 37; }},
        {"entry count above the entries held", 100, [](Map& map) { map.mEntryCount += 5; }},
        {"a bucket's count below zero", 100, [](Map& map) { map.mBuckets[3].mCount = -2; }},
    };
    UseTarvo(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the textures so that it is destroyed after them. Attachments that the
        // clean-up left in place write to it from their destructors when the textures go.
        std::vector<int> removed;
        std::vector<int> walked;
        std::vector<std::unique_ptr<TextureInstance>> textures;
        for (int i = 0; i < c.entries; ++i) {
            textures.push_back(std::make_unique<TextureInstance>(16, 16));
            textures.back()->AddAttachment(ProceduralTextureData::InterfaceID(), new Recording(removed, i));
        }
        Map* lent = nullptr;
        Probe::Get().onHook = [&](const void* map) {
            if (map) {
                // The lending call supplies the map that the material callback fills later. The
                // const is cast away because the test plays the module, which writes to the map.
                lent = static_cast<Map*>(const_cast<void*>(map));
                return;
            }
            // Taken back: what follows is the clean-up.
            for (int i = 0; i < lent->mEntryCount; ++i) {
                TextureInstance** const value = lent->ValueAt(i);
                // An index may have no entry, or an entry without a texture, when the counts do
                // not add up; neither adds to the expected order.
                if (value && *value)
                    walked.push_back(static_cast<int>(
                        std::find_if(textures.begin(), textures.end(), [&](const auto& t) { return t.get() == *value; }) -
                        textures.begin()));
            }
        };
        // Runs during the material function, after the lending hook has set the pointer, so the
        // map is there to be filled.
        Probe::Get().onMaterialCall = [&] {
            for (int i = 0; i < c.entries; ++i)
                SornTest::MapTools::RecordTexture(*lent, SornTest::MapTools::Key(0x10000 + 8 * i), textures[i].get());
            c.afterFilling(*lent);
        };

        ASSERT_NE(translator.TranslateMaterial(material), nullptr);
        // Two empty lists would be equal too, so this makes sure that the comparison has something
        // to compare.
        ASSERT_FALSE(walked.empty());
        EXPECT_EQ(removed, walked);
        // Both callbacks hold references to variables of this round. They must be gone before the
        // round ends, or a later translation would call them with dangling references.
        Probe::Get().onHook = nullptr;
        Probe::Get().onMaterialCall = nullptr;
    }
}

TEST_F(MaterialTranslationTest, MapThatCannotBeHad)
{
    UseTarvo(true);
    MakeTextures();
    CountingAllocator allocator;
    translator.TranslateMaterial(material); // loads and caches: what follows allocates only the map
    const long before = allocator.Live();

    // The failAt field counts allocation requests from 0, in the order in which the map is built.
    // The buckets field is what the probe reports at the first hook call, -1 when there is no map.
    struct Case {
        const char* what;
        long failAt; // 0: the map object, 1: its bucket array, 2: the first bucket's storage
        int hookCalls;
        int buckets;
        std::size_t recorded;
    };
    const Case cases[] = {
        {"map object", 0, 1, -1, 0},
        {"bucket array", 1, 2, 0, 0}, // lent with no buckets: the module records nothing
        {"one bucket's storage", 2, 2, 41, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe::Get().hookCalls.clear();
        Recorder::Reset();
        const std::size_t madeBefore = Probe::Get().texturesMade.size();
        // Set only after the warm-up and right before the translation, so request 0 is the map
        // object itself.
        allocator.FailAt(c.failAt);

        EXPECT_NE(translator.TranslateMaterial(material), nullptr);
        const auto& hooks = Probe::Get().hookCalls;
        ASSERT_EQ(hooks.size(), std::size_t(c.hookCalls));
        EXPECT_EQ(hooks[0].buckets, c.buckets);
        const Recorder::Record toolkit = Recorder::Recorded();
        EXPECT_EQ(toolkit.material.textures, hooks[0].map);
        EXPECT_EQ(toolkit.material.textureBuckets, c.buckets);
        // Only an upper limit: with one bucket lacking storage, the row does not fix how many of
        // the two textures find a place. The exact check below uses the count the toolkit saw.
        EXPECT_LE(std::size_t(toolkit.material.textureCount), c.recorded);
        std::size_t detached = 0;
        for (std::size_t i = madeBefore; i < Probe::Get().texturesMade.size(); ++i)
            detached += !HasProceduralData(Probe::Get().texturesMade[i]);
        EXPECT_EQ(detached, std::size_t(toolkit.material.textureCount)) << "only what the map held is detached";
        EXPECT_EQ(allocator.Live(), before);
        // Ends the failure before the next row starts, so that each row meets only the one it sets
        // itself.
        allocator.FailNothing();
    }
}

// Translators on several threads share only the interned name of the stock basic material.
TEST(MaterialTranslationThreadsTest, TranslatorsOnSeveralThreads)
{
    // The module, the library root and the effect name are shared by the process, so all of them
    // are set before the first thread starts.
    SornTest::UseModule("complete");
    SornTest::TempFolder folder;
    norvane::platform::assets::Library::SetRoot(folder.Path());
    folder.Write("basic.xml", R"(<m><bindings><desc val="" tag="Basic"/></bindings></m>)");
    Probe::Get().effectName = "Stock_BasicMaterial";

    constexpr int kThreads = 4;
    constexpr int kTranslations = 25;
    // Each thread writes only its own element, so no lock is needed. Whole integers matter here,
    // because a vector of bool packs neighbouring elements into shared memory.
    std::vector<int> lit(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop variable moves on while the thread runs.
        // The results may be captured by reference because they outlive the joins.
        threads.emplace_back([t, &lit] {
            // Device, assets and translator all belong to the one thread, which keeps the test to
            // what translators share behind the scenes.
            VirtualDevice device;
            Asset material, texture;
            material.SetImplementations({{"ImplementationKel", "basic.xml"}});
            SornAssetTranslator translator(device);
            for (int i = 0; i < kTranslations; ++i) {
                auto* effect = dynamic_cast<BasicMaterialEffectInstance*>(translator.TranslateMaterial(material));
                // Adds 1 only for a stock basic material that is lit, so a null answer or a wrong
                // handle in any round leaves the total below 25.
                lit[t] += effect && effect->UseIBLFlag();
                // The result is not looked at. The call mixes light translations in with the
                // material ones while other threads are running.
                translator.TranslateLight(material);
            }
        });
    }
    // All threads must be finished before their counts are read, and a thread object destroyed
    // without a join would end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(lit[t], kTranslations) << t;
    // Each translator initializes the module once and not once per translation: 4 calls in all,
    // although 100 materials are translated.
    EXPECT_EQ(Probe::Get().initializeCalls, kThreads);
}

} // namespace

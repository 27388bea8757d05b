// Modules that throw from one entry point or translation function each: the
// throw stays inside the library, the translation answers null and takes back
// and frees what it lent, and the translator and other modules go on working.
// And, where glibc ends threads by unwinding them, threads that end inside a
// translation: the unwinding passes through the library, which takes back and
// frees what it lent on the way out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KelSorn/platform/devices/Device.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/tarvo/Recorder.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EndedThread.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/TempFolder.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

using Kel::Devices::ProceduralTextureData;
using Kel::Devices::TextureInstance;
using Kel::Devices::VirtualDevice;
using Kel::Sorn::SornAssetTranslator;
using norvane::platform::assets::Asset;
using SornTest::CountingAllocator;
using Kel::Sorn::Kind;
using SornTest::Probe;
namespace Recorder = Kel::Tarvo::Recorder;

class ThrowingModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        norvane::platform::assets::Library::SetRoot(folder.Path());
        folder.Write("steel.xml", R"(<material><bindings><desc val="" tag="Steel"/></bindings></material>)");
        material.SetImplementations({{"ImplementationKel", "steel.xml"}});
        environment.SetTypeInfo("Sky", "Dawn");
        scene.SetKeywords({{"Fog", ""}});
    }

    /// One translation of kind, with the map lent and the toolkit called.
    const void* Translate(SornAssetTranslator& translator, Kind kind)
    {
        translator.Options().UseTarvo(true);
        switch (kind) {
        case Kind::Material:
            return translator.TranslateMaterial(material);
        case Kind::EnvironmentScene:
            return translator.TranslateEnvironmentScene(environment, true);
        case Kind::EnvironmentReflection:
            return translator.TranslateEnvironmentReflection(environment);
        case Kind::Light:
            return translator.TranslateLight(material);
        default:
            return translator.TranslateSceneEffect(scene);
        }
    }

    /// A module that fails at one place, and what two translations that reach it leave.
    struct Failure {
        const char* variant;
        Kind kind;          // the translation that reaches the failing place
        int initializes;    // KelInitialize calls over two translations: a failed one records nothing
        int getterCalls;    // calls of the kind's getter over two: a failed one caches nothing
        int hooksEach;      // SetProceduralTextureMap calls per translation
        bool detaches;      // textures were recorded in the map before the failure
        int toolkitCalls;   // over two translations: none once the module has failed
    };

    /// Runs failTwice (two translations of the failure's kind, each failing) on
    /// a translator of the variant's module, and checks what they left: the
    /// counts, every lent map taken back, no texture keeping its procedural
    /// data, the translator still answering another kind, every block given
    /// back, and a good module answering afterwards.
    void ExpectNothingLeftBehind(const Failure& c, const std::function<void(SornAssetTranslator&)>& failTwice);

    SornTest::TempFolder folder;
    VirtualDevice device;
    Asset material, environment, scene, textures[2];
};

void ThrowingModuleTest::ExpectNothingLeftBehind(const Failure& c,
                                                 const std::function<void(SornAssetTranslator&)>& failTwice)
{
    SornTest::UseModule(c.variant);
    Recorder::Reset();
    Probe& probe = Probe::Get();
    probe.textureAssets = {&textures[0], &textures[1]};
    CountingAllocator allocator;
    {
        SornAssetTranslator translator(device);
        failTwice(translator);
        EXPECT_EQ(probe.initializeCalls, c.initializes);
        EXPECT_EQ(probe.GetterCalls(c.kind), c.getterCalls);

        const auto& hooks = probe.hookCalls;
        ASSERT_EQ(hooks.size(), std::size_t(2 * c.hooksEach));
        for (std::size_t i = 0; i < hooks.size(); ++i)
            EXPECT_EQ(hooks[i].map == nullptr, i % 2 == 1) << "lent, then taken back: " << i;
        EXPECT_EQ(probe.texturesMade.size(), c.detaches ? 4u : 0u);
        for (const void* texture : probe.texturesMade)
            EXPECT_EQ(static_cast<const TextureInstance*>(texture)->GetAttachment(ProceduralTextureData::InterfaceID()),
                      nullptr);
        const Recorder::Record toolkit = Recorder::Recorded();
        EXPECT_EQ(toolkit.materialCalls + toolkit.lightCalls, c.toolkitCalls);

        // The translator goes on: another kind still answers.
        if (c.initializes == 1) {
            const Kind other = c.kind == Kind::Light ? Kind::SceneEffect : Kind::Light;
            EXPECT_NE(Translate(translator, other), nullptr);
        }
    }
    EXPECT_EQ(allocator.Live(), 0) << "the map and every record are given back";

    SornTest::UseModule("complete");
    SornAssetTranslator good(device);
    EXPECT_NE(Translate(good, c.kind), nullptr) << "a good module afterwards";
}

TEST_F(ThrowingModuleTest, ThrowAnswersNullAndLeavesNothingBehind)
{
    const Failure cases[] = {
        {"throwsInitialize", Kind::Light, 2, 0, 0, false, 0},
        {"throwsMaterialGetter", Kind::Material, 1, 2, 0, false, 0},
        {"throwsEnvironmentSceneGetter", Kind::EnvironmentScene, 1, 2, 0, false, 0},
        {"throwsEnvironmentReflectionGetter", Kind::EnvironmentReflection, 1, 2, 0, false, 0},
        {"throwsLightGetter", Kind::Light, 1, 2, 0, false, 0},
        {"throwsSceneEffectGetter", Kind::SceneEffect, 1, 2, 0, false, 0},
        {"throwsLend", Kind::Material, 1, 1, 2, false, 0}, // the module took the map, then threw
        {"throwsTakeBack", Kind::Material, 1, 1, 2, true, 2},
        {"throwsMaterial", Kind::Material, 1, 1, 2, true, 0},
        {"throwsEnvironmentScene", Kind::EnvironmentScene, 1, 1, 0, false, 0},
        {"throwsEnvironmentReflection", Kind::EnvironmentReflection, 1, 1, 0, false, 0},
        {"throwsLight", Kind::Light, 1, 1, 0, false, 0},
        {"throwsSceneEffect", Kind::SceneEffect, 1, 1, 0, false, 0},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.variant);
        ExpectNothingLeftBehind(c, [&](SornAssetTranslator& translator) {
            EXPECT_EQ(Translate(translator, c.kind), nullptr);
            EXPECT_EQ(Translate(translator, c.kind), nullptr);
        });
    }
}

#if defined(SORN_TEST_FORCED_UNWIND)
// A module that ends its thread, and a host that cancels a thread while the
// module waits: the thread ends there, on a thread of the test's own, and the
// translator goes on on another.
TEST_F(ThrowingModuleTest, ThreadEndedInsideATranslationLeavesNothingBehind)
{
    struct Case {
        Failure failure;
        bool cancelled; // the host cancels the thread while the module waits there, rather than the module ending it
    };
    const Case cases[] = {
        {{"exitsInitialize", Kind::Light, 2, 0, 0, false, 0}, false},
        {{"exitsMaterialGetter", Kind::Material, 1, 2, 0, false, 0}, false},
        {{"exitsLend", Kind::Material, 1, 1, 2, false, 0}, false}, // the module took the map, then ended
        {{"exitsTakeBack", Kind::Material, 1, 1, 2, true, 2}, false},
        {{"exitsMaterial", Kind::Material, 1, 1, 2, true, 0}, false},
        {{"exitsLight", Kind::Light, 1, 1, 0, false, 0}, false},
        {{"complete", Kind::Material, 1, 1, 2, false, 0}, true}, // the module waits before making textures
        {{"complete", Kind::Light, 1, 1, 0, false, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failure.variant) + (c.cancelled ? ", cancelled" : ""));
        const SornTest::EndlessWait waiting;
        ASSERT_TRUE(waiting.Made());
        ExpectNothingLeftBehind(c.failure, [&](SornAssetTranslator& translator) {
            Probe& probe = Probe::Get();
            if (c.cancelled)
                (c.failure.kind == Kind::Light ? probe.onLightCall : probe.onMaterialCall) = [&] { waiting.Wait(); };
            for (int i = 0; i < 2; ++i) {
                SornTest::CallThread thread([&] { Translate(translator, c.failure.kind); });
                if (c.cancelled) {
                    EXPECT_TRUE(waiting.Waiting());
                    thread.Cancel();
                }
                EXPECT_EQ(thread.Join(), c.cancelled ? PTHREAD_CANCELED : nullptr) << "ended inside the translation";
            }
            probe.onLightCall = nullptr;
            probe.onMaterialCall = nullptr;
        });
    }
}
#endif

} // namespace

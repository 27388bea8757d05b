// Modules that throw from one entry point or translation function each: the
// throw stays inside the library, the translation answers null and takes back
// and frees what it lent, and the translator and other modules go on working.
#include <gtest/gtest.h>

#include "KelSorn/platform/devices/Device.h"
#include "KelSorn/standins/assets/Asset.h"
#include "KelSorn/standins/devices/VirtualDevice.h"
#include "KelSorn/standins/tarvo/Recorder.h"
#include "KelSorn/tests/support/CountingAllocator.h"
#include "KelSorn/tests/support/PluginEnvironment.h"
#include "KelSorn/tests/support/TempFolder.h"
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

    SornTest::TempFolder folder;
    VirtualDevice device;
    Asset material, environment, scene, textures[2];
};

TEST_F(ThrowingModuleTest, ThrowAnswersNullAndLeavesNothingBehind)
{
    struct Case {
        const char* variant;
        Kind kind;          // the translation that reaches the throwing place
        int initializes;    // KelInitialize calls over two translations: a throwing one records nothing
        int getterCalls;    // calls of the kind's getter over two: a throwing one caches nothing
        int hooksEach;      // SetProceduralTextureMap calls per translation
        bool detaches;      // textures were recorded in the map before the throw
        int toolkitCalls;   // over two translations: none once the module has thrown
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        SornTest::UseModule(c.variant);
        Recorder::Reset();
        Probe& probe = Probe::Get();
        probe.textureAssets = {&textures[0], &textures[1]};
        CountingAllocator allocator;
        {
            SornAssetTranslator translator(device);
            EXPECT_EQ(Translate(translator, c.kind), nullptr);
            EXPECT_EQ(Translate(translator, c.kind), nullptr);
            EXPECT_EQ(probe.initializeCalls, c.initializes);
            EXPECT_EQ(probe.GetterCalls(c.kind), c.getterCalls);

            const auto& hooks = probe.hookCalls;
            ASSERT_EQ(hooks.size(), std::size_t(2 * c.hooksEach));
            for (std::size_t i = 0; i < hooks.size(); ++i)
                EXPECT_EQ(hooks[i].map == nullptr, i % 2 == 1) << "lent, then taken back: " << i;
            EXPECT_EQ(probe.texturesMade.size(), c.detaches ? 4u : 0u);
            for (const void* texture : probe.texturesMade)
                EXPECT_EQ(static_cast<const TextureInstance*>(texture)->GetAttachment(
                              ProceduralTextureData::InterfaceID()),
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
}

} // namespace

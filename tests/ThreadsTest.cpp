// Translators on separate threads share nothing but the interned name of the
// stock basic material. The threads start together, in a process of their own,
// so that the first material translation of the process, the toolkit's lazy
// binding and each translator's module load overlap.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "KelSorn/platform/devices/Device.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/TempFolder.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

using Kel::Devices::BasicMaterialEffectInstance;
using Kel::Devices::ProceduralTextureData;
using Kel::Devices::VirtualDevice;
using Kel::Sorn::SornAssetTranslator;
using norvane::platform::assets::Asset;
using SornTest::Probe;

TEST(TranslatorThreadsTest, EveryKindOnSeveralThreadsAtOnce)
{
    SornTest::UseModule("complete");
    SornTest::TempFolder folder;
    norvane::platform::assets::Library::SetRoot(folder.Path());
    folder.Write("basic.xml", R"(<m><bindings><desc val="" tag="Basic"/></bindings></m>)");
    const Asset textureAssets[2];
    Probe::Get().effectName = "Stock_BasicMaterial";
    Probe::Get().textureAssets = {&textureAssets[0], &textureAssets[1]};

    constexpr int kThreads = 6;
    constexpr int kRounds = 20;
    struct Tally {
        int objects = 0;        // non-null results of every kind
        int lit = 0;            // stock basic material instances with image-based lighting
        int textures = 0;       // textures the module made on this thread's device
        int withData = 0;       // of those, the ones that kept their procedural data
    };
    std::vector<Tally> tallies(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            VirtualDevice device;
            Asset material, environment, scene;
            material.SetImplementations({{"ImplementationKel", "basic.xml"}});
            environment.SetTypeInfo("Sky", "Dawn");
            scene.SetKeywords({{"Fog", ""}});
            SornAssetTranslator translator(device);
            // Half the translators lend a map and hand over to the toolkit.
            translator.Options().UseTarvo(t % 2 == 0);
            Tally& tally = tallies[t];
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                auto* effect = dynamic_cast<BasicMaterialEffectInstance*>(translator.TranslateMaterial(material));
                tally.objects += effect != nullptr;
                tally.lit += effect && effect->UseIBLFlag();
                tally.objects += translator.TranslateEnvironmentScene(environment, i % 2 == 0) != nullptr;
                tally.objects += translator.TranslateEnvironmentReflection(environment) != nullptr;
                tally.objects += translator.TranslateLight(material) != nullptr;
                tally.objects += translator.TranslateSceneEffect(scene) != nullptr;
            }
            for (const auto& texture : device.TextureInstances()) {
                ++tally.textures;
                tally.withData += texture->GetAttachment(ProceduralTextureData::InterfaceID()) != nullptr;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(tallies[t].objects, 5 * kRounds);
        EXPECT_EQ(tallies[t].lit, kRounds) << "every thread compares with the one interned name";
        EXPECT_EQ(tallies[t].textures, 2 * kRounds);
        EXPECT_EQ(tallies[t].withData, t % 2 == 0 ? 0 : 2 * kRounds)
            << "textures recorded in a lent map lose their data; without a map they keep it";
    }
    EXPECT_EQ(Probe::Get().initializeCalls, kThreads) << "each translator loads the module for itself";
}

} // namespace

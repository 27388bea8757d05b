// Every heap block the library's own code takes comes from the object model's
// allocator: through every public call, the global heap sees no block asked
// for by the library's code, while the object model sees the library's own.
#include <gtest/gtest.h>

#include <string>

#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "standins/tarvo/Recorder.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LibraryHeap.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/TempFolder.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

using Kel::Sorn::SornAssetTranslator;
using Kel::Sorn::TranslationOptions;
using norvane::platform::assets::Asset;
using norvane::platform::core::string::UTF8String;
namespace LibraryHeap = SornTest::LibraryHeap;

// Longer than any inline string, so that every text built of it takes a block.
const std::string kLongKey(64, 'k');

TEST(LibraryHeapTest, EveryPublicCallTakesItsBlocksFromTheObjectModel)
{
    if (!LibraryHeap::InUse())
        GTEST_SKIP() << "this program's operator new is not in use (a memory checker replaced it)";
    // The count holds what it claims: the asset library's copy of a long root is seen.
    LibraryHeap::Count(reinterpret_cast<const void*>(&norvane::platform::assets::Library::SetRoot));
    norvane::platform::assets::Library::SetRoot("/" + kLongKey);
    ASSERT_GT(LibraryHeap::Stop().blocks, 0) << "the asset library's own block";

    SornTest::UseModule("complete");
    SornTest::TempFolder folder;
    norvane::platform::assets::Library::SetRoot(folder.Path());
    // Several MiB: a whole-file buffer of the library's would show at once.
    const std::string padding((3u << 20), ' ');
    folder.Write("large.xml", "<m><bindings><desc val=\"" + kLongKey + "\" tag=\"" + kLongKey + "\"/></bindings>" +
                                  padding + "</m>");
    Asset material, environment, light, scene, texture;
    material.SetImplementations({{"ImplementationKel", "large.xml"}});
    environment.SetTypeInfo(kLongKey, kLongKey);
    scene.SetKeywords({{kLongKey, ""}});
    texture.SetTypeInfo("Texture", "Noise");
    SornTest::Probe::Get().textureAssets = {&texture};
    Kel::Tarvo::Recorder::Reset();
    Kel::Tarvo::Recorder::AnswerDevice(true);

    Kel::Devices::VirtualDevice device;
    SornTest::CountingAllocator objectModel;
    const UTF8String name("ImplementationKel");
    UTF8String description, tag;

    LibraryHeap::Count(reinterpret_cast<const void*>(&Kel::Sorn::GetImplementation));
    bool found = false;
    bool translated = true;
    {
        TranslationOptions options;
        options.UseFallback(true);
        SornAssetTranslator translator(device);
        for (const bool tarvo : {false, true}) {
            translator.Options().UseTarvo(tarvo);
            translated = translator.TranslateMaterial(material) && translated;
            translated = translator.TranslateEnvironmentScene(environment, true) && translated;
            translated = translator.TranslateEnvironmentReflection(environment) && translated;
            translated = translator.TranslateLight(light) && translated;
            translated = translator.TranslateSceneEffect(scene) && translated;
        }
        found = Kel::Sorn::GetImplementation(material, name, description, tag);
    }
    const LibraryHeap::Counted counted = LibraryHeap::Stop();

    EXPECT_TRUE(found);
    EXPECT_EQ(tag.string(), kLongKey);
    EXPECT_TRUE(translated) << "every kind translated, with and without the toolkit";
    EXPECT_EQ(Kel::Tarvo::Recorder::Recorded().materialCalls, 1) << "the toolkit was bound and used";
    EXPECT_EQ(counted.blocks, 0) << counted.bytes << " bytes of global heap asked for by the library's code";
    EXPECT_GT(objectModel.Allocations(), 0) << "the library's own blocks: registry, module record, caches, map";
    EXPECT_EQ(objectModel.Live(), 0);
}

} // namespace

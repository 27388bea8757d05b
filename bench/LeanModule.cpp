// A translation module whose functions do next to nothing, so that benchmarks
// and the allocation test see the translator's own cost. Every getter answers
// every key; every function answers an object made once per thread.
#include <memory>
#include <vector>

#include "KelSorn/containers/TextureMapRecording.h"
#include "KelSorn/modules/ModuleEntryPoints.h"
#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/devices/Device.h"
#include "KelSorn/platform/objects/UString.h"

namespace {

using namespace Kel;
using namespace Kel::Sorn;
using norvane::platform::assets::IAssetInstance;
using Kel::Tarvo::ProceduralTextureMap;

struct Made {
    Devices::Effect effect{Kel::Objects::Intern(L"Stock_BasicMaterial")};
    Devices::BasicMaterialEffectInstance effectInstance{effect};
    Devices::AFragment fragment{Kel::Objects::Intern(L"Lean_Fragment")};
    Devices::AFragmentInstance fragmentInstance{fragment};
    Devices::LightInstance light{Kel::Objects::Intern(L"Point")};
    std::vector<std::unique_ptr<Devices::TextureInstance>> textures; // one per texture index, grown as needed
};

// One set per thread, so that translators on separate threads share nothing
// here either (image-based lighting is switched on in the effect instance).
Made& Objects()
{
    thread_local Made made;
    return made;
}

thread_local ProceduralTextureMap* tLentMap = nullptr;

// One texture per texture asset, with fresh procedural data, recorded in the lent map.
Devices::EffectInstance* TranslateMaterial(Devices::AVirtualDevice&, IAssetInstance& asset, TranslationOptions&)
{
    Made& made = Objects();
    const std::int32_t count = asset.GetTextureCount();
    while (made.textures.size() < static_cast<std::size_t>(count))
        made.textures.push_back(std::make_unique<Devices::TextureInstance>(16, 16));
    for (std::int32_t index = 0; index < count; ++index) {
        Devices::TextureInstance* const texture = made.textures[static_cast<std::size_t>(index)].get();
        texture->AddAttachment(Devices::ProceduralTextureData::InterfaceID(), new Devices::ProceduralTextureData);
        if (tLentMap)
            Kel::Objects::RecordTexture(*tLentMap, asset.GetTexture(index), texture);
    }
    return &made.effectInstance;
}

Devices::AFragment* TranslateEnvironmentScene(Devices::AVirtualDevice&, IAssetInstance&, bool, TranslationOptions&)
{
    return &Objects().fragment;
}

Devices::AFragmentInstance* TranslateEnvironmentReflection(Devices::AVirtualDevice&, IAssetInstance&, Unit)
{
    return &Objects().fragmentInstance;
}

Devices::LightInstance* TranslateLight(Devices::AVirtualDevice&, IAssetInstance&, Unit, bool)
{
    return &Objects().light;
}

Devices::AFragment* TranslateSceneEffect(Devices::AVirtualDevice&, IAssetInstance&, TranslationOptions&)
{
    return &Objects().fragment;
}

} // namespace

KELMIREL_ENTRY bool KelInitialize() { return true; }

KELMIREL_ENTRY MaterialTranslationFunction GetMaterialTranslationFunction(const char*) { return &TranslateMaterial; }

KELMIREL_ENTRY EnvironmentSceneTranslationFunction GetEnvironmentSceneTranslationFunction(const char*)
{
    return &TranslateEnvironmentScene;
}

KELMIREL_ENTRY EnvironmentReflectionTranslationFunction GetEnvironmentReflectionTranslationFunction(const char*)
{
    return &TranslateEnvironmentReflection;
}

KELMIREL_ENTRY LightTranslationFunction GetLightTranslationFunction(const char*) { return &TranslateLight; }

KELMIREL_ENTRY SceneEffectTranslationFunction GetSceneEffectTranslationFunction(const char*)
{
    return &TranslateSceneEffect;
}

KELMIREL_ENTRY void SetProceduralTextureMap(ProceduralTextureMap* map) { tLentMap = map; }

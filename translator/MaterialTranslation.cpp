// The material translation: the module's material function for the asset's
// implementation tag, with the procedural texture map lent around the call,
// image-based lighting for the stock basic material and the ray-tracer hand-over.
#include <new>

#include "containers/ProceduralTextureMap.h"
#include "modules/Module.h"
#include "platform/assets/AssetInstance.h"
#include "platform/core/UTF8String.h"
#include "platform/devices/Device.h"
#include "platform/objects/UString.h"
#include "translator/Implementation.h"
#include "translator/SornAssetTranslator.h"
#include "translator/TarvoBinding.h"

namespace Kel {
namespace Sorn {

namespace {

using norvane::platform::core::string::UTF8String;

/// Buckets of the map lent to the module for one material.
constexpr int kProceduralTextureBuckets = 41;

/// The one handle of "Stock_BasicMaterial" in the process, interned on first
/// need; the function-local static makes its first setting free of races.
Objects::UString* StockBasicMaterialName()
{
    static Objects::UString* const name = Objects::Intern(L"Stock_BasicMaterial");
    return name;
}

void EnableImageBasedLighting(Devices::EffectInstance& effect, const TranslationOptions& options)
{
    Objects::UString* const stock = StockBasicMaterialName();
    const Devices::Effect* const made = effect.GetEffect();
    if (!made || made->Name() != stock)
        return;
    if (options.ReflectionEnabled())
        static_cast<Devices::BasicMaterialEffectInstance&>(effect).UseIBLFlag(true);
}

/// Takes the procedural data off every recorded texture, in the map's index order.
void DetachProceduralData(const ProceduralTextureMap& map)
{
    map.VisitInIndexOrder([](const auto& entry) {
        if (entry.mValue)
            entry.mValue->RemoveAttachment(Devices::ProceduralTextureData::InterfaceID());
    });
}

} // namespace

Devices::EffectInstance* SornAssetTranslator::TranslateMaterial(IAssetInstance& asset)
{
    UTF8String description;
    UTF8String tag;

    // The list only proves the asset has implementations; the lookup asks for its own.
    const auto* const list = asset.GetImplementationList();
    if (!list)
        return nullptr;
    bool found = false;
    try {
        found = GetImplementation(asset, UTF8String("ImplementationKel"), description, tag);
    } catch (const std::bad_alloc&) {
        // The name's text takes a heap block; without one there is no implementation.
    }
    list->Release();
    if (!found)
        return nullptr;

    Module* const module = GetMirelModule();
    if (!module)
        return nullptr;
    const MaterialTranslationFunction function = module->LookupMaterialFunction(tag.value());
    if (!function)
        return nullptr;

    const SetProceduralTextureMapEntry lend = module->SetProceduralTextureMapHook();
    ProceduralTextureMap* map = nullptr; // exists only while lent
    if (mOptions.UseTarvo() && !mOptions.OnDemandTextures() && lend) {
        map = new (Objects::ObjModel::mDefaultAllocator) ProceduralTextureMap(kProceduralTextureBuckets);
        lend(map);
    }

    Devices::EffectInstance* const effect = function(mDevice, asset, mOptions);
    if (effect)
        EnableImageBasedLighting(*effect, mOptions);

    if (mOptions.UseTarvo()) {
        TarvoBinding& tarvo = LibraryTarvoBinding();
        if (tarvo.Device()) {
            Tarvo::TarvoShaderInterface::AMaterial* const material = tarvo.TranslateMirelMaterial(
                asset, tag, mOptions.SceneUnit(), mOptions.PhotometricScale(), map);
            if (material)
                tarvo.RegisterMirelEffect(effect, material);
        }
    }

    if (map) {
        lend(nullptr);
        if (!mOptions.OnDemandTextures())
            DetachProceduralData(*map);
        Objects::KelDelete(map);
    }
    return effect;
}

} // namespace Sorn
} // namespace Kel

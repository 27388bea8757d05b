// The translations that follow the shared frame with no work of their own
// beyond choosing the key and the arguments: environment scene and reflection,
// light (which also hands its result to the ray-tracing toolkit), scene effect.
// A translation function that throws answers null.
#include "KelSorn/modules/Module.h"
#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/core/UTF8String.h"
#include "KelSorn/translator/SornAssetTranslator.h"
#include "KelSorn/translator/TarvoBinding.h"

namespace Kel {
namespace Sorn {

using norvane::platform::assets::IAssetInstance;
using norvane::platform::core::string::UTF8String;

Devices::AFragment* SornAssetTranslator::TranslateEnvironmentScene(IAssetInstance& asset, bool flag)
{
    Module* const module = GetMirelModule();
    if (!module)
        return nullptr;
    const EnvironmentSceneTranslationFunction function = module->LookupEnvironmentSceneFunction(asset);
    if (!function)
        return nullptr;
    PeerCalls peer;
    return peer(function, mDevice, asset, flag, mOptions);
}

Devices::AFragmentInstance* SornAssetTranslator::TranslateEnvironmentReflection(IAssetInstance& asset)
{
    Module* const module = GetMirelModule();
    if (!module)
        return nullptr;
    const EnvironmentReflectionTranslationFunction function = module->LookupEnvironmentReflectionFunction(asset);
    if (!function)
        return nullptr;
    PeerCalls peer;
    return peer(function, mDevice, asset, mOptions.SceneUnit());
}

Devices::LightInstance* SornAssetTranslator::TranslateLight(IAssetInstance& asset)
{
    constexpr std::string_view key(kLightKey);
    Module* const module = GetMirelModule();
    if (!module)
        return nullptr;
    const LightTranslationFunction function = module->LookupLightFunction(key);
    if (!function)
        return nullptr;
    PeerCalls peer;
    Devices::LightInstance* const light =
        peer(function, mDevice, asset, mOptions.SceneUnit(), mOptions.UseFallback());
    if (peer.Threw())
        return nullptr;
    // The options are read again now that the module has returned; a null light
    // is mirrored all the same, and the toolkit's Device() is not asked first.
    // The key's string is made only for the toolkit, which takes it by reference.
    if (mOptions.UseTarvo()) {
        UTF8String text(key.data(), key.size());
        LibraryTarvoBinding().TranslateMirelLight(peer, asset, light, text, mOptions.SceneUnit(),
                                                  mOptions.PhotometricScale(), mOptions.UseFallback());
    }
    return peer.Threw() ? nullptr : light; // a throw in the toolkit's step answers null too
}

Devices::AFragment* SornAssetTranslator::TranslateSceneEffect(IAssetInstance& asset)
{
    Module* const module = GetMirelModule();
    if (!module)
        return nullptr;
    UTF8String keyword;
    UTF8String value;
    asset.GetKeyword(0, keyword, value);
    const SceneEffectTranslationFunction function = module->LookupSceneEffectFunction(keyword.value(), keyword.length());
    if (!function)
        return nullptr;
    PeerCalls peer;
    return peer(function, mDevice, asset, mOptions);
}

} // namespace Sorn
} // namespace Kel

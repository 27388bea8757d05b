// The environment translations: an environment asset as a scene fragment or as
// a reflection fragment instance, each through the module's function for the
// asset's own key. A translation function that throws answers null.
#include "KelSorn/modules/Module.h"
#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/translator/SornAssetTranslator.h"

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

} // namespace Sorn
} // namespace Kel

// The scene-effect translation: a scene asset as a fragment, through the
// module's function for the first string of the asset's keyword 0. A
// translation function that throws answers null.
#include "KelSorn/modules/Module.h"
#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/core/UTF8String.h"
#include "KelSorn/translator/SornAssetTranslator.h"

namespace Kel {
namespace Sorn {

using norvane::platform::assets::IAssetInstance;
using norvane::platform::core::string::UTF8String;

Devices::AFragment* SornAssetTranslator::TranslateSceneEffect(IAssetInstance& asset)
{
    Module* const module = GetMirelModule();
    if (!module)
        return nullptr;
    norvane::platform::core::string::UTF8String keyword;
    norvane::platform::core::string::UTF8String value;
    asset.GetKeyword(0, keyword, value);
    const SceneEffectTranslationFunction function = module->LookupSceneEffectFunction(keyword.value(), keyword.length());
    if (!function)
        return nullptr;
    PeerCalls peer;
    return peer(function, mDevice, asset, mOptions);
}

} // namespace Sorn
} // namespace Kel

// Material functions: an effect instance of the tag's effect, with the
// material's generated textures.
#include "KelSorn/options/TranslationOptions.h"
#include "KelSorn/platform/devices/Device.h"
#include "samples/module/AssetReading.h"
#include "samples/module/Names.h"
#include "samples/module/ProceduralTextures.h"
#include "samples/module/Translations.h"

namespace Kel {
namespace Mirel {

namespace {

// An instance of the named effect with the material's textures generated,
// labelled with their count and the tag's detail; null when the device makes none.
Devices::EffectInstance* Build(AVirtualDevice& device, IAssetInstance& asset, const TranslationOptions& options,
                               Objects::UString* effectName, const std::string& detail)
{
    Devices::Effect* const effect = device.GetEffect(effectName);
    Devices::EffectInstance* const instance = effect ? device.CreateEffectInstance(*effect) : nullptr;
    if (!instance)
        return nullptr;
    const int textures = GenerateTextures(device, asset, options);
    device.SetDebugLabel(instance,
                         Format("%d generated texture%s, %s", textures, textures == 1 ? "" : "s", detail.c_str()).c_str());
    return instance;
}

const char* Sides(const TranslationOptions& options)
{
    return options.UseTwoSidedLighting() ? "two-sided" : "one-sided";
}

} // namespace

Devices::EffectInstance* TranslateBasicMaterial(AVirtualDevice& device, IAssetInstance& asset,
                                                TranslationOptions& options)
{
    return Build(device, asset, options, InternedNames().basicMaterial,
                 Format("%s%s%s", Sides(options), options.UseVertexColors() ? ", vertex colours" : "",
                        options.UseAverageDiffuseColor() ? ", average diffuse colour" : ""));
}

Devices::EffectInstance* TranslateMetal(AVirtualDevice& device, IAssetInstance& asset, TranslationOptions& options)
{
    return Build(device, asset, options, InternedNames().metal,
                 Format("highlights %s", options.HighlightEnabled() ? "on" : "off"));
}

Devices::EffectInstance* TranslateGlass(AVirtualDevice& device, IAssetInstance& asset, TranslationOptions& options)
{
    return Build(device, asset, options, InternedNames().glass,
                 Format("cut-outs %s, %s", options.CutoutIsTransparent() ? "transparent" : "opaque", Sides(options)));
}

} // namespace Mirel
} // namespace Kel

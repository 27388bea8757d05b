// Scene-effect functions, keyed by the effect name the scene asset gives.
#include "KelSorn/options/TranslationOptions.h"
#include "KelSorn/platform/devices/Device.h"
#include "samples/module/AssetReading.h"
#include "samples/module/Names.h"
#include "samples/module/Translations.h"

namespace Kel {
namespace Mirel {

Devices::AFragment* TranslateFog(AVirtualDevice& device, IAssetInstance& asset, TranslationOptions& options)
{
    Devices::AFragment* const fragment = device.CreateFragment(InternedNames().fog);
    if (!fragment)
        return nullptr;
    const Unit unit = options.SceneUnit();
    // distance is read in metres, 50 when missing, and shown in the scene's unit: 50 / 0.3048
    // gives "starts at 164.042 ft". It goes into the label only.
    device.SetDebugLabel(fragment, Format("starts at %g %s", InUnit(KeywordNumber(asset, "distance", 50.0), unit),
                                          UnitSymbol(unit))
                                       .c_str());
    return fragment;
}

Devices::AFragment* TranslateBloom(AVirtualDevice& device, IAssetInstance& asset, TranslationOptions& options)
{
    Devices::AFragment* const fragment = device.CreateFragment(InternedNames().bloom);
    if (!fragment)
        return nullptr;
    // Only the low preset reads as half; the high preset and the others read as full.
    const bool low = options.TextureResolution() == Sorn::eTextureResolutionLow;
    // Unlike the fog distance, threshold is shown as read, with no unit conversion; a missing or
    // non-numeric keyword shows as 1.
    device.SetDebugLabel(fragment, Format("threshold %g, blur at %s resolution",
                                          KeywordNumber(asset, "threshold", 1.0), low ? "half" : "full")
                                       .c_str());
    return fragment;
}

} // namespace Mirel
} // namespace Kel

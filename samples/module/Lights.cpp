// The light function: one for every light asset, shaped by the asset's type.
#include "KelSorn/platform/devices/Device.h"
#include "samples/module/AssetReading.h"
#include "samples/module/Names.h"
#include "samples/module/Translations.h"

namespace Kel {
namespace Mirel {

Devices::LightInstance* TranslateLight(AVirtualDevice& device, IAssetInstance& asset, Unit unit, bool fallback)
{
    const Names& names = InternedNames();
    const std::string shape = TypeOf(asset);
    // Point is the default, so an unknown or empty shape still gives a light. Spot ignores
    // fallback; Area becomes a point light when fallback is set.
    Objects::UString* type = names.point;
    if (shape == "Spot")
        type = names.spot;
    else if (shape == "Area" && !fallback)
        type = names.area;
    Devices::LightInstance* const light = device.CreateLightInstance(type);
    if (!light)
        return nullptr;
    // The label records the substitution, since the light's type no longer shows it. Missing
    // keywords read as 100 cd and 5 m; in millimetres that gives "100 cd, range 5000 mm".
    device.SetDebugLabel(light, Format("%g cd, range %g %s%s", KeywordNumber(asset, "intensity", 100.0),
                                       InUnit(KeywordNumber(asset, "range", 5.0), unit), UnitSymbol(unit),
                                       shape == "Area" && fallback ? ", fallback for an area light" : "")
                                    .c_str());
    return light;
}

} // namespace Mirel
} // namespace Kel

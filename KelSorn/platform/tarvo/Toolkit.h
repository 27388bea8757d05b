// The ray-tracing toolkit: it mirrors rasterised materials and lights for the
// ray tracer. Hosts and the translator bind it lazily, on the first call.
#pragma once
#include "KelSorn/platform/Forward.h"
#include "KelSorn/platform/core/Units.h"
#include "KelSorn/platform/tarvo/Export.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Tarvo {

class RenderDevice;

namespace TarvoShaderInterface {
class AMaterial;
}

/// The procedural texture map a material translation hands over.
using ProceduralTextureMap =
    Objects::_HashMap<Devices::TextureInstance*, const norvane::platform::assets::IAssetInstance*,
                      Objects::_Hasher<const norvane::platform::assets::IAssetInstance*>>;

class KELTARVO_API TarvoToolkit {
public:
    /// The ray tracer's device; null while no ray tracer runs.
    static RenderDevice* KEL_CDECL Device();
    /// The ray tracer's material for a material asset, or null.
    static TarvoShaderInterface::AMaterial* KEL_CDECL
    TranslateMirelMaterial(norvane::platform::assets::IAssetInstance& asset,
                           norvane::platform::core::string::UTF8String& tag, qor::IDesignPropertyUnits::teType unit,
                           float photometricScale, ProceduralTextureMap* textures);
    /// Ties the toolkit's material to a rasterised effect instance (which may be null).
    static void KEL_CDECL RegisterMirelEffect(Devices::EffectInstance* effect, TarvoShaderInterface::AMaterial* material);
};

/// Mirrors a light (which may be null) for the ray tracer.
KELTARVO_API void KEL_CDECL TranslateMirelLight(norvane::platform::assets::IAssetInstance& asset,
                                                Devices::LightInstance* light,
                                                norvane::platform::core::string::UTF8String& key,
                                                qor::IDesignPropertyUnits::teType unit, float photometricScale,
                                                bool fallback);

} // namespace Tarvo
} // namespace Kel

KEL_END_PACKING

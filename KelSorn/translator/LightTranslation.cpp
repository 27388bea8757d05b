// The light translation: the module's function for the fixed light key, its
// result mirrored to the ray-tracing toolkit while UseTarvo is on. A throw in
// the module or the toolkit answers null.
#include <string_view>

#include "KelSorn/modules/Module.h"
#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/os/Compiler.h"
#include "KelSorn/platform/core/UTF8String.h"
#include "KelSorn/translator/SornAssetTranslator.h"
#include "KelSorn/translator/TarvoBinding.h"

namespace Kel {
namespace Sorn {

using norvane::platform::assets::IAssetInstance;
using norvane::platform::core::string::UTF8String;

namespace {

// The toolkit's step. The options are read again now that the module has
// returned; a null light is mirrored all the same, and the toolkit's Device()
// is not asked first. The key's string is made only for the toolkit, which
// takes it by reference.
void MirrorToTarvo(PeerCalls& peer, IAssetInstance& asset, Devices::LightInstance* light, std::string_view key,
                   const TranslationOptions& options)
{
    UTF8String text(key.data(), key.size());
    LibraryTarvoBinding().TranslateMirelLight(peer, asset, light, text, options.SceneUnit(), options.PhotometricScale(),
                                              options.UseFallback());
}

} // namespace

// Flattened: the cached light is the cheapest translation, and the calls that
// find the module's record and its function are a good part of its cost.
SORN_FLATTEN Devices::LightInstance* SornAssetTranslator::TranslateLight(IAssetInstance& asset)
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
    if (!mOptions.UseTarvo())
        return light;
    MirrorToTarvo(peer, asset, light, key, mOptions);
    return peer.Threw() ? nullptr : light; // a throw in the toolkit's step answers null too
}

} // namespace Sorn
} // namespace Kel

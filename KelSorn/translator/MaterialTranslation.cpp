// The material translation: the module's material function for the asset's
// implementation tag, with the procedural texture map lent around the call,
// image-based lighting for the stock basic material and the ray-tracer hand-over.
// A call into the module or the toolkit that throws ends the translation: the
// map is taken back and destroyed, and the answer is null.
#include <new>

#include "KelSorn/containers/TextureMapRecording.h"
#include "KelSorn/modules/Module.h"
#include "KelSorn/modules/ObjModelPtr.h"
#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/core/UTF8String.h"
#include "KelSorn/platform/devices/Device.h"
#include "KelSorn/platform/objects/UString.h"
#include "KelSorn/translator/Implementation.h"
#include "KelSorn/translator/SornAssetTranslator.h"
#include "KelSorn/translator/TarvoBinding.h"

namespace Kel {
namespace Sorn {

using norvane::platform::assets::IAssetInstance;
using Tarvo::ProceduralTextureMap;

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
    Objects::VisitInIndexOrder(map, [](Devices::TextureInstance* texture) {
        if (texture)
            texture->RemoveAttachment(Devices::ProceduralTextureData::InterfaceID());
    });
}

/// A map lent to the module for the guard's life. The end takes it back in
/// order: the hook with null, the procedural data detached unless
/// OnDemandTextures is on by then, the map destroyed. So no return path, a
/// peer's throw included, leaves the module holding a map or the map alive.
class LentMap {
public:
    /// Lends a new map through hook (null: lends nothing); the hook receives
    /// null when the map cannot be had, and is then not called again.
    LentMap(SetProceduralTextureMapEntry hook, const TranslationOptions& options, PeerCalls& peer) noexcept
        : mHook(hook), mOptions(options), mPeer(peer)
    {
        if (!mHook)
            return;
        mMap = MakeObjModel<ProceduralTextureMap>(kProceduralTextureBuckets);
        mPeer(mHook, mMap.get());
    }

    ~LentMap()
    {
        if (!mMap)
            return;
        mPeer(mHook, nullptr);
        if (!mOptions.OnDemandTextures())
            DetachProceduralData(*mMap);
    }

    LentMap(const LentMap&) = delete;
    LentMap& operator=(const LentMap&) = delete;

    /// The lent map, or null.
    ProceduralTextureMap* Map() const noexcept { return mMap.get(); }

private:
    SetProceduralTextureMapEntry mHook;
    const TranslationOptions& mOptions;
    PeerCalls& mPeer;
    ObjModelPtr<ProceduralTextureMap> mMap; // destroyed after the detach above
};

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

    PeerCalls peer;
    Devices::EffectInstance* effect = nullptr;
    {
        const bool lends = mOptions.UseTarvo() && !mOptions.OnDemandTextures();
        const LentMap lent(lends ? module->SetProceduralTextureMapHook() : nullptr, mOptions, peer);
        if (peer.Threw())
            return nullptr;

        effect = peer(function, mDevice, asset, mOptions);
        if (peer.Threw())
            return nullptr;
        if (effect)
            EnableImageBasedLighting(*effect, mOptions);

        if (mOptions.UseTarvo()) {
            TarvoBinding& tarvo = LibraryTarvoBinding();
            if (tarvo.Device(peer)) {
                Tarvo::TarvoShaderInterface::AMaterial* const material = tarvo.TranslateMirelMaterial(
                    peer, asset, tag, mOptions.SceneUnit(), mOptions.PhotometricScale(), lent.Map());
                if (material)
                    tarvo.RegisterMirelEffect(peer, effect, material);
            }
        }
    } // the map is taken back here, also on the returns above
    return peer.Threw() ? nullptr : effect;
}

} // namespace Sorn
} // namespace Kel

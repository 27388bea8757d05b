// The material translation: the module's material function for the asset's
// implementation tag, with the procedural texture map lent around the call,
// image-based lighting for the stock basic material and the ray-tracer hand-over.
// A call into the module or the toolkit that throws ends the translation: the
// map is taken back and destroyed, and the answer is null. One that ends the
// thread leaves through the same clean-up as the stack unwinds.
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

/// A map lent to the module. TakeBack ends the loan in order: the hook with
/// null, the procedural data detached unless OnDemandTextures is on by then,
/// the map destroyed. The destructor ends a loan still open, so no way out of
/// the translation, the unwinding of a thread that a peer ends included,
/// leaves the module holding a map or the map alive.
class LentMap {
public:
    /// A new map when hook is given (null: nothing is ever lent); not lent yet.
    LentMap(SetProceduralTextureMapEntry hook, const TranslationOptions& options, PeerCalls& peer) noexcept
        : mHook(hook), mOptions(options), mPeer(peer)
    {
        if (mHook)
            mMap = MakeObjModel<ProceduralTextureMap>(kProceduralTextureBuckets);
    }

    ~LentMap() { TakeBack(); }

    LentMap(const LentMap&) = delete;
    LentMap& operator=(const LentMap&) = delete;

    /// Hands the map to the module; the hook receives null when the map cannot
    /// be had, and is then not called again. Once the hook is called the map
    /// counts as lent, also when the hook does not return.
    void Lend()
    {
        if (!mHook)
            return;
        mLent = mMap != nullptr;
        mPeer(mHook, mMap.get());
    }

    /// Ends the loan, once. Called on the way out of the translation rather
    /// than left to the destructor, so that a hook that ends the thread here
    /// unwinds through a function that may pass it on.
    void TakeBack()
    {
        if (!mMap)
            return;
        if (mLent) {
            mLent = false;
            mPeer(mHook, nullptr);
        }
        if (!mOptions.OnDemandTextures())
            DetachProceduralData(*mMap);
        mMap.reset();
    }

    /// The lent map, or null.
    ProceduralTextureMap* Map() const noexcept { return mMap.get(); }

private:
    SetProceduralTextureMapEntry mHook;
    const TranslationOptions& mOptions;
    PeerCalls& mPeer;
    ObjModelPtr<ProceduralTextureMap> mMap;
    bool mLent = false; // the module may hold mMap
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
    const bool lends = mOptions.UseTarvo() && !mOptions.OnDemandTextures();
    LentMap lent(lends ? module->SetProceduralTextureMapHook() : nullptr, mOptions, peer);
    lent.Lend();
    Devices::EffectInstance* effect = nullptr;
    if (!peer.Threw())
        effect = peer(function, mDevice, asset, mOptions);
    if (!peer.Threw()) {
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
    }
    lent.TakeBack();
    return peer.Threw() ? nullptr : effect;
}

} // namespace Sorn
} // namespace Kel

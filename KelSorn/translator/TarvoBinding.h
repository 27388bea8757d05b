// The ray-tracing toolkit, bound on the first call into it. The translator
// library never links the toolkit, so a host that leaves UseTarvo off runs
// without the toolkit's file being present at all.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/os/ByteSink.h"
#include "KelSorn/platform/tarvo/Toolkit.h"

namespace Kel {
namespace Sorn {

/// The exported names of the toolkit's functions: as Microsoft's compiler
/// decorates them, or in the Itanium C++ ABI (g++ and clang++ on Linux and
/// for mingw-w64).
namespace TarvoSymbol {
#if defined(_MSC_VER)
constexpr const char* kDevice = "?Device@TarvoToolkit@Tarvo@Kel@@SAPEAVRenderDevice@23@XZ";
constexpr const char* kTranslateMirelMaterial =
    "?TranslateMirelMaterial@TarvoToolkit@Tarvo@Kel@@SAPEAVAMaterial@TarvoShaderInterface@23@AEAVIAssetInstance@"
    "assets@platform@norvane@@AEAVUTF8String@string@core@89@W4teType@IDesignPropertyUnits@qor@@MPEAV?$_HashMap@"
    "PEAVTextureInstance@Devices@Kel@@PEBVIAssetInstance@assets@platform@norvane@@U?$_Hasher@PEBVIAssetInstance@"
    "assets@platform@norvane@@@Objects@3@@Objects@3@@Z";
constexpr const char* kRegisterMirelEffect =
    "?RegisterMirelEffect@TarvoToolkit@Tarvo@Kel@@SAXPEAVEffectInstance@Devices@3@PEAVAMaterial@"
    "TarvoShaderInterface@23@@Z";
constexpr const char* kTranslateMirelLight =
    "?TranslateMirelLight@Tarvo@Kel@@YAXAEAVIAssetInstance@assets@platform@norvane@@PEAVLightInstance@Devices@2@"
    "AEAVUTF8String@string@core@56@W4teType@IDesignPropertyUnits@qor@@M_N@Z";
#else
constexpr const char* kDevice = "_ZN3Kel5Tarvo12TarvoToolkit6DeviceEv";
constexpr const char* kTranslateMirelMaterial =
    "_ZN3Kel5Tarvo12TarvoToolkit22TranslateMirelMaterialERN7norvane8platform6assets14IAssetInstanceERNS3_4core6string"
    "10UTF8StringEN3qor20IDesignPropertyUnits6teTypeEfPNS_7Objects8_HashMapIPNS_7Devices15TextureInstanceEPKS5_NSE_"
    "7_HasherISK_EEEE";
constexpr const char* kRegisterMirelEffect =
    "_ZN3Kel5Tarvo12TarvoToolkit19RegisterMirelEffectEPNS_7Devices14EffectInstanceEPNS0_20TarvoShaderInterface"
    "9AMaterialE";
constexpr const char* kTranslateMirelLight =
    "_ZN3Kel5Tarvo19TranslateMirelLightERN7norvane8platform6assets14IAssetInstanceEPNS_7Devices13LightInstanceE"
    "RNS2_4core6string10UTF8StringEN3qor20IDesignPropertyUnits6teTypeEfb";
#endif
} // namespace TarvoSymbol

/// The toolkit's file name: an already-loaded library of that name is bound
/// first, then the file of that name in one absolute folder.
#if defined(_WIN32)
constexpr const char* kTarvoFileName = "KelTarvo-2_7.dll";
#else
constexpr const char* kTarvoFileName = "libKelTarvo-2_7.so";
#endif

/// The toolkit's four functions, bound on first use and then for the life of the
/// process, from the first library that serves materials (all of Device,
/// TranslateMirelMaterial, RegisterMirelEffect) or lights (TranslateMirelLight)
/// or both: the library of the toolkit's file name that the process has already
/// loaded, else the file in the folder. While a kind is not served every call
/// for it acts as if no ray tracer ran: Device and TranslateMirelMaterial
/// answer null, the others do nothing. Each call goes to the toolkit through the caller's PeerCalls, so a
/// toolkit that throws answers the same and marks the caller's step. Usable from
/// any thread; nothing here throws.
class TarvoBinding {
public:
    /// Hands the toolkit's folder to the sink; asked at each attempt to bind.
    /// An empty or relative folder fails the attempt, as does false.
    using FolderSource = bool (*)(Native::ByteSink& folder);

    /// Binds nothing yet. fileName must outlive the binding.
    explicit TarvoBinding(FolderSource folder, const char* fileName = kTarvoFileName) noexcept
        : mFolder(folder), mFileName(fileName)
    {
    }

    TarvoBinding(const TarvoBinding&) = delete;
    TarvoBinding& operator=(const TarvoBinding&) = delete;

    /// The ray tracer's device; null while none runs or the toolkit is not bound.
    Tarvo::RenderDevice* Device(PeerCalls& peer);
    /// The toolkit's material for the asset; null when it has none or is not bound.
    Tarvo::TarvoShaderInterface::AMaterial* TranslateMirelMaterial(PeerCalls& peer,
                                                                    norvane::platform::assets::IAssetInstance& asset,
                                                                    norvane::platform::core::string::UTF8String& tag,
                                                                    qor::IDesignPropertyUnits::teType unit,
                                                                    float photometricScale,
                                                                    Tarvo::ProceduralTextureMap* textures);
    /// Ties material to effect (either may be null); nothing while not bound.
    void RegisterMirelEffect(PeerCalls& peer, Devices::EffectInstance* effect,
                             Tarvo::TarvoShaderInterface::AMaterial* material);
    /// Mirrors the light (which may be null); nothing while not bound.
    void TranslateMirelLight(PeerCalls& peer, norvane::platform::assets::IAssetInstance& asset,
                             Devices::LightInstance* light,
                             norvane::platform::core::string::UTF8String& key, qor::IDesignPropertyUnits::teType unit,
                             float photometricScale, bool fallback);

    /// Whether a toolkit is bound, for either kind or both; attempts nothing.
    bool IsBound() const noexcept { return mBound.load(std::memory_order_acquire) != nullptr; }
    /// The library that serves; null while not bound.
    void* Library() const noexcept { return IsBound() ? mLibrary : nullptr; }
    /// How many times binding has been attempted (loading the file and resolving its functions).
    int Attempts() const noexcept { return mAttempts.load(std::memory_order_relaxed); }

    /// Calls that give up at once after a failed attempt, before the next one:
    /// none after the first failure, then 1, 3, 7, ... up to kMaxSkippedCalls,
    /// so a missing toolkit costs a few attempts rather than one per call.
    static constexpr std::uint32_t kMaxSkippedCalls = 255;

private:
    // The three material functions are all set or all null; the light function is on its own.
    struct Functions {
        decltype(&Tarvo::TarvoToolkit::Device) device = nullptr;
        decltype(&Tarvo::TarvoToolkit::TranslateMirelMaterial) translateMaterial = nullptr;
        decltype(&Tarvo::TarvoToolkit::RegisterMirelEffect) registerEffect = nullptr;
        decltype(&Tarvo::TranslateMirelLight) translateLight = nullptr;
    };

    /// The bound functions, binding first if due; null while not bound.
    const Functions* Bind() noexcept;
    /// One attempt: finds a library that serves a kind and resolves its functions into mFunctions.
    bool Attempt() noexcept;

    FolderSource mFolder;
    const char* mFileName;
    std::atomic<const Functions*> mBound{nullptr}; // &mFunctions once a kind is served; never cleared
    std::atomic<std::uint32_t> mSkip{0};           // calls left that give up without an attempt
    std::atomic<int> mAttempts{0};
    std::mutex mMutex; // serialises attempts; guards mFunctions until published, and mNextSkip
    Functions mFunctions; // written only under mMutex, before mBound publishes it
    void* mLibrary = nullptr; // likewise
    std::uint32_t mNextSkip = 0;
};

/// The translator library's binding: the toolkit in the folder of this library.
TarvoBinding& LibraryTarvoBinding() noexcept;

} // namespace Sorn
} // namespace Kel

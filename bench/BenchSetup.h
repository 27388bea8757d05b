// What the benchmarks translate: in-memory assets keyed by 1 or 10 texts,
// bindings documents in a folder of their own, and translators over the lean
// module whose caches already hold those keys.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KelSorn/modules/ModuleContract.h"
#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/platform/devices/PluginHandler.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "KelSorn/translator/KelSorn.h"

namespace SornBench {

using norvane::platform::assets::Asset;

/// Keys in a full cache; every benchmark looks up key kMeasuredKey.
constexpr int kKeys = 10;
constexpr int kMeasuredKey = 5;

using Kel::Sorn::Kind;

/// The lean module's folder, lib/kelsorn/bench-module of the build tree.
std::string ModuleFolder();

/// Whether the cached translation of kind is measured against its floor: all
/// but the material's, whose cost is its bindings document's (MaterialBench.cpp).
constexpr bool MeasuredCached(Kind kind) { return kind != Kind::Material; }
/// Whether it is measured over many keys as well: the light has the one key.
constexpr bool MeasuredOverKeys(Kind kind) { return MeasuredCached(kind) && kind != Kind::Light; }

class Setup {
public:
    /// The one set-up of the process, made on first use (it loads the lean module).
    static Setup& Get();
    ~Setup();

    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    /// A translator whose caches hold key kMeasuredKey only (keys 1) or all kKeys keys.
    Kel::Sorn::SornAssetTranslator& Translator(int keys);
    /// A new translator on the same device, nothing loaded yet.
    std::unique_ptr<Kel::Sorn::SornAssetTranslator> NewTranslator();

    /// The asset of key index for kind (the light has one asset only; a
    /// material is bound to the bindings document of key index).
    Asset& AssetOf(Kind kind, int index);
    /// The key text of index for kind, as the asset answers it ("Light" for
    /// lights; for materials, the tag of their bindings document).
    std::string KeyOf(Kind kind, int index) const;
    /// A material bound to the bindings document of key index, with textures texture assets.
    Asset& Material(int index, int textures = 0);
    /// The file name of the bindings document of key index.
    std::string BindingsFile(int index) const;
    /// Writes bindings/<name>, a bindings document of key index padded with
    /// parameter elements after its desc to about bytes bytes, and answers its
    /// implementation value. Safe on any thread.
    std::string WriteBindings(const std::string& name, int index, std::size_t bytes = 0);
    /// A material bound to bindings/<name> (see WriteBindings); the caller owns it.
    std::unique_ptr<Asset> MaterialBoundTo(const std::string& implementation) const;

    /// The lean module's entry point of that name.
    void* EntryPoint(const char* name) const;
    /// The lean module's getter of kind; null when it has none.
    template <Kind kind>
    Kel::Sorn::GetterOf<kind> Getter() const
    {
        return Kel::Native::FunctionAt<Kel::Sorn::GetterOf<kind>>(EntryPoint(Kel::Sorn::KindContract<kind>::kGetter));
    }
    /// The lean module's material function.
    Kel::Sorn::MaterialTranslationFunction MaterialFunction() const;

    Kel::Devices::VirtualDevice& Device() { return mDevice; }

private:
    Setup();
    void Warm(Kel::Sorn::SornAssetTranslator& translator, int first, int last);

    std::string mFolder; // holds bindings/, removed at exit
    std::mutex mWriting; // one document written at a time
    Kel::Devices::VirtualDevice mDevice;
    std::vector<std::unique_ptr<Asset>> mEnvironments;
    std::vector<std::unique_ptr<Asset>> mScenes;
    std::unique_ptr<Asset> mLight;
    std::vector<std::unique_ptr<Asset>> mMaterials;                // by key index, no textures
    std::vector<std::unique_ptr<Asset>> mTexturedMaterials;        // made on request
    std::vector<std::shared_ptr<const Asset>> mTextureAssets;      // shared by the textured materials
    std::unique_ptr<Kel::Sorn::SornAssetTranslator> mOneKey;
    std::unique_ptr<Kel::Sorn::SornAssetTranslator> mTenKeys;
    Kel::Devices::PluginHandle mModule = nullptr;
};

} // namespace SornBench

// Translating one asset and recording, as data, what the device now holds or
// why nothing came back; the printers in Output.h turn records into text.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "samples/host/ModuleCheck.h"

namespace Kel {
namespace Devices {
class EffectInstance;
class VirtualDevice;
} // namespace Devices
namespace Sorn {
class SornAssetTranslator;
}
} // namespace Kel

namespace norvane {
namespace platform {
namespace assets {
class Asset;
}
} // namespace platform
} // namespace norvane

namespace SornHost {

/// What came of one asset.
enum class Outcome { Translated, Failed, Skipped };

/// "translated", "failed", "skipped".
const char* OutcomeName(Outcome outcome);

/// One texture the device generated during a translation.
struct Texture {
    int width = 0;
    int height = 0;
    std::string label;
    bool proceduralKept = false;
};

/// Everything the report says of one asset.
struct AssetRecord {
    std::string file; // the description's path, relative to the library
    std::string kind;
    std::string name;
    std::string key;         // the lookup key as the module sees it; empty when there is none
    std::string keyText;     // the key as the human report shows it
    Outcome outcome = Outcome::Skipped;
    std::string reason;      // a stable code (see --help), empty when translated
    std::string reasonText;  // the same, said in words with the names involved
    std::vector<std::pair<std::string, std::string>> holds; // what the device holds: label, text
    std::vector<Texture> textures;
    std::vector<std::string> toolkit; // what the ray-tracing toolkit received
    double milliseconds = 0;
};

class Report {
public:
    /// backdrop is the flag every environment-scene translation passes on;
    /// withToolkit says whether the toolkit's process-wide record may be read
    /// (only while one translator runs); files are named relative to root.
    Report(Kel::Devices::VirtualDevice& device, Kel::Sorn::SornAssetTranslator& translator,
           const ModuleCheck& module, bool backdrop, bool withToolkit, std::string root);

    /// Translates asset as its kind says and records what came of it.
    AssetRecord Translate(norvane::platform::assets::Asset& asset);

private:
    struct Marks;
    /// Where the device's textures and the toolkit's record stand now.
    Marks Mark() const;

    void Material(norvane::platform::assets::Asset& asset, AssetRecord& record);
    void Environment(norvane::platform::assets::Asset& asset, AssetRecord& record);
    void Light(norvane::platform::assets::Asset& asset, AssetRecord& record);
    void Scene(norvane::platform::assets::Asset& asset, AssetRecord& record);

    /// Marks record failed with why, from the module's side, a translation of kind with key yielded nothing.
    void ModuleReason(AssetRecord& record, Kind kind, const std::string& key, const char* keyName,
                      const std::string& prefix = std::string());
    /// Marks record failed with why a material yielded nothing, before and after
    /// the module is reached; a translation that the checks do not explain is
    /// made once more.
    void MaterialReason(norvane::platform::assets::Asset& asset, AssetRecord& record);
    /// Marks record failed with why asset's bindings document gives no binding.
    void DocumentReason(const std::string& document, AssetRecord& record);
    /// GetImplementation for the ImplementationKel entry, asked once more when it answers false.
    static bool LookUp(const norvane::platform::assets::Asset& asset, std::string& description, std::string& tag);
    /// The record's key from the binding's tag and description (no tag: none).
    static void SetKey(AssetRecord& record, const std::string& description, const std::string& tag);
    void RecordTextures(const Marks& before, AssetRecord& record);
    /// What the device holds for a material's effect.
    void RecordEffect(const Kel::Devices::EffectInstance& effect, AssetRecord& record);
    /// What the toolkit received since before; "nothing" only said of a translation that yielded something.
    void RecordToolkit(const Marks& before, bool translated, AssetRecord& record);

    Kel::Devices::VirtualDevice& mDevice;
    Kel::Sorn::SornAssetTranslator& mTranslator;
    const ModuleCheck& mModule;
    bool mBackdrop;
    enum class Entry { Found, NoEntry, NoList };
    /// The value of asset's first ImplementationKel entry into document; with
    /// names, also the names of the entries up to it.
    static Entry BindingsDocument(const norvane::platform::assets::Asset& asset, std::string& document,
                                  std::string* names = nullptr);

    bool mWithToolkit;
    std::string mRoot; // with a separator at its end
    // Description and tag by bindings document, as GetImplementation read them;
    // only lookups that answered: a library names few documents many times.
    std::map<std::string, std::pair<std::string, std::string>> mBindings;
};

} // namespace SornHost

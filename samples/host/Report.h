// Translating every asset of a library and reporting, per asset, what the
// device now holds or why nothing came back.
#pragma once
#include <iosfwd>
#include <string>

#include "samples/host/ModuleCheck.h"

namespace Kel {
namespace Devices {
class VirtualDevice;
}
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

/// Counts for the summary line.
struct Totals {
    int assets = 0;
    int translated = 0;
    int failed = 0;
    int textures = 0;
    int detached = 0; // generated textures whose procedural data was taken off
};

class Report {
public:
    /// backdrop is the flag every environment-scene translation passes on.
    Report(std::ostream& out, Kel::Devices::VirtualDevice& device, Kel::Sorn::SornAssetTranslator& translator,
           ModuleCheck& module, bool backdrop);

    /// Translates asset as its kind says and prints what came of it.
    void Translate(norvane::platform::assets::Asset& asset);
    /// The closing line: assets translated, failed, textures generated.
    void PrintSummary() const;

    const Totals& Counts() const noexcept { return mTotals; }

private:
    struct Marks;
    /// Where the device's textures and the toolkit's record stand now.
    Marks Mark() const;

    bool Material(norvane::platform::assets::Asset& asset);
    bool Environment(norvane::platform::assets::Asset& asset);
    bool Light(norvane::platform::assets::Asset& asset);
    bool Scene(norvane::platform::assets::Asset& asset);

    /// Why a translation of kind with key yielded nothing, from the module's side.
    std::string ModuleReason(Kind kind, const std::string& key, const char* keyName);
    /// Why a material yielded nothing, before and after the module is reached.
    std::string MaterialReason(const norvane::platform::assets::Asset& asset, const std::string& tag);
    void PrintTextures(const Marks& before);
    /// What the toolkit received since before; "nothing" only said of a translation that yielded something.
    void PrintToolkit(const Marks& before, bool translated);
    void Line(const char* label, const std::string& text) const;

    std::ostream& mOut;
    Kel::Devices::VirtualDevice& mDevice;
    Kel::Sorn::SornAssetTranslator& mTranslator;
    ModuleCheck& mModule;
    bool mBackdrop;
    Totals mTotals;
};

} // namespace SornHost

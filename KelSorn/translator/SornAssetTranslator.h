// The asset translator: translates asset instances into objects of one device
// through the translation module, which it loads on first need.
#pragma once
#include <cstddef>

#include "KelSorn/options/TranslationOptions.h"
#include "KelSorn/platform/Forward.h"
#include "KelSorn/Export.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Sorn {

class Module;
class ModuleRegistry;

/// One translator per device, used by one thread at a time. Every translation
/// answers null on failure, reports nothing and throws nothing, not even what a
/// translation module throws; results belong to the device.
class SORN_API SornAssetTranslator {
public:
    /// Holds a counted reference to device for its whole life. Loads nothing yet.
    explicit SornAssetTranslator(Devices::AVirtualDevice& device);
    /// Frees the module records and caches (modules stay loaded), then releases the device.
    ~SornAssetTranslator();

    // As for TranslationOptions: a translator made with new is allocated and
    // freed in this library, whatever the host's heap; null when no block is
    // left. Placement new is ::new.
    static void* KEL_CDECL operator new(std::size_t size) noexcept;
    static void* KEL_CDECL operator new[](std::size_t size) noexcept;
    static void KEL_CDECL operator delete(void* block) noexcept;
    static void KEL_CDECL operator delete[](void* block) noexcept;

    /// The settings every later translation reads at the time of its call.
    TranslationOptions& Options();

    /// A material asset as an effect instance, through the function of its implementation tag.
    Devices::EffectInstance* TranslateMaterial(norvane::platform::assets::IAssetInstance& asset);
    /// An environment asset as a scene fragment; flag goes to the module unchanged.
    Devices::AFragment* TranslateEnvironmentScene(norvane::platform::assets::IAssetInstance& asset, bool flag);
    /// An environment asset as a reflection fragment instance.
    Devices::AFragmentInstance* TranslateEnvironmentReflection(norvane::platform::assets::IAssetInstance& asset);
    /// A light asset as a light instance, mirrored to the ray-tracing toolkit when UseTarvo is on.
    Devices::LightInstance* TranslateLight(norvane::platform::assets::IAssetInstance& asset);
    /// A scene asset as a scene-effect fragment.
    Devices::AFragment* TranslateSceneEffect(norvane::platform::assets::IAssetInstance& asset);

    SornAssetTranslator(const SornAssetTranslator&) = delete;
    SornAssetTranslator& operator=(const SornAssetTranslator&) = delete;

private:
    /// The translation module's record, loaded on first call; null when it
    /// cannot be loaded (or the translator has no registry).
    Module* GetMirelModule();

    Devices::AVirtualDevice& mDevice; // not owned; one reference held
    ModuleRegistry* mRegistry;        // owned; null only when its allocation failed
    TranslationOptions mOptions;

    friend struct SornAssetTranslatorLayout;
};

/// Pins the layout hosts compile against (a translator on the host's stack is
/// the host's size for it).
struct SornAssetTranslatorLayout {
    KEL_BEGIN_OFFSET_CHECKS
    static_assert(offsetof(SornAssetTranslator, mRegistry) == 8 && offsetof(SornAssetTranslator, mOptions) == 16 &&
                      sizeof(SornAssetTranslator) == 112,
                  "SornAssetTranslator layout");
    KEL_END_OFFSET_CHECKS
};

} // namespace Sorn
} // namespace Kel

KEL_END_PACKING

// A minimal translation module: every light becomes a point light, and every
// material whose bindings document has the tag "Plaster" an instance of one
// effect. Any other key has no function, so its translation answers null.
#include <cstring>

#include "KelSorn/modules/ModuleEntryPoints.h"
#include "KelSorn/options/TranslationOptions.h"
#include "KelSorn/platform/devices/Device.h"
#include "KelSorn/platform/objects/UString.h"

namespace {

using Kel::Devices::AVirtualDevice;
using Kel::Sorn::TranslationOptions;
using norvane::platform::assets::IAssetInstance;

struct Names {
    Kel::Objects::UString* pointLight;
    Kel::Objects::UString* plaster;
};

// Interned at the first call in the process, on whichever thread makes it;
// a function-local static is set up once even when translators on several
// threads load the module at the same time.
const Names& InternedNames()
{
    static const Names names{Kel::Objects::Intern(L"Point"), Kel::Objects::Intern(L"Minimal_Plaster")};
    return names;
}

// Translation functions run on the translating thread, inside its call. What
// they make belongs to the device; they answer null rather than throw.
Kel::Devices::LightInstance* TranslateLight(AVirtualDevice& device, IAssetInstance& /*asset*/,
                                            Kel::Sorn::Unit /*unit*/, bool /*useFallback*/)
{
    try {
        return device.CreateLightInstance(InternedNames().pointLight);
    } catch (...) {
        return nullptr;
    }
}

Kel::Devices::EffectInstance* TranslatePlaster(AVirtualDevice& device, IAssetInstance& /*asset*/,
                                               TranslationOptions& options)
{
    try {
        Kel::Devices::Effect* const effect = device.GetEffect(InternedNames().plaster);
        Kel::Devices::EffectInstance* const instance = effect ? device.CreateEffectInstance(*effect) : nullptr;
        if (instance)
            device.SetDebugLabel(instance, options.UseTwoSidedLighting() ? "two-sided" : "one-sided");
        return instance;
    } catch (...) {
        return nullptr;
    }
}

bool Is(const char* key, const char* expected) { return key && std::strcmp(key, expected) == 0; }

} // namespace

// Called once per translator that loads the module, before any getter: false
// (or a throw) refuses the module, and the next translation tries again.
KELMIREL_ENTRY bool KelInitialize()
{
    try {
        return InternedNames().pointLight && InternedNames().plaster;
    } catch (...) {
        return false;
    }
}

// The getters: the function for a key, or null. A function returned is cached
// by the translator for its whole life; null is asked again next time.
KELMIREL_ENTRY Kel::Sorn::MaterialTranslationFunction GetMaterialTranslationFunction(const char* tag)
{
    return Is(tag, "Plaster") ? &TranslatePlaster : nullptr;
}

KELMIREL_ENTRY Kel::Sorn::EnvironmentSceneTranslationFunction GetEnvironmentSceneTranslationFunction(const char*)
{
    return nullptr;
}

KELMIREL_ENTRY Kel::Sorn::EnvironmentReflectionTranslationFunction
GetEnvironmentReflectionTranslationFunction(const char*)
{
    return nullptr;
}

KELMIREL_ENTRY Kel::Sorn::LightTranslationFunction GetLightTranslationFunction(const char* key)
{
    return Is(key, Kel::Sorn::kLightKey) ? &TranslateLight : nullptr;
}

KELMIREL_ENTRY Kel::Sorn::SceneEffectTranslationFunction GetSceneEffectTranslationFunction(const char*)
{
    return nullptr;
}

// A module's entry points, each defined with the contract's type, but for the
// one SORN_WRONG_<entry point> names: that one has a type a module's author
// could plausibly write instead, and must stop the build.
#include "KelSorn/modules/ModuleEntryPoints.h"

namespace {

using namespace Kel;
using norvane::platform::assets::IAssetInstance;

// A light function that forgot the fallback flag.
using LightWithoutFallback = Devices::LightInstance* (*)(Devices::AVirtualDevice&, IAssetInstance&, Sorn::Unit);
// A reflection function that takes the unit as a plain number.
using ReflectionInNumbers = Devices::AFragmentInstance* (*)(Devices::AVirtualDevice&, IAssetInstance&, int);

} // namespace

#if defined(SORN_WRONG_KelInitialize)
KELMIREL_ENTRY int KelInitialize() { return 1; } // a status, not a bool
#else
KELMIREL_ENTRY bool KelInitialize() { return true; }
#endif

#if defined(SORN_WRONG_GetMaterialTranslationFunction)
// The scene effect's function type: same arguments, another result.
KELMIREL_ENTRY Sorn::SceneEffectTranslationFunction GetMaterialTranslationFunction(const char*) { return nullptr; }
#else
KELMIREL_ENTRY Sorn::MaterialTranslationFunction GetMaterialTranslationFunction(const char*) { return nullptr; }
#endif

#if defined(SORN_WRONG_GetEnvironmentSceneTranslationFunction)
// The scene effect's function type: same result, without the flag.
KELMIREL_ENTRY Sorn::SceneEffectTranslationFunction GetEnvironmentSceneTranslationFunction(const char*)
{
    return nullptr;
}
#else
KELMIREL_ENTRY Sorn::EnvironmentSceneTranslationFunction GetEnvironmentSceneTranslationFunction(const char*)
{
    return nullptr;
}
#endif

#if defined(SORN_WRONG_GetEnvironmentReflectionTranslationFunction)
KELMIREL_ENTRY ReflectionInNumbers GetEnvironmentReflectionTranslationFunction(const char*) { return nullptr; }
#else
KELMIREL_ENTRY Sorn::EnvironmentReflectionTranslationFunction GetEnvironmentReflectionTranslationFunction(const char*)
{
    return nullptr;
}
#endif

#if defined(SORN_WRONG_GetLightTranslationFunction)
KELMIREL_ENTRY LightWithoutFallback GetLightTranslationFunction(const char*) { return nullptr; }
#else
KELMIREL_ENTRY Sorn::LightTranslationFunction GetLightTranslationFunction(const char*) { return nullptr; }
#endif

#if defined(SORN_WRONG_GetSceneEffectTranslationFunction)
// A key of wide characters.
KELMIREL_ENTRY Sorn::SceneEffectTranslationFunction GetSceneEffectTranslationFunction(const wchar_t*)
{
    return nullptr;
}
#else
KELMIREL_ENTRY Sorn::SceneEffectTranslationFunction GetSceneEffectTranslationFunction(const char*) { return nullptr; }
#endif

#if defined(SORN_WRONG_SetProceduralTextureMap)
KELMIREL_ENTRY void SetProceduralTextureMap(void*) {} // the map untyped
#else
KELMIREL_ENTRY void SetProceduralTextureMap(Tarvo::ProceduralTextureMap*) {}
#endif

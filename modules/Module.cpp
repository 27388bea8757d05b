#include "KelSorn/modules/Module.h"

#include <cstring>

#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/core/UTF8String.h"

namespace Kel {
namespace Sorn {

namespace {

// The cached function for key, else the getter's answer, cached when not null.
// When the cache cannot store (no memory), the answer is still returned, uncached.
// A getter that throws answers null, so nothing is cached for it.
// key.data() is NUL-terminated at key.size(): the getter receives it as text.
template <class Function, class Getter>
Function Lookup(TranslationFunctionCache<Function>& cache, Getter getter, std::string_view key)
{
    if (const Function cached = cache.Find(key))
        return cached;
    PeerCalls peer;
    const Function function = peer(getter, key.data());
    if (!function)
        return nullptr;
    try {
        cache.Record(key, function);
    } catch (const std::bad_alloc&) {
    }
    return function;
}

template <class Function, class Getter>
Function Lookup(TranslationFunctionCache<Function>& cache, Getter getter, const char* key)
{
    return key ? Lookup(cache, getter, std::string_view(key, std::strlen(key))) : nullptr;
}

// Keyed by the first string of the asset's type query; the second is not looked at.
template <class Function, class Getter>
Function LookupByAsset(TranslationFunctionCache<Function>& cache, Getter getter, const IAssetInstance& asset)
{
    norvane::platform::core::string::UTF8String first;
    norvane::platform::core::string::UTF8String second;
    asset.GetTypeInfo(first, second);
    return Lookup(cache, getter, first.value());
}

} // namespace

Module::Module(Devices::PluginHandle plugin, MaterialGetter material, EnvironmentSceneGetter environmentScene,
               EnvironmentReflectionGetter environmentReflection, LightGetter light, SceneEffectGetter sceneEffect,
               SetProceduralTextureMapEntry setProceduralTextureMap) noexcept
    : mPlugin(plugin),
      mMaterialGetter(material),
      mEnvironmentSceneGetter(environmentScene),
      mEnvironmentReflectionGetter(environmentReflection),
      mLightGetter(light),
      mSceneEffectGetter(sceneEffect),
      mSetProceduralTextureMap(setProceduralTextureMap)
{
}

MaterialTranslationFunction Module::LookupMaterialFunction(const char* key)
{
    return Lookup(mMaterialCache, mMaterialGetter, key);
}

EnvironmentSceneTranslationFunction Module::LookupEnvironmentSceneFunction(const IAssetInstance& asset)
{
    return LookupByAsset(mEnvironmentSceneCache, mEnvironmentSceneGetter, asset);
}

EnvironmentReflectionTranslationFunction Module::LookupEnvironmentReflectionFunction(const IAssetInstance& asset)
{
    return LookupByAsset(mEnvironmentReflectionCache, mEnvironmentReflectionGetter, asset);
}

LightTranslationFunction Module::LookupLightFunction(const char* key)
{
    return Lookup(mLightCache, mLightGetter, key);
}

LightTranslationFunction Module::LookupLightFunction(std::string_view key)
{
    return Lookup(mLightCache, mLightGetter, key);
}

SceneEffectTranslationFunction Module::LookupSceneEffectFunction(const char* key)
{
    return Lookup(mSceneEffectCache, mSceneEffectGetter, key);
}

} // namespace Sorn
} // namespace Kel

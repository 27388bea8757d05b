#include "KelSorn/modules/Module.h"

#include <cstring>

#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/core/UTF8String.h"

namespace Kel {
namespace Sorn {

using norvane::platform::assets::IAssetInstance;

namespace {

// The cached function for key, else the getter's answer, cached when not null.
// When the cache cannot store (no memory), the answer is still returned, uncached.
// A getter that throws answers null, so nothing is cached for it.
// key.data() is NUL-terminated at key.size(): the getter receives it as text.
template <Kind kind>
TranslationFunctionOf<kind> AskAndRecord(KindFunctions<kind>& functions, std::string_view key)
{
    PeerCalls peer;
    const TranslationFunctionOf<kind> function = peer(functions.getter, key.data());
    if (!function)
        return nullptr;
    try {
        functions.cache.Record(key, function);
    } catch (const std::bad_alloc&) {
    }
    return function;
}

template <Kind kind>
TranslationFunctionOf<kind> Lookup(KindFunctions<kind>& functions, std::string_view key)
{
    if (const TranslationFunctionOf<kind> cached = functions.cache.Find(key))
        return cached;
    return AskAndRecord(functions, key);
}

template <Kind kind>
TranslationFunctionOf<kind> Lookup(KindFunctions<kind>& functions, const char* key)
{
    return key ? Lookup(functions, std::string_view(key, std::strlen(key))) : nullptr;
}

// Keyed by the first string of the asset's type query; the second is not looked at.
// The key found last is matched against the string's text and length, so a
// repeated key is not measured first.
template <Kind kind>
TranslationFunctionOf<kind> LookupByAsset(KindFunctions<kind>& functions, const IAssetInstance& asset)
{
    norvane::platform::core::string::UTF8String first;
    norvane::platform::core::string::UTF8String second;
    asset.GetTypeInfo(first, second);
    if (const TranslationFunctionOf<kind> last = functions.cache.FindLast(first.value(), first.length()))
        return last;
    return Lookup(functions, first.value());
}

} // namespace

Module::Module(Devices::PluginHandle plugin, const Getters& getters,
               SetProceduralTextureMapEntry setProceduralTextureMap) noexcept
    : mPlugin(plugin), mSetProceduralTextureMap(setProceduralTextureMap)
{
    mKinds.material.getter = getters.material;
    mKinds.environmentScene.getter = getters.environmentScene;
    mKinds.environmentReflection.getter = getters.environmentReflection;
    mKinds.light.getter = getters.light;
    mKinds.sceneEffect.getter = getters.sceneEffect;
}

MaterialTranslationFunction Module::LookupMaterialFunction(const char* key)
{
    return Lookup(mKinds.material, key);
}

EnvironmentSceneTranslationFunction Module::LookupEnvironmentSceneFunction(const IAssetInstance& asset)
{
    return LookupByAsset(mKinds.environmentScene, asset);
}

EnvironmentReflectionTranslationFunction Module::LookupEnvironmentReflectionFunction(const IAssetInstance& asset)
{
    return LookupByAsset(mKinds.environmentReflection, asset);
}

LightTranslationFunction Module::LookupLightFunction(const char* key)
{
    return Lookup(mKinds.light, key);
}

LightTranslationFunction Module::LookupLightFunction(std::string_view key)
{
    return Lookup(mKinds.light, key);
}

SceneEffectTranslationFunction Module::LookupSceneEffectFunction(const char* key)
{
    return Lookup(mKinds.sceneEffect, key);
}

} // namespace Sorn
} // namespace Kel

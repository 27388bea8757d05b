// One loaded translation module: its entry points and, per kind of
// translation, the functions its getters answered.
#pragma once
#include <cassert>
#include <cstddef>
#include <string_view>

#include "KelSorn/modules/ModuleContract.h"
#include "KelSorn/modules/ByteStringMap.h"
#include "KelSorn/platform/devices/PluginHandler.h"

namespace Kel {
namespace Sorn {

/// Translation functions of one kind, keyed by the text their getter was given.
/// Entries are added, never replaced or removed; values are never null.
template <class Function>
class TranslationFunctionCache {
public:
    TranslationFunctionCache() = default;
    // A copy's remembered key would view the original's map.
    TranslationFunctionCache(const TranslationFunctionCache&) = delete;
    TranslationFunctionCache& operator=(const TranslationFunctionCache&) = delete;

    /// The function recorded for key, or null.
    Function Find(std::string_view key) const noexcept
    {
        if (const Function last = mLast.Find(key))
            return last;
        const auto found = mEntries.find(key);
        if (found == mEntries.end())
            return nullptr;
        mLast.Remember(found->first, found->second);
        return found->second;
    }

    /// The function of the entry found last when its key is the text up to
    /// text's first NUL, else null. text is NUL-terminated at text[bound] or
    /// before, so the text is not measured first.
    Function FindLast(const char* text, std::size_t bound) const noexcept { return mLast.Find(text, bound); }

    /// Records function under a copy of key. Throws std::bad_alloc when the
    /// object model has no block; the cache is then unchanged.
    void Record(std::string_view key, Function function)
    {
        assert(function && "a null function would read as a miss and its getter be asked at every call");
        const auto recorded = mEntries.emplace(ByteString(key.data(), key.size()), function).first;
        mLast.Remember(recorded->first, recorded->second);
    }

private:
    ByteStringMap<Function> mEntries;
    mutable LastEntry<Function> mLast;
};

/// A kind's getter and the functions it answered.
template <Kind kind>
struct KindFunctions {
    GetterOf<kind> getter = nullptr;
    TranslationFunctionCache<TranslationFunctionOf<kind>> cache;
};

class Module {
public:
    /// The module's getters, one per kind.
    using Getters = PerKind<GetterOf>;

    Module(Devices::PluginHandle plugin, const Getters& getters,
           SetProceduralTextureMapEntry setProceduralTextureMap) noexcept;

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    /// The function for key; the getter is asked only until it first answers one
    /// (a getter that throws answers none).
    MaterialTranslationFunction LookupMaterialFunction(const char* key);
    /// Keyed by the first string of the asset's type query, asked at every call.
    EnvironmentSceneTranslationFunction
    LookupEnvironmentSceneFunction(const norvane::platform::assets::IAssetInstance& asset);
    /// Keyed like LookupEnvironmentSceneFunction, with a cache of its own.
    EnvironmentReflectionTranslationFunction
    LookupEnvironmentReflectionFunction(const norvane::platform::assets::IAssetInstance& asset);
    LightTranslationFunction LookupLightFunction(const char* key);
    /// As above, for a key whose length is known; key.data() is NUL-terminated at key.size().
    LightTranslationFunction LookupLightFunction(std::string_view key);
    SceneEffectTranslationFunction LookupSceneEffectFunction(const char* key);
    /// As above, for key text NUL-terminated at key[bound] or before (a
    /// string's text and length): a repeated key is not measured first.
    SceneEffectTranslationFunction LookupSceneEffectFunction(const char* key, std::size_t bound)
    {
        const SceneEffectTranslationFunction last = mKinds.sceneEffect.cache.FindLast(key, bound);
        return last ? last : LookupSceneEffectFunction(key);
    }

    /// The handle the plug-in handler answered for the module.
    Devices::PluginHandle Plugin() const noexcept { return mPlugin; }
    /// The module's "SetProceduralTextureMap", or null when it has none.
    SetProceduralTextureMapEntry SetProceduralTextureMapHook() const noexcept { return mSetProceduralTextureMap; }

private:
    Devices::PluginHandle mPlugin;  // kept, not used after loading
    PerKind<KindFunctions> mKinds; // in kind order, each kind's getter before its cache
    SetProceduralTextureMapEntry mSetProceduralTextureMap;
};

} // namespace Sorn
} // namespace Kel

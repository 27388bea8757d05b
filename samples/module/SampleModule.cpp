// The sample translation module's entry points: the getters map the keys the
// translator asks for onto the module's translation functions.
#include <cstring>

#include "KelSorn/modules/ModuleEntryPoints.h"
#include "samples/module/Names.h"
#include "samples/module/ProceduralTextures.h"
#include "samples/module/Translations.h"

namespace {

using namespace Kel::Mirel;
using namespace Kel::Sorn;

// The translator calls with no exception handling of its own: a function that
// fails inside answers null instead of throwing into it.
template <class Function, Function Body>
struct Guard;
template <class Result, class... Arguments, Result (*Body)(Arguments...)>
struct Guard<Result (*)(Arguments...), Body> {
    static Result Call(Arguments... arguments) noexcept
    {
        try {
            return Body(arguments...);
        } catch (...) {
            return Result();
        }
    }
};
template <auto Body>
constexpr auto Guarded = &Guard<decltype(Body), Body>::Call;

template <class Function>
struct Keyed {
    const char* key;
    Function function;
};

// The function of key in table, or null.
template <class Function, std::size_t Count>
Function Find(const Keyed<Function> (&table)[Count], const char* key)
{
    if (!key)
        return nullptr;
    for (const Keyed<Function>& entry : table)
        if (std::strcmp(entry.key, key) == 0)
            return entry.function;
    return nullptr;
}

const Keyed<MaterialTranslationFunction> kMaterials[] = {
    {"BasicMaterial", Guarded<&TranslateBasicMaterial>},
    {"Metal", Guarded<&TranslateMetal>},
    {"Glass", Guarded<&TranslateGlass>},
};
const Keyed<EnvironmentSceneTranslationFunction> kEnvironmentScenes[] = {
    {"Sky", Guarded<&TranslateSkyScene>},
    {"Image", Guarded<&TranslateImageScene>},
};
const Keyed<EnvironmentReflectionTranslationFunction> kEnvironmentReflections[] = {
    {"Sky", Guarded<&TranslateSkyReflection>},
    {"Image", Guarded<&TranslateImageReflection>},
};
const Keyed<LightTranslationFunction> kLights[] = {
    {kLightKey, Guarded<&TranslateLight>},
};
const Keyed<SceneEffectTranslationFunction> kSceneEffects[] = {
    {"Fog", Guarded<&TranslateFog>},
    {"Bloom", Guarded<&TranslateBloom>},
};

} // namespace

/// Interns the module's names; true unless that fails.
KELMIREL_ENTRY bool KelInitialize()
{
    try {
        return InternedNames().basicMaterial != nullptr;
    } catch (...) {
        return false;
    }
}

KELMIREL_ENTRY MaterialTranslationFunction GetMaterialTranslationFunction(const char* tag)
{
    return Find(kMaterials, tag);
}

KELMIREL_ENTRY EnvironmentSceneTranslationFunction GetEnvironmentSceneTranslationFunction(const char* kind)
{
    return Find(kEnvironmentScenes, kind);
}

KELMIREL_ENTRY EnvironmentReflectionTranslationFunction GetEnvironmentReflectionTranslationFunction(const char* kind)
{
    return Find(kEnvironmentReflections, kind);
}

KELMIREL_ENTRY LightTranslationFunction GetLightTranslationFunction(const char* key) { return Find(kLights, key); }

KELMIREL_ENTRY SceneEffectTranslationFunction GetSceneEffectTranslationFunction(const char* effect)
{
    return Find(kSceneEffects, effect);
}

KELMIREL_ENTRY void SetProceduralTextureMap(Kel::Tarvo::ProceduralTextureMap* map) { LendMap(map); }

// The entry points of a translation module, for the module's own build: the
// source that defines them includes this header and marks each definition
// KELMIREL_ENTRY, so that a definition whose type is not the contract's stops
// the build. The translator and hosts include ModuleContract.h only, which
// declares nothing of the module's.
#pragma once
#include "KelSorn/modules/ModuleContract.h"

/// Exports an entry point of the module with C linkage, by its plain name.
#if defined(_WIN32)
#define KELMIREL_ENTRY extern "C" __declspec(dllexport)
#else
#define KELMIREL_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// Required: called once per load attempt, before the getters are resolved; false rejects the module.
KELMIREL_ENTRY bool KEL_CDECL KelInitialize();

// Required, one per kind: the translation function for a key, or null when there is none.
KELMIREL_ENTRY Kel::Sorn::MaterialTranslationFunction KEL_CDECL GetMaterialTranslationFunction(const char* key);
KELMIREL_ENTRY Kel::Sorn::EnvironmentSceneTranslationFunction KEL_CDECL
GetEnvironmentSceneTranslationFunction(const char* key);
KELMIREL_ENTRY Kel::Sorn::EnvironmentReflectionTranslationFunction KEL_CDECL
GetEnvironmentReflectionTranslationFunction(const char* key);
KELMIREL_ENTRY Kel::Sorn::LightTranslationFunction KEL_CDECL GetLightTranslationFunction(const char* key);
KELMIREL_ENTRY Kel::Sorn::SceneEffectTranslationFunction KEL_CDECL GetSceneEffectTranslationFunction(const char* key);

// Optional: lends the module a map to record generated textures in, and takes it back with null.
KELMIREL_ENTRY void KEL_CDECL SetProceduralTextureMap(Kel::Tarvo::ProceduralTextureMap* map);

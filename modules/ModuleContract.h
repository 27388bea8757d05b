// The contract between the translator and a translation module: the types of
// its translation functions and the names of its entry points. Modules include
// this header and export the entry points with C linkage.
#pragma once
#include "KelSorn/platform/Forward.h"
#include "KelSorn/platform/core/Units.h"
#include "KelSorn/platform/tarvo/Toolkit.h"

namespace Kel {
namespace Sorn {

class TranslationOptions;

using Kel::Tarvo::ProceduralTextureMap;
using norvane::platform::assets::IAssetInstance;
using Unit = qor::IDesignPropertyUnits::teType;

// Translation functions: device, asset and further arguments of their kind.
using MaterialTranslationFunction = Devices::EffectInstance* (*)(Devices::AVirtualDevice&, IAssetInstance&,
                                                                 TranslationOptions&);
using EnvironmentSceneTranslationFunction = Devices::AFragment* (*)(Devices::AVirtualDevice&, IAssetInstance&, bool,
                                                                    TranslationOptions&);
using EnvironmentReflectionTranslationFunction = Devices::AFragmentInstance* (*)(Devices::AVirtualDevice&,
                                                                                 IAssetInstance&, Unit);
using LightTranslationFunction = Devices::LightInstance* (*)(Devices::AVirtualDevice&, IAssetInstance&, Unit, bool);
using SceneEffectTranslationFunction = Devices::AFragment* (*)(Devices::AVirtualDevice&, IAssetInstance&,
                                                               TranslationOptions&);

// Entry points. A getter answers the function for a key, or null.
using KelInitializeEntry = bool (*)();
using MaterialGetter = MaterialTranslationFunction (*)(const char* key);
using EnvironmentSceneGetter = EnvironmentSceneTranslationFunction (*)(const char* key);
using EnvironmentReflectionGetter = EnvironmentReflectionTranslationFunction (*)(const char* key);
using LightGetter = LightTranslationFunction (*)(const char* key);
using SceneEffectGetter = SceneEffectTranslationFunction (*)(const char* key);
/// Lends the module a map (or null) to record generated textures in; null takes it back.
using SetProceduralTextureMapEntry = void (*)(ProceduralTextureMap* map);

namespace EntryPoint {
constexpr const char* kInitialize = "KelInitialize";
constexpr const char* kMaterialGetter = "GetMaterialTranslationFunction";
constexpr const char* kEnvironmentSceneGetter = "GetEnvironmentSceneTranslationFunction";
constexpr const char* kEnvironmentReflectionGetter = "GetEnvironmentReflectionTranslationFunction";
constexpr const char* kLightGetter = "GetLightTranslationFunction";
constexpr const char* kSceneEffectGetter = "GetSceneEffectTranslationFunction";
constexpr const char* kSetProceduralTextureMap = "SetProceduralTextureMap";
} // namespace EntryPoint

/// The file name of the translation module.
constexpr const char* kMirelModuleName = "KelMirel-2_7.dll";
/// The key of the light translation function.
constexpr const char* kLightKey = "Light";

} // namespace Sorn
} // namespace Kel

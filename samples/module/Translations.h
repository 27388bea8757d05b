// The sample module's translation functions, by kind. SampleModule.cpp maps
// the keys the translator asks for onto them.
#pragma once
#include "KelSorn/modules/ModuleContract.h"

namespace Kel {
namespace Mirel {

using Devices::AVirtualDevice;
using norvane::platform::assets::IAssetInstance;
using Sorn::TranslationOptions;
using Sorn::Unit;

/// Tag "BasicMaterial": an instance of the stock basic material with its generated textures.
Devices::EffectInstance* TranslateBasicMaterial(AVirtualDevice& device, IAssetInstance& asset,
                                                TranslationOptions& options);
/// Tag "Metal": a metal effect instance; HighlightEnabled decides its highlights.
Devices::EffectInstance* TranslateMetal(AVirtualDevice& device, IAssetInstance& asset, TranslationOptions& options);
/// Tag "Glass": a glass effect instance; CutoutIsTransparent and UseTwoSidedLighting shape it.
Devices::EffectInstance* TranslateGlass(AVirtualDevice& device, IAssetInstance& asset, TranslationOptions& options);

/// Kind "Sky": a sky fragment, with its backdrop when backdrop is set and a sun with UseExtraLights.
Devices::AFragment* TranslateSkyScene(AVirtualDevice& device, IAssetInstance& asset, bool backdrop,
                                      TranslationOptions& options);
/// Kind "Image": an image-based environment fragment sized in SceneUnit.
Devices::AFragment* TranslateImageScene(AVirtualDevice& device, IAssetInstance& asset, bool backdrop,
                                        TranslationOptions& options);
/// Kind "Sky": the sky's reflection.
Devices::AFragmentInstance* TranslateSkyReflection(AVirtualDevice& device, IAssetInstance& asset, Unit unit);
/// Kind "Image": the image's reflection, its radius in unit.
Devices::AFragmentInstance* TranslateImageReflection(AVirtualDevice& device, IAssetInstance& asset, Unit unit);

/// Key "Light": a light of the asset's shape (Spot, Area, Point); an area light
/// becomes a point light when fallback is set.
Devices::LightInstance* TranslateLight(AVirtualDevice& device, IAssetInstance& asset, Unit unit, bool fallback);

/// Effect "Fog": distance fog, its distance in SceneUnit.
Devices::AFragment* TranslateFog(AVirtualDevice& device, IAssetInstance& asset, TranslationOptions& options);
/// Effect "Bloom": a glow whose blur resolution follows TextureResolution.
Devices::AFragment* TranslateBloom(AVirtualDevice& device, IAssetInstance& asset, TranslationOptions& options);

} // namespace Mirel
} // namespace Kel

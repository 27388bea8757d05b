// The textures the sample module generates for a material's texture assets.
#pragma once
#include "KelSorn/modules/ModuleContract.h"

namespace Kel {
namespace Mirel {

using norvane::platform::assets::IAssetInstance;

/// Pixel size of a generated texture.
struct TextureSize {
    int width;
    int height;
};

/// Takes the map the translator lends for the material being translated on
/// this thread; null takes it back. The module never keeps a map beyond that.
void LendMap(Tarvo::ProceduralTextureMap* map);

/// The size texture is generated at: its `size` keyword (else
/// ProceduralTextureSize) at the TextureResolution preset, raised to
/// MinProceduralTextureDPI over its `width` in metres, then scaled down to fit
/// MaxTextureDimension with its aspect kept.
TextureSize GeneratedSize(const IAssetInstance& texture, const Sorn::TranslationOptions& options);

/// Makes a texture, with procedural data attached, for each texture asset of
/// material that the options call for (bump textures only with BumpEnabled,
/// colour textures not with UseAverageDiffuseColor), each asset once, and
/// records each in the lent map. Pixels are made at once unless OnDemandTextures
/// is on (the attached data makes them on first use). Answers how many it made.
int GenerateTextures(Devices::AVirtualDevice& device, const IAssetInstance& material,
                     const Sorn::TranslationOptions& options);

} // namespace Mirel
} // namespace Kel

// Recording generated textures in the procedural texture map the translator
// lends, with the module's own code on the map's shared structure: an entry
// goes to bucket (key's pointer value, unsigned 64-bit, mod bucket count), is
// appended there, and the entry count follows.
#pragma once
#include <cstdint>

#include "KelSorn/containers/ProceduralTextureMap.h"

namespace Kel {
namespace Mirel {

/// Records texture under asset. False, with the map unchanged, when the map has
/// no buckets or the bucket finds no room for the entry.
inline bool RecordTexture(Tarvo::ProceduralTextureMap& map, const norvane::platform::assets::IAssetInstance* asset,
                          Devices::TextureInstance* texture) noexcept
{
    if (!map.mBuckets || map.mBucketCount <= 0 || !asset || !texture)
        return false;
    const std::uint64_t key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(asset));
    const std::uint64_t bucket = key % static_cast<std::uint64_t>(map.mBucketCount);
    Objects::ProceduralTextureMapLayout::Entry entry;
    entry.mKey = asset;
    entry.mValue = texture;
    if (!map.mBuckets[bucket].Append(entry))
        return false;
    ++map.mEntryCount;
    return true;
}

} // namespace Mirel
} // namespace Kel

// Recording textures in a procedural texture map, and visiting them in the
// map's index order. Every party works on the map's fields directly (a
// translation module fills the map it is lent, the toolkit reads it, the
// translator detaches what was recorded), so each of them includes this header
// rather than writing the rule again: an entry goes to the bucket its key hashes
// to, is appended as the bucket's Append does (growth included), and the entry
// count follows.
#pragma once
#include <cassert>
#include <cstdint>

#include "KelSorn/containers/ProceduralTextureMapLayout.h"

namespace Kel {
namespace Objects {

/// Records texture under asset. False, with the map unchanged, when the map has
/// no buckets, either pointer is null (an entry's value is never null) or the
/// bucket finds no room for the entry.
inline bool RecordTexture(Tarvo::ProceduralTextureMap& map, const norvane::platform::assets::IAssetInstance* asset,
                          Devices::TextureInstance* texture) noexcept
{
    if (!map.mBuckets || map.mBucketCount <= 0 || !asset || !texture)
        return false;
    const int bucket = Tarvo::ProceduralTextureMap::BucketIndex(map.mHasher(asset), map.mBucketCount);
    if (!map.mBuckets[bucket].Append(ProceduralTextureMapLayout::Entry{asset, texture}))
        return false;
    ++map.mEntryCount;
    return true;
}

/// Calls visit(value) for the values ValueAt gives for 0, 1, ... below the
/// entry count, in that order, in one pass over the buckets; a value may be null
/// in a map a party filled wrongly.
template <class Visit>
void VisitInIndexOrder(const Tarvo::ProceduralTextureMap& map, Visit visit)
{
    // ValueAt(i) lies in the first bucket b with i below start(b) + count(b).
    // For i + 1 that is b or a later bucket, even with counts that do not add
    // up (a party's fault), so one walk serves every index in turn, where
    // ValueAt walks from the first bucket for each.
    std::int64_t start = 0; // entries counted in the buckets before bucket b
    int b = 0;
    for (int index = 0; index < map.mEntryCount;) {
        while (b < map.mBucketCount && index - start >= map.mBuckets[b].mCount) {
            start += map.mBuckets[b].mCount;
            ++b;
        }
        if (b >= map.mBucketCount)
            return;
        const ProceduralTextureMapLayout::Bucket& bucket = map.mBuckets[b];
        assert(index >= start && "whatever the counts, the walk never moves past the bucket of the entry it is at");
        for (; index < map.mEntryCount && index - start < bucket.mCount; ++index)
            visit(bucket.mData[index - start].mValue);
    }
}

} // namespace Objects
} // namespace Kel

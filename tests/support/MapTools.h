// Filling procedural texture maps as every party does, and checking what every
// party relies on. Shared by the map tests, the out-of-memory sweep and the map
// fuzzer, so it reports with text, not asserts. Maps are filled through the one
// recording rule (containers/TextureMapRecording.h); the checks here work the
// bucket rule and the counts out again on their own, since a check that called
// the rule would agree with any fault in it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KelSorn/containers/TextureMapRecording.h"
#include "KelSorn/platform/devices/Device.h"

namespace SornTest {
namespace MapTools {

using Map = Kel::Tarvo::ProceduralTextureMap;
using Layout = Kel::Objects::ProceduralTextureMapLayout;
using Entry = Layout::Entry;
using List = Layout::List;
using Bucket = Layout::Bucket;
using Kel::Devices::TextureInstance;
using Kel::Objects::RecordTexture;
using Kel::Objects::VisitInIndexOrder;
using norvane::platform::assets::IAssetInstance;

inline const IAssetInstance* Key(std::uint64_t bits)
{
    return reinterpret_cast<const IAssetInstance*>(static_cast<std::uintptr_t>(bits));
}

inline std::uint64_t Bits(const void* pointer)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

/// A value told apart from its key and never null; the map never dereferences either.
inline TextureInstance* ValueFor(std::uint64_t key)
{
    return reinterpret_cast<TextureInstance*>(static_cast<std::uintptr_t>(~key | 1));
}

/// The bucket index of a key in a map of count buckets, worked out apart from the map's own rule.
inline int BucketOf(std::uint64_t key, int count) { return static_cast<int>(key % static_cast<std::uint64_t>(count)); }

/// Every bucket's (key, value) pairs, to compare whole maps.
using Contents = std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>>;

inline std::vector<std::pair<std::uint64_t, std::uint64_t>> Pairs(const List& list)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (int i = 0; i < list.mCount; ++i)
        pairs.emplace_back(Bits(list.mData[i].mKey), Bits(list.mData[i].mValue));
    return pairs;
}

inline Contents Snapshot(const Map& map)
{
    Contents buckets;
    for (int b = 0; b < map.mBucketCount; ++b)
        buckets.push_back(Pairs(map.mBuckets[b]));
    return buckets;
}

/// The first rule a list breaks, or the empty text: 0 <= count <= capacity,
/// storage exactly when there is capacity.
inline std::string BrokenListRule(const List& list)
{
    if (list.mCount < 0 || list.mCount > list.mCapacity)
        return "count outside 0..capacity";
    if ((list.mData == nullptr) != (list.mCapacity == 0))
        return "storage without capacity or capacity without storage";
    return std::string();
}

/// The first rule a map breaks, or the empty text: the list rules in every
/// bucket, each entry in bucket (key mod count) with a value, the entry count
/// the sum of the buckets' counts, an array exactly when there are buckets.
inline std::string BrokenMapRule(const Map& map)
{
    if ((map.mBuckets == nullptr) != (map.mBucketCount == 0) || map.mBucketCount < 0)
        return "bucket array and bucket count disagree";
    long held = 0;
    for (int b = 0; b < map.mBucketCount; ++b) {
        const Bucket& bucket = map.mBuckets[b];
        const std::string list = BrokenListRule(bucket);
        if (!list.empty())
            return "bucket " + std::to_string(b) + ": " + list;
        for (int i = 0; i < bucket.mCount; ++i) {
            if (BucketOf(Bits(bucket.mData[i].mKey), map.mBucketCount) != b)
                return "an entry of bucket " + std::to_string(b) + " belongs elsewhere";
            if (!bucket.mData[i].mValue)
                return "an entry of bucket " + std::to_string(b) + " has no value";
        }
        held += bucket.mCount;
    }
    if (held != map.mEntryCount)
        return "entry count " + std::to_string(map.mEntryCount) + " but " + std::to_string(held) + " held";
    return std::string();
}

/// Whether part is what is left of whole after dropping some of its items.
template <class T>
bool IsSubsequence(const std::vector<T>& part, const std::vector<T>& whole)
{
    std::size_t w = 0;
    for (const T& item : part) {
        while (w < whole.size() && !(whole[w] == item))
            ++w;
        if (w == whole.size())
            return false;
        ++w;
    }
    return true;
}

} // namespace MapTools
} // namespace SornTest

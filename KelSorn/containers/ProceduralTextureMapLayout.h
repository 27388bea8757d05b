// The layout of the procedural texture map (texture asset to the texture
// instance a module generated for it; the type is declared with the toolkit
// that receives it). The library, the translation module and the toolkit each
// compile the map, so the checks below pin the fields they all rely on. How an
// entry is placed in that layout is TextureMapRecording.h.
#pragma once
#include <cstddef>

#include "KelSorn/containers/HashMap.h"
#include "KelSorn/platform/tarvo/Toolkit.h"

namespace Kel {
namespace Objects {

/// Entry, bucket list and table of the procedural texture map, by name.
struct ProceduralTextureMapLayout {
    using Map = Tarvo::ProceduralTextureMap;
    using Entry = _KeyValue<Devices::TextureInstance*, const norvane::platform::assets::IAssetInstance*>;
    using Table = _HashTable<Entry, const norvane::platform::assets::IAssetInstance*,
                             _KeyValueHasher<Devices::TextureInstance*,
                                             const norvane::platform::assets::IAssetInstance*,
                                             _Hasher<const norvane::platform::assets::IAssetInstance*>>>;
    using List = _ListBase<Entry, NoLifetime<Entry>>;
    using Bucket = Table::ValueList;

    static_assert(sizeof(void*) == 8, "the shared layout is that of 64-bit code");
    static_assert(std::is_base_of_v<Table, Map> && std::is_base_of_v<_ArrayList<Entry, NoLifetime<Entry>>, Bucket>,
                  "derivation");

    // Entry: key then value, 16 bytes, copied as raw bytes.
    static_assert(std::is_standard_layout_v<Entry> && std::is_trivially_copyable_v<Entry>, "entries are plain");
    static_assert(offsetof(Entry, mKey) == 0 && offsetof(Entry, mValue) == 8 && sizeof(Entry) == 16, "entry layout");

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
    // List: vtable pointer, storage, count, capacity.
    static_assert(offsetof(List, mData) == 8 && offsetof(List, mCount) == 16 && offsetof(List, mCapacity) == 20 &&
                      sizeof(List::mCount) == 4 && sizeof(List::mCapacity) == 4 && sizeof(List) == 24,
                  "list layout");
    static_assert(sizeof(Bucket) == sizeof(List), "a bucket adds no field to its list");

    // Table: vtable pointer, bucket array, the stateless hasher, bucket count,
    // entry count; the map adds nothing.
    static_assert(std::is_empty_v<decltype(Table::mHasher)>, "the hasher holds no data");
    static_assert(offsetof(Table, mBuckets) == 8 && offsetof(Table, mHasher) == 16 &&
                      offsetof(Table, mBucketCount) == 20 && offsetof(Table, mEntryCount) == 24 &&
                      sizeof(Table::mBucketCount) == 4 && sizeof(Table::mEntryCount) == 4 && sizeof(Table) == 32,
                  "table layout");
    static_assert(sizeof(Map) == sizeof(Table), "the map adds no field to its table");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
};

} // namespace Objects
} // namespace Kel

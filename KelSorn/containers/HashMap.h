// The object model's hash map and the array lists beneath it. Maps cross
// library boundaries (modules fill them, the toolkit reads them), so every party
// works on the fields below directly: field order, widths and virtual slot order
// are fixed. Each party compiles this header; the object model's allocator is
// the only source of blocks, and nothing here throws.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "KelSorn/platform/objects/Allocator.h"
#include "KelSorn/platform/objects/IClone.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {

namespace HashMapDetail {

/// A raw block for count objects of size bytes, or null (count not positive, size overflows, no block).
inline void* AllocateBlock(int count, std::size_t size) noexcept
{
    if (count <= 0 || static_cast<std::size_t>(count) > SIZE_MAX / size)
        return nullptr;
    return ::operator new(static_cast<std::size_t>(count) * size, ObjModel::mDefaultAllocator);
}

} // namespace HashMapDetail

/// A map entry, key first although the template names the value first; a default entry is null.
template <class V, class K>
struct _KeyValue {
    K mKey{};
    V mValue{};
};

/// A pointer key's hash is its value as an unsigned 64-bit number, unmixed: every party places by it.
template <class K>
struct _Hasher {
    static_assert(std::is_pointer_v<K>, "keys are hashed by their pointer value");
    std::uint64_t operator()(K key) const noexcept
    {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    }
};

/// Hashes an entry by its key alone; stateless.
template <class V, class K, class H>
struct _KeyValueHasher {
    std::uint64_t operator()(const _KeyValue<V, K>& entry) const noexcept { return H()(entry.mKey); }
    std::uint64_t operator()(K key) const noexcept { return H()(key); }
};

/// Element policy of lists that never own what their elements point to.
template <class T>
struct NoLifetime {
    static void Retain(const T&) noexcept {}
    static void Release(const T&) noexcept {}
};

/// An array list of plain entries in storage from the default allocator.
// Invariants: 0 <= mCount <= mCapacity; mData is null exactly when mCapacity is
// 0; the first mCount slots are in use, the rest hold default entries.
template <class T, class L>
class _ListBase : public IClone {
    // Entries are moved as raw bytes and their destructors never run.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "list entries are plain data");

public:
    _ListBase() noexcept = default;

    /// Room for the source's capacity (not count), then its entries; empty without storage if refused.
    _ListBase(const _ListBase& other) noexcept
    {
        if (!Reserve(other.mCapacity))
            return;
        CopyEntries(mData, other.mData, other.mCount);
        mCount = other.mCount;
    }

    _ListBase& operator=(const _ListBase&) = delete;

    /// Frees the storage; the entries' pointees are left alone.
    ~_ListBase() override
    {
        ReleaseEntries(0, mCount);
        KelFree(mData);
    }

    /// A separately allocated plain _ListBase copy (never a derived list), or null.
    _ListBase* Clone() const override { return new (ObjModel::mDefaultAllocator) _ListBase(*this); }

    /// Storage for exactly capacity entries (0 frees it), cutting off the end; false leaves the list unchanged.
    bool Reserve(int capacity) noexcept
    {
        if (capacity == mCapacity)
            return true;
        if (capacity < 0)
            return false;
        T* storage = nullptr;
        if (capacity > 0) {
            storage = static_cast<T*>(HashMapDetail::AllocateBlock(capacity, sizeof(T)));
            if (!storage)
                return false;
        }
        const int kept = capacity < mCount ? capacity : mCount;
        CopyEntries(storage, mData, kept);
        for (int i = kept; i < capacity; ++i)
            ::new (static_cast<void*>(storage + i)) T();
        ReleaseEntries(kept, mCount);
        KelFree(mData);
        mData = storage;
        mCount = kept;
        mCapacity = capacity;
        return true;
    }

    /// Puts entry at the end, doubling full storage first; false when the entry is dropped.
    bool Append(const T& entry) noexcept
    {
        // Doubling keeps appends amortised constant. A list without storage
        // (its first block was refused) stays without, and a capacity that
        // cannot double within 32 bits drops the entry rather than overflow.
        if (mCount >= mCapacity && (mCapacity <= 0 || mCapacity > INT_MAX / 2 || !Reserve(mCapacity * 2)))
            return false;
        mData[mCount] = entry;
        L::Retain(mData[mCount]);
        ++mCount;
        return true;
    }

    T* mData = nullptr;        ///< first of mCapacity entries, or null
    std::int32_t mCount = 0;    ///< entries in use, at the front of mData
    std::int32_t mCapacity = 0; ///< entries mData holds

private:
    static void CopyEntries(T* to, const T* from, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            to[i] = from[i];
    }

    void ReleaseEntries(int from, int to) const noexcept
    {
        for (int i = from; i < to; ++i)
            L::Release(mData[i]);
    }
};

/// The array list the buckets derive from; it adds nothing to _ListBase.
template <class T, class L>
class _ArrayList : public _ListBase<T, L> {};

/// Buckets of entries T keyed by K and hashed by H, read and filled directly by every party.
// Invariants: an entry lies in bucket BucketIndex(hash of its key, mBucketCount),
// each bucket in append order, and mEntryCount is the sum of the buckets'
// counts. The table never adds, finds or removes an entry: the parties that
// fill a map record through TextureMapRecording.h.
template <class T, class K, class H>
class _HashTable : public IClone {
public:
    /// A bucket; reserves kInitialCapacity entries on construction (none if refused).
    class ValueList : public _ArrayList<T, NoLifetime<T>> {
    public:
        static constexpr int kInitialCapacity = 32;
        ValueList() noexcept { this->Reserve(kInitialCapacity); }
    };

    _HashTable& operator=(const _HashTable&) = delete;

    /// Frees every bucket's storage and the bucket array; keys and values are left alone.
    ~_HashTable() override
    {
        DestroyBuckets(mBuckets, mBucketCount);
        mBuckets = nullptr;
        mBucketCount = 0;
        mEntryCount = 0;
    }

    _HashTable* Clone() const override = 0;

    /// The bucket, of bucketCount (above 0), that an entry whose key hashes to hash lies in.
    static int BucketIndex(std::uint64_t hash, int bucketCount) noexcept
    {
        // The hash is unsigned: a key with its highest bit set is a large
        // number, never a negative one.
        return static_cast<int>(hash % static_cast<std::uint64_t>(bucketCount));
    }

    /// Third slot of the table's interface; answers null and changes nothing.
    virtual void* Extension() const noexcept { return nullptr; }

    /// Exactly bucketCount buckets, entries rehashed in old bucket then list order; false leaves all unchanged.
    bool Resize(int bucketCount) noexcept
    {
        if (bucketCount == mBucketCount)
            return true;
        // No bucket could hold the entries of a table resized to 0, so only an
        // empty table takes it (and gives its array back). A negative count
        // gets no block.
        if (bucketCount == 0) {
            if (mEntryCount != 0)
                return false;
            DestroyBuckets(mBuckets, mBucketCount);
            mBuckets = nullptr;
            mBucketCount = 0;
            return true;
        }
        ValueList* const buckets =
            static_cast<ValueList*>(HashMapDetail::AllocateBlock(bucketCount, sizeof(ValueList)));
        if (!buckets)
            return false;
        for (int i = 0; i < bucketCount; ++i)
            ::new (static_cast<void*>(buckets + i)) ValueList();
        for (int b = 0; b < mBucketCount; ++b) {
            const ValueList& from = mBuckets[b];
            for (int i = 0; i < from.mCount; ++i) {
                const T& entry = from.mData[i];
                if (!buckets[BucketIndex(mHasher(entry), bucketCount)].Append(entry))
                    --mEntryCount; // dropped: the count stays the number held
            }
        }
        DestroyBuckets(mBuckets, mBucketCount);
        mBuckets = buckets;
        mBucketCount = bucketCount;
        return true;
    }

    /// The entry at index, buckets from the first and each in list order, or null.
    T* EntryAt(int index) const noexcept
    {
        if (index < 0 || index >= mEntryCount)
            return nullptr;
        // Wider than a count: bucket counts a party set by hand may add up past 32 bits.
        std::int64_t start = 0; // entries counted in the buckets before bucket b
        for (int b = 0; b < mBucketCount; ++b) {
            const ValueList& bucket = mBuckets[b];
            if (index - start < bucket.mCount)
                return bucket.mData + (index - start);
            start += bucket.mCount;
        }
        return nullptr;
    }

    ValueList* mBuckets = nullptr; ///< mBucketCount buckets in one block, or null
    H mHasher;                      ///< stateless; copied along with the table
    std::int32_t mBucketCount = 0;  ///< 0 exactly when mBuckets is null
    std::int32_t mEntryCount = 0;   ///< entries held in all buckets together

protected:
    _HashTable() noexcept = default;

    /// The source's bucket count and entries in their buckets and positions, counting those it took.
    _HashTable(const _HashTable& other) noexcept : mHasher(other.mHasher)
    {
        if (!Resize(other.mBucketCount))
            return;
        for (int b = 0; b < mBucketCount; ++b) {
            const ValueList& from = other.mBuckets[b];
            for (int i = 0; i < from.mCount; ++i)
                mEntryCount += mBuckets[b].Append(from.mData[i]) ? 1 : 0;
        }
    }

private:
    static void DestroyBuckets(ValueList* buckets, int count) noexcept
    {
        if (!buckets)
            return;
        for (int i = 0; i < count; ++i)
            buckets[i].~ValueList();
        KelFree(buckets);
    }
};

/// A hash map from K to V; owns its buckets and their storage, never the keys or values.
template <class V, class K, class H>
class _HashMap : public _HashTable<_KeyValue<V, K>, K, _KeyValueHasher<V, K, H>> {
    using Table = _HashTable<_KeyValue<V, K>, K, _KeyValueHasher<V, K, H>>;

public:
    /// An empty map with bucketCount buckets, or none when the array is refused.
    explicit _HashMap(int bucketCount) noexcept { this->Resize(bucketCount); }

    /// The same buckets, entries and positions, without hashing again.
    _HashMap(const _HashMap& other) noexcept = default;

    /// A separately allocated copy from the default allocator, or null.
    _HashMap* Clone() const override { return new (ObjModel::mDefaultAllocator) _HashMap(*this); }

    /// The value of the entry at index (see EntryAt), or null.
    V* ValueAt(int index) const noexcept
    {
        _KeyValue<V, K>* const entry = Table::EntryAt(index);
        return entry ? &entry->mValue : nullptr;
    }
};

} // namespace Objects
} // namespace Kel

KEL_END_PACKING

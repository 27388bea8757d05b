// The procedural texture map: bucket rule, redistribution, index order, list
// growth and shrinking, copies, and every failure of the object model's
// allocator, with each block given back.
#include "KelSorn/containers/HashMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "KelSorn/platform/devices/Device.h"
#include "standins/assets/Asset.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/MapTools.h"
#include "tests/plugins/MapPeer.h"

namespace {

using Kel::Objects::IClone;
using Kel::Objects::KelDelete;
using namespace SornTest::MapTools;

// Appends in the order given, which the order tests rely on. A failed ASSERT_TRUE leaves only this
// helper, so the calling test would run on with fewer entries.
void AddKeys(Map& map, const std::vector<std::uint64_t>& keys)
{
    for (const std::uint64_t key : keys)
        ASSERT_TRUE(RecordTexture(map, Key(key), ValueFor(key)));
}

// Appends keys 1 to count, each with the value made from the same number. Starting at 1 keeps a
// filled entry distinct from a default one, whose key is null.
void FillList(List& list, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(list.Append(Entry{Key(i + 1), ValueFor(i + 1)}));
}

/// The keys of a list, in list order.
std::vector<std::uint64_t> Keys(const List& list)
{
    std::vector<std::uint64_t> keys;
    for (const auto& pair : Pairs(list))
        keys.push_back(pair.first);
    return keys;
}

// Comparing the returned text instead of a flag puts that text into the failure message.
void ExpectConsistent(const Map& map) { EXPECT_EQ(BrokenMapRule(map), ""); }

class HashMapTest : public ::testing::Test {
protected:
    // Checked after a derived fixture's members are gone, while the allocator
    // still counts.
    ~HashMapTest() override
    {
        EXPECT_EQ(mAllocator.Live(), 0) << "every block is given back";
        EXPECT_EQ(mAllocator.ForeignFrees(), 0) << "no block is freed twice or freed foreign";
    }

    // A base member is constructed before the members of a derived fixture, so the blocks that
    // MapCloneTest's map takes in its constructor are counted too.
    SornTest::CountingAllocator mAllocator;
};

TEST_F(HashMapTest, ConstructionSizesBucketsOrLeavesNone)
{
    // A failAt of -1 arms no failure. Otherwise it is the zero-based request to refuse, counted
    // from the FailAt call: 0 is the bucket array, 1 the first bucket's storage.
    struct Case {
        const char* why;
        int bucketCount;
        long failAt;
        int expectedBuckets;
        int firstBucketCapacity;
    };
    const Case cases[] = {
        {"the material translation's size", 41, -1, 41, 32},
        {"a single bucket", 1, -1, 1, 32},
        {"zero asks for nothing", 0, -1, 0, 0},
        {"a negative count cannot be allocated", -1, -1, 0, 0},
        {"the most negative count", INT_MIN, -1, 0, 0},
        {"bucket array refused: the map has no buckets", 41, 0, 0, 0},
        {"first bucket's storage refused: it stays without", 41, 1, 41, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Armed directly before the constructor, so that its first request is number 0.
        if (c.failAt >= 0)
            mAllocator.FailAt(c.failAt);
        {
            Map map(c.bucketCount);
            mAllocator.FailNothing();
            EXPECT_EQ(map.mBucketCount, c.expectedBuckets);
            EXPECT_EQ(map.mEntryCount, 0);
            EXPECT_EQ(map.Extension(), nullptr);
            EXPECT_EQ(map.ValueAt(0), nullptr);
            ExpectConsistent(map);
            for (int b = 0; b < map.mBucketCount; ++b) {
                EXPECT_EQ(map.mBuckets[b].mCount, 0);
                // FailAt refuses a single request. With request 1 refused, bucket 0 has capacity 0
                // while buckets 1 to 40 still get their room for 32.
                EXPECT_EQ(map.mBuckets[b].mCapacity, b == 0 ? c.firstBucketCapacity : 32);
            }
        }
        // The inner scope has ended, so the map is already destroyed and its blocks must be back
        // before the next case starts.
        EXPECT_EQ(mAllocator.Live(), 0);
    }
}

// The bucket rule rests on the full 64-bit value. A hash cut to 32 bits would turn 0x100000000
// into 0, and a mixing one would change the small keys.
TEST_F(HashMapTest, HashIsThePointerValueUnmixed)
{
    const std::uint64_t keys[] = {0, 1, 0x100000000u, 0x8000000000000000u, 0xFFFFFFFFFFFFFFFFu};
    for (const std::uint64_t key : keys)
        EXPECT_EQ(Kel::Objects::_Hasher<const IAssetInstance*>()(Key(key)), key);
}

// The large keys tell unsigned from signed arithmetic. 2^32 leaves 37 when divided by 41, so 2^32
// + 41 belongs in bucket 37, while its lower half alone is 41 and would give 0. As a signed number
// 2^63 would leave -8, which is no valid index.
TEST_F(HashMapTest, ResizePlacesKeysByUnsignedValueModuloCount)
{
    struct Case {
        const char* why;
        std::uint64_t key;
        int bucket;
    };
    const Case cases[] = {
        {"smallest non-null key", 1, 1},
        {"last bucket", 40, 40},
        {"the bucket count itself", 41, 0},
        {"a multiple of the bucket count", 41 * 1000, 0},
        {"upper half counts: 2^32 + 41 is 37, not 0", 0x100000029u, 37},
        {"highest bit set: 2^63 is 8, not -8", 0x8000000000000000u, 8},
        {"all bits set: 15, not -1", 0xFFFFFFFFFFFFFFFFu, 15},
        {"highest bit set and a multiple of 41: 0, not -16", 0xFFFFFFFFFFFFFFF0u, 0},
    };
    // With a single bucket every key starts in the same place, so the final positions are the work
    // of Resize alone and not of the earlier insertion.
    Map map(1);
    for (const Case& c : cases)
        ASSERT_TRUE(RecordTexture(map, Key(c.key), ValueFor(c.key)));
    ASSERT_TRUE(map.Resize(41));
    ExpectConsistent(map);
    EXPECT_EQ(map.mEntryCount, static_cast<int>(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Searches just the expected bucket. Together with the entry count checked above, a hit
        // for each of the eight distinct keys means that none was lost or stored twice.
        bool found = false;
        const Bucket& bucket = map.mBuckets[c.bucket];
        for (int i = 0; i < bucket.mCount; ++i)
            if (Bits(bucket.mData[i].mKey) == c.key) {
                found = true;
                EXPECT_EQ(bucket.mData[i].mValue, ValueFor(c.key)) << "the value moves with its key";
            }
        EXPECT_TRUE(found);
    }
}

// Resize walks the old buckets in index order and each list from its front, appending to the new
// buckets. Index order after a Resize therefore follows the old layout, not the order in which
// keys were first recorded.
TEST_F(HashMapTest, ResizeOrdersByOldBucketThenOldPosition)
{
    // Appended in this order into 41 buckets: old bucket 0 [287], 1 [1],
    // 7 [294, 7, 48], 8 [2^63], 14 [14, 55].
    const std::uint64_t high = 0x8000000000000000u;
    // Under 41 buckets, 287 is 7 * 41 and lands in 0, 294 and 48 both leave 7, and 55 leaves 14.
    // Under 7 buckets, 287, 294, 7 and 14 leave 0, 1 and 2^63 leave 1, and 48 and 55 leave 6.
    Map map(41);
    AddKeys(map, {14, 55, 294, 7, 48, 287, high, 1});
    ASSERT_TRUE(map.Resize(7));
    ExpectConsistent(map);
    EXPECT_EQ(map.mBucketCount, 7);
    EXPECT_EQ(map.mEntryCount, 8);

    struct Case {
        int bucket;
        std::vector<std::uint64_t> keys;
        const char* why;
    };
    const Case cases[] = {
        {0, {287, 294, 7, 14}, "old buckets 0, 7, 7, 14; 294 before 7 as in old bucket 7"},
        {1, {1, high}, "old bucket 1 before old bucket 8, against the append order"},
        {6, {48, 55}, "old bucket 7 before old bucket 14, against the append order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Keys(map.mBuckets[c.bucket]), c.keys);
    }
    for (const int empty : {2, 3, 4, 5})
        EXPECT_EQ(map.mBuckets[empty].mCount, 0);
    // One block for the new array and one for the storage of each of the 7 buckets, empty ones
    // included.
    EXPECT_EQ(mAllocator.Live(), 1 + 7) << "the old array and its storage are given back";
}

// A rebuild into the same number of buckets could give an equal snapshot, so the array and storage
// addresses and the request count are compared as well.
TEST_F(HashMapTest, ResizeToTheSameCountChangesNothing)
{
    Map map(41);
    // 3 and 44 share bucket 3, since 44 - 41 is 3, so the storage watched below holds two entries.
    AddKeys(map, {3, 44, 5});
    const Bucket* const buckets = map.mBuckets;
    const Entry* const storage = map.mBuckets[3].mData;
    const auto before = Snapshot(map);
    const long requests = mAllocator.Requests();

    EXPECT_TRUE(map.Resize(41));
    EXPECT_EQ(map.mBuckets, buckets);
    EXPECT_EQ(map.mBuckets[3].mData, storage);
    EXPECT_EQ(Snapshot(map), before);
    EXPECT_EQ(mAllocator.Requests(), requests);
}

// A map that holds entries needs at least one bucket. Zero and negative counts are turned down
// before anything is allocated or moved, so the caller keeps a fully usable map.
TEST_F(HashMapTest, ResizeRefusesCountsWithNoRoomForTheEntries)
{
    Map map(41);
    AddKeys(map, {3, 44, 5});
    const Bucket* const buckets = map.mBuckets;
    const auto before = Snapshot(map);
    const long requests = mAllocator.Requests();
    for (const int count : {0, -1, -41, INT_MIN}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(map.Resize(count));
        EXPECT_EQ(map.mBuckets, buckets);
        EXPECT_EQ(map.mBucketCount, 41);
        EXPECT_EQ(map.mEntryCount, 3);
        EXPECT_EQ(Snapshot(map), before);
    }
    EXPECT_EQ(mAllocator.Requests(), requests) << "no block is asked for an impossible count";
}

// Zero is accepted here because no entry would be lost. The second Resize(0) meets a count that is
// already right, and Resize(5) shows that a map without an array can be given buckets again.
TEST_F(HashMapTest, ResizeToZeroOfAnEmptyMapGivesTheBucketsBack)
{
    Map map(41);
    ASSERT_TRUE(map.Resize(0));
    EXPECT_EQ(map.mBuckets, nullptr);
    EXPECT_EQ(map.mBucketCount, 0);
    EXPECT_EQ(mAllocator.Live(), 0);
    EXPECT_TRUE(map.Resize(0));
    ASSERT_TRUE(map.Resize(5));
    EXPECT_EQ(map.mBucketCount, 5);
    ExpectConsistent(map);
}

// Once the new array exists, Resize reports true even if entries are dropped on the way. A caller
// has to compare mEntryCount to notice the loss, so that count must match what the buckets really
// hold.
TEST_F(HashMapTest, ResizeFailuresKeepTheEntryCountTrue)
{
    // Keys 1..40 in 3 buckets. Requests of a Resize: 0 the array, 1 .. n the
    // new buckets' storage, then growth.
    struct Case {
        const char* why;
        int bucketCount;
        long failAt;
        long failFrom;
        bool result;
        int entries;
        int firstCapacity;
    };
    // With one new bucket the entries arrive as 13 keys from old bucket 0, 14 from bucket 1, then
    // 2, 5, 8, 11, 14 and 17 from bucket 2. Key 17 is the 33rd: refused once, it is dropped, and
    // the next entry asks again and gets room for 64, which leaves 39. Refused for good, the list
    // stays at 32.
    const Case cases[] = {
        {"array refused: nothing changes", 7, 0, -1, false, 40, 32},
        {"new bucket 0 without storage: its 20 even keys are dropped", 2, 1, -1, true, 20, 0},
        {"growth refused once: only the 33rd entry is dropped", 1, 2, -1, true, 39, 64},
        {"growth refused for good: 32 entries stay", 1, -1, 2, true, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        {
            Map map(3);
            for (std::uint64_t key = 1; key <= 40; ++key)
                ASSERT_TRUE(RecordTexture(map, Key(key), ValueFor(key)));
            // Taken before a failure is armed. The 40 keys fill the three buckets with 13, 14 and
            // 13 entries, so the map has not grown and Resize starts from storage of 32 each.
            const auto before = Snapshot(map);
            if (c.failAt >= 0)
                mAllocator.FailAt(c.failAt);
            if (c.failFrom >= 0)
                mAllocator.FailFrom(c.failFrom);
            EXPECT_EQ(map.Resize(c.bucketCount), c.result);
            // Disarmed before the checks, so that a leftover refusal cannot reach a later request.
            mAllocator.FailNothing();
            ExpectConsistent(map);
            EXPECT_EQ(map.mEntryCount, c.entries);
            EXPECT_EQ(map.mBuckets[0].mCapacity, c.firstCapacity);
            if (!c.result) {
                EXPECT_EQ(Snapshot(map), before);
            } else {
                EXPECT_EQ(map.mBucketCount, c.bucketCount);
            }
        }
        EXPECT_EQ(mAllocator.Live(), 0);
    }
}

// ValueAt treats the buckets as one sequence: it goes through them from bucket 0 up and returns
// the address of the value inside the list. 5 and 10 leave 0 and 3 leaves 3, so the index order is
// 5, 10, 3 although 3 was recorded second.
TEST_F(HashMapTest, ValueAtRunsThroughBucketsInListOrder)
{
    // Two entries in bucket 0 and one in bucket 3 of 5.
    Map map(5);
    AddKeys(map, {5, 3, 10});
    struct Case {
        int index;
        std::uint64_t key; // 0: no entry
        const char* why;
    };
    const Case cases[] = {
        {-1, 0, "below 0"},
        {INT_MIN, 0, "most negative"},
        {0, 5, "first entry of the first bucket"},
        {1, 10, "bucket 0 in list order"},
        {2, 3, "on into bucket 3"},
        {3, 0, "equal to the entry count"},
        {INT_MAX, 0, "far past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TextureInstance** const value = map.ValueAt(c.index);
        if (c.key == 0) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, ValueFor(c.key));
    }

    // A value that no entry holds yet, so finding it in bucket 3 proves that the write went
    // through the returned pointer.
    TextureInstance* const replaced = ValueFor(99);
    *map.ValueAt(2) = replaced;
    EXPECT_EQ(map.mBuckets[3].mData[0].mValue, replaced) << "the pointer is into the bucket's storage";

    // Index 3 now passes the check against the entry count, and the walk runs out of buckets
    // instead. That path must end in null too, not in a read past the array.
    ++map.mEntryCount;
    EXPECT_EQ(map.ValueAt(3), nullptr) << "a count above the entries held finds no bucket";
    --map.mEntryCount;
}

TEST_F(HashMapTest, ValueAtSkipsLeadingEmptyBuckets)
{
    Map map(5);
    // 7 leaves 2 and 4 leaves 4, so buckets 0 and 1 are empty and must use up no index.
    AddKeys(map, {4, 7});
    ASSERT_NE(map.ValueAt(0), nullptr);
    EXPECT_EQ(*map.ValueAt(0), ValueFor(7)) << "bucket 2 comes before bucket 4";
    EXPECT_EQ(*map.ValueAt(1), ValueFor(4));
}

TEST_F(HashMapTest, AppendDoublesFullStorageAndKeepsPositions)
{
    Bucket bucket;
    // Remembered to show that the entries are not moved while the reserved room lasts. Past 32 the
    // storage is replaced, and pointers into the old block no longer hold.
    const Entry* const initial = bucket.mData;
    struct Case {
        int appended;
        int capacity;
        const char* why;
    };
    const Case cases[] = {
        {32, 32, "the reserved room is used first"},
        {33, 64, "the 33rd entry doubles"},
        {64, 64, "full again"},
        {65, 128, "and doubles again"},
    };
    int appended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The counter lives outside the loop over the cases, so each case continues with the same
        // bucket and its number is a running total.
        for (; appended < c.appended; ++appended)
            ASSERT_TRUE(bucket.Append(Entry{Key(appended + 1), ValueFor(appended + 1)}));
        EXPECT_EQ(bucket.mCount, c.appended);
        EXPECT_EQ(bucket.mCapacity, c.capacity);
        if (c.capacity == 32) {
            EXPECT_EQ(bucket.mData, initial);
        }
        // Every entry is read again after each growth, since doubling has to carry over both keys
        // and values at their old positions.
        for (int i = 0; i < bucket.mCount; ++i) {
            EXPECT_EQ(Bits(bucket.mData[i].mKey), static_cast<std::uint64_t>(i + 1));
            EXPECT_EQ(bucket.mData[i].mValue, ValueFor(i + 1));
        }
    }
}

// A refused growth costs the new entry and nothing else. FailAt is used up by that one request, so
// key 34 gets the doubled storage and takes the place key 33 would have had.
TEST_F(HashMapTest, AppendDropsTheEntryWhenNoRoomCanBeHad)
{
    Bucket bucket;
    FillList(bucket, 32);
    const Entry* const storage = bucket.mData;
    mAllocator.FailAt(0);
    EXPECT_FALSE(bucket.Append(Entry{Key(33), ValueFor(33)}));
    EXPECT_EQ(bucket.mCount, 32);
    EXPECT_EQ(bucket.mCapacity, 32);
    EXPECT_EQ(bucket.mData, storage);
    EXPECT_TRUE(bucket.Append(Entry{Key(34), ValueFor(34)})) << "the next entry tries again";
    EXPECT_EQ(bucket.mCapacity, 64);
}

// INT_MAX / 2 is 1073741823 and doubles to 2147483646, which still fits an int. One more doubles
// to 2^31, which does not, so Append has to give up before it computes a size or asks for a block.
TEST_F(HashMapTest, AppendNeverDoublesPastA32BitCapacity)
{
    // Counts set by hand: these lists have no storage, so no entry may be
    // written; each Append must drop without touching mData.
    struct Case {
        int capacity;
        long requests;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, "a bucket whose first block was refused stays without storage"},
        {INT_MAX / 2 + 1, 0, "doubling would overflow: dropped without asking"},
        {INT_MAX, 0, "the largest capacity"},
        {INT_MAX / 2, 1, "the largest that doubles: asked for, refused here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        List list;
        // Equal count and capacity make the list look full, which sends Append to its growth step
        // without a billion real entries.
        list.mCount = list.mCapacity = c.capacity;
        // Keeps the one case that does ask from obtaining a huge block. A refused request still
        // counts, which is how the 1 is observed.
        mAllocator.FailFrom(0);
        const long before = mAllocator.Requests();
        EXPECT_FALSE(list.Append(Entry{Key(1), ValueFor(1)}));
        EXPECT_EQ(mAllocator.Requests() - before, c.requests);
        EXPECT_EQ(list.mCount, c.capacity);
        mAllocator.FailNothing();
        // The list owns no storage, so its counts go back to zero before the destructor runs.
        list.mCount = list.mCapacity = 0;
    }
}

// Reserve sets the capacity to the number asked for, with no rounding or minimum, and it can
// shrink. Asking for 3 with five entries keeps keys 1, 2 and 3 and loses the last two, so it is
// not a harmless hint as in std::vector.
TEST_F(HashMapTest, ReserveGivesExactlyTheCapacity)
{
    // Each case starts from a bucket holding keys 1..5 in room for 32.
    struct Case {
        const char* why;
        int capacity;
        long failAt;
        bool result;
        int count;
        int resultCapacity;
        long requests;
    };
    const Case cases[] = {
        {"the current capacity: nothing changes", 32, -1, true, 5, 32, 0},
        {"below the count cuts entries off the end", 3, -1, true, 3, 3, 1},
        {"exactly the count", 5, -1, true, 5, 5, 1},
        {"larger keeps every entry", 64, -1, true, 5, 64, 1},
        {"zero gives the storage back", 0, -1, true, 0, 0, 0},
        {"negative is refused", -1, -1, false, 5, 32, 0},
        {"most negative is refused", INT_MIN, -1, false, 5, 32, 0},
        {"a refused block changes nothing", 64, 0, false, 5, 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bucket bucket;
        FillList(bucket, 5);
        const Entry* const storage = bucket.mData;
        if (c.failAt >= 0)
            mAllocator.FailAt(c.failAt);
        const long before = mAllocator.Requests();
        EXPECT_EQ(bucket.Reserve(c.capacity), c.result);
        mAllocator.FailNothing();
        EXPECT_EQ(mAllocator.Requests() - before, c.requests);
        EXPECT_EQ(bucket.mCount, c.count);
        EXPECT_EQ(bucket.mCapacity, c.resultCapacity);
        // Storage is null exactly when the capacity is zero, so giving room back leaves no empty
        // block behind.
        EXPECT_EQ(bucket.mData == nullptr, c.resultCapacity == 0);
        if (!c.result || c.capacity == 32) {
            EXPECT_EQ(bucket.mData, storage);
        }
        for (int i = 0; i < bucket.mCount; ++i)
            EXPECT_EQ(Bits(bucket.mData[i].mKey), static_cast<std::uint64_t>(i + 1));
        // Runs only for cases that ask for a block. After growth to 64 it reads places 5 to 63,
        // and for the refused block the old room from 5 to 31, which must hold default entries as
        // well.
        for (int i = bucket.mCount; i < bucket.mCapacity && c.requests > 0; ++i) {
            EXPECT_EQ(bucket.mData[i].mKey, nullptr);
            EXPECT_EQ(bucket.mData[i].mValue, nullptr) << "new room holds default entries";
        }
    }
}

// A copy reserves the source's capacity, so 33 entries in room for 64 give another 64. Clone
// returns a plain list even when called on a bucket, so code that receives it must not cast it to
// the bucket's type.
TEST_F(HashMapTest, ListCopyTakesCapacityAndCloneIsAPlainList)
{
    Bucket source;
    FillList(source, 33);
    ASSERT_EQ(source.mCapacity, 64);

    const List copy(source);
    EXPECT_EQ(copy.mCapacity, 64) << "the source's capacity, not its count";
    EXPECT_EQ(Keys(copy), Keys(source));
    EXPECT_NE(copy.mData, source.mData);

    List* const clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(typeid(*clone) == typeid(List)) << "never a ValueList";
    EXPECT_EQ(clone->mCapacity, 64);
    EXPECT_EQ(Keys(*clone), Keys(source));
    for (int i = 0; i < clone->mCount; ++i)
        EXPECT_EQ(clone->mData[i].mValue, source.mData[i].mValue);
    // Deleted through the interface pointer, which works only if the destructor is virtual and the
    // object came from the same allocator.
    KelDelete(static_cast<IClone*>(clone));

    const List empty;
    // Copying a list of capacity 0 must not ask for a block of size zero.
    const long before = mAllocator.Requests();
    const List emptyCopy(empty);
    EXPECT_EQ(emptyCopy.mData, nullptr);
    EXPECT_EQ(mAllocator.Requests(), before);
}

// Clone makes two requests, first the object and then its storage. Losing the first gives null,
// losing the second gives a valid but empty list, so a non-null result does not prove that the
// entries were copied.
TEST_F(HashMapTest, ListCloneFailures)
{
    Bucket source;
    FillList(source, 5);

    mAllocator.FailAt(0);
    EXPECT_EQ(source.Clone(), nullptr) << "object refused";

    mAllocator.FailAt(1);
    List* const clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->mData, nullptr) << "storage refused: an empty list";
    EXPECT_EQ(clone->mCount, 0);
    EXPECT_EQ(clone->mCapacity, 0);
    KelDelete(clone);
}

/// A map of 3 buckets holding 2, 33 and 1 entries: bucket 1 has grown once.
class MapCloneTest : public HashMapTest {
protected:
    void SetUp() override
    {
        // 3 and 6 go to bucket 0 and 2 to bucket 2. The loop then records 4, 7 and so on up to
        // 100, which are 33 keys that all leave 1 when divided by 3, and the 33rd makes bucket 1
        // double.
        AddKeys(mSource, {3, 6, 2});
        for (std::uint64_t key = 4; key < 4 + 3 * 33; key += 3)
            ASSERT_TRUE(RecordTexture(mSource, Key(key), ValueFor(key)));
        ASSERT_EQ(mSource.mEntryCount, 36);
        ASSERT_EQ(mSource.mBuckets[1].mCapacity, 64);
    }
    Map mSource{3};
};

TEST_F(MapCloneTest, CloneCopiesBucketsAndPositionsAndStaysApart)
{
    const auto before = Snapshot(mSource);
    // Called through the base type so that the virtual call has to find the map's own override.
    // The cast below then confirms the real type.
    IClone* const base = static_cast<const IClone&>(mSource).Clone();
    Map* const clone = dynamic_cast<Map*>(base);
    ASSERT_NE(clone, nullptr) << "the map's Clone through the interface slot";

    EXPECT_EQ(clone->mBucketCount, 3);
    EXPECT_EQ(clone->mEntryCount, 36);
    EXPECT_EQ(Snapshot(*clone), before) << "same keys and values in the same buckets and positions";
    for (int b = 0; b < 3; ++b) {
        EXPECT_NE(clone->mBuckets[b].mData, mSource.mBuckets[b].mData);
        EXPECT_EQ(clone->mBuckets[b].mCapacity, mSource.mBuckets[b].mCapacity);
    }

    // Three kinds of change are tried on the copy: a new entry in bucket 0, a value overwritten in
    // place, and storage replaced by cutting bucket 1 from 33 entries to 1. Shared storage would
    // show at least one of them in the source.
    ASSERT_TRUE(RecordTexture(*clone, Key(9), ValueFor(9)));
    *clone->ValueAt(0) = ValueFor(1000);
    clone->mBuckets[1].Reserve(1);
    EXPECT_EQ(Snapshot(mSource), before) << "changing the copy leaves the source alone";

    // Counted after the changes. Reserve exchanged one block for another, so the copy still owns
    // five: the object, the array and three buckets' storage.
    const long live = mAllocator.Live();
    KelDelete(base);
    EXPECT_EQ(mAllocator.Live(), live - 1 - 1 - 3) << "object, array and storage given back";
}

// A peer built without the map's header reaches each virtual operation by its
// slot: the map's destructor, Clone and third operation; a bucket's destructor and Clone.
TEST_F(MapCloneTest, PeerBuiltApartReachesEachVirtualOperationByItsSlot)
{
    const auto before = Snapshot(mSource);
    const long requests = mAllocator.Requests();
    EXPECT_EQ(SornMapPeerThird(&mSource), nullptr);
    EXPECT_EQ(mAllocator.Requests(), requests) << "the third operation allocates nothing";
    EXPECT_EQ(Snapshot(mSource), before) << "and changes nothing";

    // The baseline is taken before either copy is made, so the check at the end covers the map's
    // object, array and storage as well as the separate list.
    const long live = mAllocator.Live();
    Map* const clone = static_cast<Map*>(SornMapPeerClone(&mSource));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(typeid(*clone), typeid(Map));
    EXPECT_EQ(clone->mEntryCount, 36);
    EXPECT_EQ(Snapshot(*clone), before);

    List* const list = static_cast<List*>(SornMapPeerCloneList(&mSource.mBuckets[1]));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(typeid(*list), typeid(List)) << "a bucket's copy is a plain list";
    EXPECT_EQ(list->mCapacity, 64);
    EXPECT_EQ(Pairs(*list), Pairs(mSource.mBuckets[1]));

    SornMapPeerDestroyList(list);
    SornMapPeerDestroy(clone);
    EXPECT_EQ(mAllocator.Live(), live) << "each destructor gave back the storage it owned";
    EXPECT_EQ(Snapshot(mSource), before);
}

// A clone's buckets start with room for 32 and grow as entries arrive, which is why copying bucket
// 1 needs a sixth request. A bucket that got no storage drops its entries without asking again,
// and the buckets after it are still filled.
TEST_F(MapCloneTest, CloneFailuresKeepTheEntryCountTrue)
{
    // Requests of a Clone: 0 the object, 1 the array, 2..4 the buckets'
    // storage, 5 growth of bucket 1 at its 33rd entry.
    struct Case {
        const char* why;
        long failAt;
        bool made;
        int bucketCount;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {"object refused", 0, false, 0, {}},
        {"array refused: an empty map without buckets", 1, true, 0, {}},
        {"bucket 0 without storage takes none", 2, true, 3, {0, 33, 1}},
        {"bucket 1 without storage takes none", 3, true, 3, {2, 0, 1}},
        {"growth of bucket 1 refused: its 33rd entry is dropped", 5, true, 3, {2, 32, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Holds the blocks of the source map, which outlive each case. Returning to this number
        // shows that a partly failed clone leaks nothing.
        const long live = mAllocator.Live();
        mAllocator.FailAt(c.failAt);
        Map* const clone = mSource.Clone();
        mAllocator.FailNothing();
        ASSERT_EQ(clone != nullptr, c.made);
        if (clone) {
            ExpectConsistent(*clone);
            EXPECT_EQ(clone->mBucketCount, c.bucketCount);
            for (int b = 0; b < clone->mBucketCount; ++b)
                EXPECT_EQ(clone->mBuckets[b].mCount, c.counts[b]) << b;
            KelDelete(clone);
        }
        EXPECT_EQ(mAllocator.Live(), live);
    }
}

// The map borrows both pointers. Destroying it must free its own blocks without deleting a value
// or calling into a key, because the owners here still use them.
TEST_F(HashMapTest, DestroyingAMapLeavesKeysAndValuesAlone)
{
    // One bucket, so that its storage grows past the first 32 entries.
    constexpr int kEntries = 40;
    // The vectors own the objects, which come from the ordinary heap and so do not appear in the
    // allocator's count. That is why Live can be 0 while they still exist.
    std::vector<std::unique_ptr<norvane::platform::assets::Asset>> assets;
    std::vector<std::unique_ptr<TextureInstance>> textures;
    // Placed with the object model's allocator, because KelDelete gives the block back there. A
    // refused block yields null, hence the check.
    Map* const map = new (Kel::Objects::ObjModel::mDefaultAllocator) Map(1);
    ASSERT_NE(map, nullptr);
    for (int i = 0; i < kEntries; ++i) {
        assets.push_back(std::make_unique<norvane::platform::assets::Asset>());
        // Each texture gets its own size, for example 1 by 1 and then 2 by 3, so that a mixed-up
        // or overwritten object is noticed afterwards.
        textures.push_back(std::make_unique<TextureInstance>(i + 1, 2 * i + 1));
        ASSERT_TRUE(RecordTexture(*map, assets.back().get(), textures.back().get()));
    }
    ASSERT_EQ(map->mBuckets[0].mCapacity, 64);

    KelDelete(static_cast<IClone*>(map));
    EXPECT_EQ(mAllocator.Live(), 0);
    for (int i = 0; i < kEntries; ++i) {
        EXPECT_EQ(textures[i]->Width(), i + 1);
        EXPECT_EQ(textures[i]->Height(), 2 * i + 1);
        EXPECT_EQ(textures[i]->AttachmentCount(), 0u);
        // The query counters stay at zero because the map uses a key's address and does not call
        // the object behind it, neither when recording nor while growing or being destroyed.
        EXPECT_EQ(assets[i]->ListQueries() + assets[i]->TypeInfoQueries() + assets[i]->KeywordQueries(), 0);
    }
}

} // namespace

// Recording textures in the procedural texture map and visiting them in index
// order, checked against the map tools' own bucket rule and snapshots.
#include "KelSorn/containers/TextureMapRecording.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/CountingAllocator.h"
#include "tests/support/MapTools.h"

namespace {

using namespace SornTest::MapTools;

// Runs each test with a counting allocator that can refuse a chosen request, so failed allocations
// can be staged and leaked blocks noticed.
class TextureMapRecordingTest : public ::testing::Test {
protected:
    // The checks sit in the destructor because the maps local to a test body are gone by then,
    // while mAllocator, a member, is destroyed only after this body has run.
    ~TextureMapRecordingTest() override
    {
        EXPECT_EQ(mAllocator.Live(), 0) << "every block is given back";
        EXPECT_EQ(mAllocator.ForeignFrees(), 0);
    }

    SornTest::CountingAllocator mAllocator;
};

TEST_F(TextureMapRecordingTest, RecordsInTheKeysBucketOrLeavesTheMapAlone)
{
    // 2^20 leaves remainder 1 when divided by 41, so 2^63 leaves 2^3 = 8 and 2^64 - 1 leaves 16 -
    // 1 = 15. Taken as signed, the same bits would give -8 and -1, which are no bucket indices.
    constexpr std::uint64_t kHigh = 0x8000000000000000u;
    struct Case {
        const char* why;
        int buckets;
        // A negative number here or in failAtRecord refuses nothing.
        long failAtConstruction; // request refused while the map is made: 0 its bucket array, 1 bucket 0's storage
        int fillBucketZero;      // entries put in bucket 0 first
        long failAtRecord;       // request refused while recording
        std::uint64_t key;
        bool withValue;
        bool recorded;
        // 0 stands for a bucket without storage, -1 for a map that ends up with no buckets.
        int capacityAfter; // of the key's bucket, when there is one
    };
    const Case cases[] = {
        {"smallest non-null key", 41, -1, 0, -1, 1, true, true, 32},
        {"a multiple of the bucket count lies in bucket 0", 41, -1, 0, -1, 41 * 8, true, true, 32},
        {"highest bit set counts as unsigned: bucket 8, not -8", 41, -1, 0, -1, kHigh, true, true, 32},
        {"all bits set: bucket 15, not -1", 41, -1, 0, -1, ~std::uint64_t{0}, true, true, 32},
        {"the 33rd entry of a bucket grows it and is kept", 41, -1, 32, -1, 41 * 100, true, true, 64},
        {"growth refused: the entry is dropped", 41, -1, 32, 0, 41 * 100, true, false, 32},
        {"a bucket without storage takes nothing", 41, 1, 0, -1, 41, true, false, 0},
        {"a map without buckets takes nothing", 0, -1, 0, -1, 5, true, false, -1},
        {"a map whose bucket array was refused", 41, 0, 0, -1, 5, true, false, -1},
        {"a null asset is no key", 41, -1, 0, -1, 0, true, false, 32},
        {"a null texture is no value", 41, -1, 0, -1, 7, false, false, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.failAtConstruction >= 0)
            mAllocator.FailAt(c.failAtConstruction);
        Map map(c.buckets);
        // Lifted before the filling below, so that only the chosen request of the constructor can
        // be refused.
        mAllocator.FailNothing();
        // Keys 41, 82, ... are multiples of 41 and all land in bucket 0; 32 of them use up its
        // first capacity, so the next entry has to grow it.
        for (int i = 1; i <= c.fillBucketZero; ++i)
            ASSERT_TRUE(RecordTexture(map, Key(41u * i), ValueFor(41u * i)));
        const Contents before = Snapshot(map);
        const int entriesBefore = map.mEntryCount;

        // Set only after the filling, so request 0 is the growth that the tested call itself asks
        // for.
        if (c.failAtRecord >= 0)
            mAllocator.FailAt(c.failAtRecord);
        TextureInstance* const value = c.withValue ? ValueFor(c.key) : nullptr;
        EXPECT_EQ(RecordTexture(map, Key(c.key), value), c.recorded);
        mAllocator.FailNothing();

        EXPECT_EQ(BrokenMapRule(map), "");
        Contents expected = before;
        // The bucket is worked out only for a recorded entry, since a map without buckets has no
        // bucket for the key.
        if (c.recorded)
            expected[static_cast<std::size_t>(BucketOf(c.key, map.mBucketCount))].emplace_back(c.key, Bits(value));
        EXPECT_EQ(Snapshot(map), expected) << "appended at the end of the key's bucket, or nothing changed";
        EXPECT_EQ(map.mEntryCount, entriesBefore + (c.recorded ? 1 : 0));
        if (map.mBucketCount > 0) {
            EXPECT_EQ(map.mBuckets[BucketOf(c.key, map.mBucketCount)].mCapacity, c.capacityAfter);
        } else {
            EXPECT_EQ(c.capacityAfter, -1) << "the case expected buckets";
        }
    }
}

TEST_F(TextureMapRecordingTest, VisitsWhatValueAtGivesInIndexOrder)
{
    struct Case {
        const char* why;
        int buckets;
        int entries; // recorded with keys 8 apart, from 0x10000
        // Changes the filled map by hand. The change stays until the map is destroyed, and the
        // fixture still expects every block back, so freeing must not depend on these counts.
        void (*afterFilling)(Map&);
    };
    const Case cases[] = {
        {"an empty map", 41, 0, [](Map&) {}},
        {"no buckets, with an entry count set by hand", 0, 0, [](Map& map) { map.mEntryCount = 3; }},
        {"one entry behind empty buckets", 41, 1, [](Map&) {}},
        // Keys 8 apart fall in every bucket of 41, two or three to a bucket, so
        // the index order is neither the recording order nor the keys'.
        {"entries in every bucket", 41, 100, [](Map&) {}},
        {"a bucket grown past its first storage", 1, 40, [](Map&) {}},
        {"a null value is visited in its place", 41, 100, [](Map& map) { map.mBuckets[5].mData[1].mValue = nullptr; }},
        {"entry count below the entries held", 41, 100, [](Map& map) { map.mEntryCount -= 37; }},
        {"entry count above the entries held", 41, 100, [](Map& map) { map.mEntryCount += 5; }},
        {"a bucket's count below zero", 41, 100, [](Map& map) { map.mBuckets[3].mCount = -2; }},
        {"bucket counts whose sum leaves 32 bits", 41, 100,
         [](Map& map) {
             // Two such counts already add up to -2^32, beyond what a 32-bit int holds.
             for (int b = 0; b < map.mBucketCount; ++b)
                 map.mBuckets[b].mCount = INT_MIN;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Map map(c.buckets);
        for (int i = 0; i < c.entries; ++i) {
            // 0x10000 leaves remainder 18 for 41 buckets, so the keys go to buckets 18, 26, 34, 1
            // and so on, returning to 18 after 41 keys. With 100 keys, 18 buckets hold three
            // entries and 23 hold two, so the second entry altered in bucket 5 exists.
            const std::uint64_t key = 0x10000 + 8u * static_cast<std::uint64_t>(i);
            ASSERT_TRUE(RecordTexture(map, Key(key), ValueFor(key)));
        }
        // Taken before afterFilling, so it holds what was recorded and not the altered state.
        const Contents recorded = Snapshot(map);
        c.afterFilling(map);

        std::vector<TextureInstance*> visited;
        VisitInIndexOrder(map, [&](TextureInstance* value) { visited.push_back(value); });
        std::vector<TextureInstance*> byIndex;
        // ValueAt gives the address of a value: a null address adds nothing, while a stored null
        // value is still listed.
        for (int i = 0; i < map.mEntryCount; ++i)
            if (TextureInstance** const value = map.ValueAt(i))
                byIndex.push_back(*value);
        EXPECT_EQ(visited, byIndex);

        // A map altered so that it breaks the rules is compared with ValueAt alone; only an intact
        // one must also match the recorded contents.
        if (BrokenMapRule(map).empty()) {
            std::vector<TextureInstance*> bucketByBucket;
            for (const auto& bucket : recorded)
                for (const auto& pair : bucket)
                    bucketByBucket.push_back(reinterpret_cast<TextureInstance*>(pair.second));
            EXPECT_EQ(visited, bucketByBucket) << "buckets from the first, each in recording order";
        }
    }
}

} // namespace

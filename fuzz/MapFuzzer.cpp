// Drives a procedural texture map through a sequence of operations read from
// the input (textures recorded as a module records them, module-side
// truncations that keep the invariants, Resize, Clone, ValueAt, bucket Reserve
// and Clone, allocations refused on request) against a plain model, and checks
// every invariant and the index-order visit after each step.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/CountingAllocator.h"
#include "tests/support/MapTools.h"

namespace {

using namespace SornTest::MapTools;
using Kel::Objects::KelDelete;
using Kel::Objects::ObjModel;
using Pair = std::pair<std::uint64_t, std::uint64_t>;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "map fuzzer: %s\n", what.c_str());
    std::abort();
}

void Check(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    bool Empty() const { return mAt >= mSize; }
    std::uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

/// A key with few distinct values, so that buckets collide and grow; some have the highest bit set.
std::uint64_t ReadKey(Input& in)
{
    const std::uint8_t shape = in.Byte();
    const std::uint64_t small = in.Word() % 512;
    switch (shape % 4) {
    case 0:
        return small + 1;
    case 1:
        return (small + 1) * 41; // all in bucket 0 of the usual 41
    case 2:
        return (std::uint64_t{1} << 63) | small;
    default:
        return (small + 1) * 8; // aligned, as real pointers are
    }
}

Contents Redistribute(const Contents& from, int count)
{
    Contents to(static_cast<std::size_t>(count));
    for (const auto& bucket : from)
        for (const Pair& pair : bucket)
            to[static_cast<std::size_t>(BucketOf(pair.first, count))].push_back(pair);
    return to;
}

std::size_t Total(const Contents& contents)
{
    std::size_t total = 0;
    for (const auto& bucket : contents)
        total += bucket.size();
    return total;
}

/// Each of the map's buckets holds what is left of the model's same bucket after some drops.
void CheckKeptFrom(const Map& map, const Contents& model)
{
    const Contents actual = Snapshot(map);
    Check(actual.size() == model.size(), "bucket count differs from the model");
    for (std::size_t b = 0; b < model.size(); ++b)
        Check(IsSubsequence(actual[b], model[b]), "entries appeared or changed order");
}

/// Whether VisitInIndexOrder gives the model's values, buckets from the first and each in order.
bool VisitsInModelOrder(const Map& map, const Contents& model)
{
    std::vector<std::uint64_t> visited;
    VisitInIndexOrder(map, [&](TextureInstance* value) { visited.push_back(Bits(value)); });
    std::vector<std::uint64_t> expected;
    for (const auto& bucket : model)
        for (const Pair& pair : bucket)
            expected.push_back(pair.second);
    return visited == expected;
}

/// The entry at index in the map's index order, from the model.
const Pair* ModelAt(const Contents& model, int index)
{
    if (index < 0)
        return nullptr;
    for (const auto& bucket : model) {
        if (static_cast<std::size_t>(index) < bucket.size())
            return &bucket[static_cast<std::size_t>(index)];
        index -= static_cast<int>(bucket.size());
    }
    return nullptr;
}

void Run(Input& in, SornTest::CountingAllocator& allocator)
{
    Map* map = new (ObjModel::mDefaultAllocator) Map(1 + in.Byte() % 64);
    Check(map != nullptr, "no map");
    Contents model = Snapshot(*map);

    while (!in.Empty()) {
        // Refuse allocations during this step when asked: one, or all from one on.
        const std::uint8_t op = in.Byte();
        const bool refuse = op & 0x80;
        if (refuse) {
            const long at = in.Byte() % 8;
            (op & 0x40) ? allocator.FailFrom(at) : allocator.FailAt(at);
        }
        const long failuresBefore = allocator.Failures();
        switch (op % 8) {
        case 0:
        case 1: { // a module records a texture
            const std::uint64_t key = ReadKey(in);
            const bool added = RecordTexture(*map, Key(key), ValueFor(key));
            if (added) {
                Check(map->mBucketCount > 0, "added without buckets");
                model[static_cast<std::size_t>(BucketOf(key, map->mBucketCount))].emplace_back(key,
                                                                                              Bits(ValueFor(key)));
            } else if (map->mBucketCount > 0) {
                const Bucket& bucket = map->mBuckets[BucketOf(key, map->mBucketCount)];
                Check(bucket.mCapacity == 0 || allocator.Failures() > failuresBefore,
                      "an entry was dropped although there was room");
            }
            break;
        }
        case 2: { // Resize, with some counts that must be refused
            const std::uint8_t byte = in.Byte();
            const int count = byte >= 250 ? -static_cast<int>(byte - 249) : byte % 100;
            const Contents before = model;
            const int old = map->mBucketCount;
            const bool resized = map->Resize(count);
            const bool refused = allocator.Failures() > failuresBefore;
            if (count == old) {
                Check(resized && Snapshot(*map) == before, "Resize to the same count changed the map");
            } else if (!resized) {
                Check(count < 0 || refused || (count == 0 && Total(before) != 0), "Resize refused without cause");
                Check(Snapshot(*map) == before, "a refused Resize changed the map");
            } else {
                Check(count >= 0 && map->mBucketCount == count, "Resize gave another count");
                const Contents expected = Redistribute(before, count);
                if (refused) {
                    CheckKeptFrom(*map, expected);
                    model = Snapshot(*map);
                } else {
                    Check(Snapshot(*map) == expected, "Resize moved entries elsewhere");
                    model = expected;
                }
            }
            break;
        }
        case 3: { // Clone, then carry on with the copy or the source
            Map* const clone = map->Clone();
            Check(Snapshot(*map) == model, "Clone changed its source");
            const bool refused = allocator.Failures() > failuresBefore;
            if (!clone) {
                Check(refused, "Clone answered null without cause");
                break;
            }
            Check(BrokenMapRule(*clone).empty(), "the copy breaks a rule");
            if (refused) {
                Check(clone->mBucketCount == map->mBucketCount || clone->mBucketCount == 0,
                      "the copy has another bucket count");
                if (clone->mBucketCount != 0)
                    CheckKeptFrom(*clone, model);
            } else {
                Check(Snapshot(*clone) == model, "the copy differs from its source");
            }
            if (in.Byte() & 1) {
                KelDelete(map);
                map = clone;
                model = Snapshot(*map);
            } else {
                KelDelete(clone);
            }
            break;
        }
        case 4: { // ValueAt, also just outside the entries
            const int index = static_cast<int>(in.Byte()) - 1;
            TextureInstance** const value = map->ValueAt(index);
            const Pair* const expected = ModelAt(model, index);
            Check((value == nullptr) == (expected == nullptr), "ValueAt found another entry");
            Check(!value || Bits(*value) == expected->second, "ValueAt answered another value");
            break;
        }
        case 5: { // a module truncates a bucket with Reserve, keeping the entry count true
            if (map->mBucketCount == 0)
                break;
            const int b = in.Byte() % map->mBucketCount;
            const int capacity = in.Byte() % 80;
            Bucket& bucket = map->mBuckets[b];
            const int before = bucket.mCount;
            if (bucket.Reserve(capacity)) {
                Check(bucket.mCapacity == capacity, "Reserve gave another capacity");
                map->mEntryCount -= before - bucket.mCount;
                model[static_cast<std::size_t>(b)].resize(static_cast<std::size_t>(bucket.mCount));
            } else {
                Check(allocator.Failures() > failuresBefore, "Reserve refused without cause");
            }
            break;
        }
        case 6: { // a bucket's Clone is a plain list with the same capacity and entries
            if (map->mBucketCount == 0)
                break;
            const Bucket& bucket = map->mBuckets[in.Byte() % map->mBucketCount];
            List* const copy = bucket.Clone();
            const bool refused = allocator.Failures() > failuresBefore;
            Check(copy || refused, "a list Clone answered null without cause");
            if (copy) {
                Check(BrokenListRule(*copy).empty(), "the list copy breaks a rule");
                Check(refused ? copy->mCount == 0 || Pairs(*copy) == Pairs(bucket) : Pairs(*copy) == Pairs(bucket),
                      "the list copy differs");
                Check(refused || copy->mCapacity == bucket.mCapacity, "the list copy has another capacity");
                KelDelete(copy);
            }
            break;
        }
        default: // an empty step: the refusal, if any, falls on nothing
            break;
        }
        allocator.FailNothing();
        const std::string broken = BrokenMapRule(*map);
        if (!broken.empty())
            Fail(broken);
        Check(Snapshot(*map) == model, "the map differs from the model");
        Check(VisitsInModelOrder(*map, model), "the visit left the index order");
    }
    KelDelete(map);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SornTest::CountingAllocator allocator;
    Input in(data, size);
    Run(in, allocator);
    Check(allocator.Live() == 0, "a block was not given back");
    Check(allocator.ForeignFrees() == 0, "a block was freed twice or freed foreign");
    return 0;
}

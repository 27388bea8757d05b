// A counting, failing allocator installed as the object model's default: tests
// see every block the library takes and gives back, and make allocations fail.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "KelSorn/platform/objects/Allocator.h"
#include "tests/support/BlockLedger.h"

namespace SornTest {

class CountingAllocator final : public Kel::Objects::IMemoryAllocator {
public:
    /// Installs itself as the default allocator until destroyed.
    CountingAllocator() : mPrevious(Kel::Objects::ObjModel::mDefaultAllocator)
    {
        Kel::Objects::ObjModel::mDefaultAllocator = this;
    }
    ~CountingAllocator() { Kel::Objects::ObjModel::mDefaultAllocator = mPrevious; }

    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;

    void* Allocate(std::size_t size) noexcept override
    {
        std::lock_guard<std::mutex> lock(mLedger.mutex);
        if (mLedger.Refuse(size))
            return nullptr;
        void* block = std::malloc(size ? size : 1);
        mLedger.Taken(block);
        return block;
    }

    void Free(void* block) noexcept override
    {
        std::lock_guard<std::mutex> lock(mLedger.mutex);
        // A block that is not ours (a double free, another allocator's) is left alone.
        if (block && mLedger.Given(block))
            std::free(block);
    }

    /// Makes request number index (0-based, counted from now on) fail, once.
    void FailAt(long index) { Locked([&] { mLedger.FailAt(index); }); }
    /// Makes every request from number index on fail.
    void FailFrom(long index) { Locked([&] { mLedger.FailFrom(index); }); }
    void FailNothing() { Locked([&] { mLedger.FailNothing(); }); }

    long Requests() const { return Locked([&] { return mLedger.requests; }); }
    long Allocations() const { return Locked([&] { return mLedger.allocations; }); }
    long Failures() const { return Locked([&] { return mLedger.failures; }); }
    long Frees() const { return Locked([&] { return mLedger.frees; }); }
    long ForeignFrees() const { return Locked([&] { return mLedger.foreignFrees; }); }
    /// The sizes of the refused requests, in order.
    std::vector<std::size_t> FailedSizes() const { return Locked([&] { return mLedger.failedSizes; }); }
    long Live() const { return Locked([&] { return static_cast<long>(mLedger.live.size()); }); }

private:
    template <class Use>
    auto Locked(Use use) const -> decltype(use())
    {
        std::lock_guard<std::mutex> lock(mLedger.mutex);
        return use();
    }

    Kel::Objects::IMemoryAllocator* mPrevious;
    BlockLedger mLedger;
};

} // namespace SornTest

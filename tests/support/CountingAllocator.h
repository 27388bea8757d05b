// A counting, failing allocator installed as the object model's default: tests
// see every block the library takes and gives back, and make allocations fail.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/objects/Allocator.h"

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
        std::lock_guard<std::mutex> lock(mMutex);
        const long index = mRequests++;
        const bool fail = (index == mFailAt) || (mFailFrom >= 0 && index >= mFailFrom);
        if (fail) {
            ++mFailures;
            mFailedSizes.push_back(size);
            return nullptr;
        }
        void* block = std::malloc(size ? size : 1);
        if (block) {
            mLive.insert(block);
            ++mAllocations;
        }
        return block;
    }

    void Free(void* block) noexcept override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!block)
            return;
        if (mLive.erase(block) == 0) {
            ++mForeignFrees; // not ours: a double free or a block of another allocator
            return;
        }
        ++mFrees;
        std::free(block);
    }

    /// Makes request number index (0-based, counted from now on) fail, once.
    void FailAt(long index)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFailAt = mRequests + index;
    }
    /// Makes every request from number index on fail.
    void FailFrom(long index)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFailFrom = mRequests + index;
    }
    void FailNothing()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFailAt = -1;
        mFailFrom = -1;
    }

    long Requests() const { return Locked(mRequests); }
    long Allocations() const { return Locked(mAllocations); }
    long Failures() const { return Locked(mFailures); }
    long Frees() const { return Locked(mFrees); }
    long ForeignFrees() const { return Locked(mForeignFrees); }
    /// The sizes of the refused requests, in order.
    std::vector<std::size_t> FailedSizes() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFailedSizes;
    }
    long Live() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<long>(mLive.size());
    }

private:
    long Locked(const long& value) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return value;
    }

    Kel::Objects::IMemoryAllocator* mPrevious;
    mutable std::mutex mMutex; // guards everything below
    std::unordered_set<void*> mLive;
    long mRequests = 0;
    long mAllocations = 0;
    long mFailures = 0;
    long mFrees = 0;
    long mForeignFrees = 0;
    long mFailAt = -1;
    long mFailFrom = -1;
    std::vector<std::size_t> mFailedSizes;
};

} // namespace SornTest

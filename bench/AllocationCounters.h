// Counting heap allocations: the global operator new (replaced in every
// executable that links AllocationCounters.cpp) and the object model's
// allocator (while a CountingObjectAllocator is installed).
#pragma once
#include <cstdint>

#include "KelSorn/platform/objects/Allocator.h"

namespace SornBench {

/// Allocations made so far, by source.
struct AllocationCount {
    std::uint64_t global = 0;      // operator new, all forms
    std::uint64_t objectModel = 0; // the object model's default allocator
};

/// The counts so far on the calling thread; subtract two of them to count what
/// ran in between.
AllocationCount Allocations() noexcept;

/// Counts every block taken from the object model while installed; blocks come
/// from malloc, so it may be installed and removed at any time.
class CountingObjectAllocator final : public Kel::Objects::IMemoryAllocator {
public:
    CountingObjectAllocator() noexcept;
    ~CountingObjectAllocator();
    CountingObjectAllocator(const CountingObjectAllocator&) = delete;
    CountingObjectAllocator& operator=(const CountingObjectAllocator&) = delete;

    void* Allocate(std::size_t size) noexcept override;
    void Free(void* block) noexcept override;

private:
    Kel::Objects::IMemoryAllocator* mPrevious;
};

} // namespace SornBench

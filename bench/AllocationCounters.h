// Counting heap allocations: the global operator new (replaced in every
// executable that links AllocationCounters.cpp) and the object model's
// allocator (while a CountingObjectAllocator is installed).
// On Windows each module carries its own operator new (the MSVC ABI's static
// runtime), so a program's replacement sees its own blocks alone. There the
// global count is of the blocks every module of the build takes from the C
// runtime DLL (malloc, calloc, realloc, their aligned forms, _strdup,
// _wcsdup), which every operator new, the object model's allocator and
// libxml2 take theirs from: their imports of those functions are hooked.
#pragma once
#include <cstdint>

#include "KelSorn/platform/objects/Allocator.h"

namespace SornBench {

/// Allocations made so far, by source.
struct AllocationCount {
    std::uint64_t global = 0;      // operator new, all forms; on Windows the C runtime's heap
    std::uint64_t objectModel = 0; // the object model's default allocator
};

/// The counts so far on the calling thread; subtract two of them to count what
/// ran in between. On Windows it first hooks the modules of the build loaded
/// since the last call: a count taken across a module's load misses what that
/// module took before the next call.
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

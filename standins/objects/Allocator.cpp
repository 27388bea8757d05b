#include "KelSorn/platform/objects/Allocator.h"

#include <atomic>
#include <cstdlib>

#include "standins/objects/AllocatorCounters.h"

namespace Kel {
namespace Objects {

namespace {

class HeapAllocator final : public IMemoryAllocator {
public:
    // malloc(0) may return null, which callers would take for failure, so one byte is asked for
    // instead.
    void* Allocate(std::size_t size) noexcept override { return std::malloc(size ? size : 1); }
    void Free(void* block) noexcept override { std::free(block); }
};

HeapAllocator gHeap;
std::atomic<long> gPlacementAllocations{0};

} // namespace

IMemoryAllocator* ObjModel::mDefaultAllocator = &gHeap;

long PlacementAllocations() noexcept { return gPlacementAllocations.load(); }

// Uses the default allocator set at the time of the call, so block must have come from that one.
void KelFree(void* block) noexcept
{
    if (block)
        ObjModel::mDefaultAllocator->Free(block);
}

} // namespace Objects
} // namespace Kel

void* operator new(std::size_t size, Kel::Objects::IMemoryAllocator* allocator) noexcept
{
    // Counted before allocating, so failed requests and null allocators count too. As the operator
    // is noexcept, a null result makes the new expression skip the constructor.
    ++Kel::Objects::gPlacementAllocations;
    return allocator ? allocator->Allocate(size) : nullptr;
}

void* operator new[](std::size_t size, Kel::Objects::IMemoryAllocator* allocator) noexcept
{
    ++Kel::Objects::gPlacementAllocations;
    return allocator ? allocator->Allocate(size) : nullptr;
}

// The language calls this form itself only when a constructor throws after the matching new.
void operator delete(void* block, Kel::Objects::IMemoryAllocator* allocator) noexcept
{
    if (block && allocator)
        allocator->Free(block);
}

void operator delete[](void* block, Kel::Objects::IMemoryAllocator* allocator) noexcept
{
    if (block && allocator)
        allocator->Free(block);
}

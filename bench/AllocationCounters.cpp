#include "bench/AllocationCounters.h"

#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace SornBench {

namespace {

// Per thread, so that counting costs threads running side by side no shared
// cache line; every count is read on the thread that made the allocations.
thread_local std::uint64_t tGlobal = 0;
thread_local std::uint64_t tObjectModel = 0;

void* Counted(std::size_t size) noexcept
{
    ++tGlobal;
    return std::malloc(size ? size : 1);
}

void* CountedAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    ++tGlobal;
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + align - 1) / align * align;
#if defined(_WIN32)
    return _aligned_malloc(rounded ? rounded : align, align);
#else
    return std::aligned_alloc(align, rounded ? rounded : align);
#endif
}

void ReleaseAligned(void* block) noexcept
{
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

} // namespace

AllocationCount Allocations() noexcept
{
    return {tGlobal, tObjectModel};
}

CountingObjectAllocator::CountingObjectAllocator() noexcept : mPrevious(Kel::Objects::ObjModel::mDefaultAllocator)
{
    Kel::Objects::ObjModel::mDefaultAllocator = this;
}

CountingObjectAllocator::~CountingObjectAllocator() { Kel::Objects::ObjModel::mDefaultAllocator = mPrevious; }

void* CountingObjectAllocator::Allocate(std::size_t size) noexcept
{
    ++tObjectModel;
    return std::malloc(size ? size : 1);
}

void CountingObjectAllocator::Free(void* block) noexcept { std::free(block); }

} // namespace SornBench

void* operator new(std::size_t size)
{
    if (void* block = SornBench::Counted(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* block = SornBench::Counted(size))
        return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return SornBench::Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return SornBench::Counted(size); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* block = SornBench::CountedAligned(size, alignment))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    if (void* block = SornBench::CountedAligned(size, alignment))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { SornBench::ReleaseAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { SornBench::ReleaseAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { SornBench::ReleaseAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { SornBench::ReleaseAligned(block); }

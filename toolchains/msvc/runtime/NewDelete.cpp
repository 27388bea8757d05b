#include <atomic>
#include <malloc.h>
#include <new>
#include <stdlib.h>

extern "C" _ACRTIMP int __cdecl _callnewh(size_t size);

// A program may replace any of the global allocation functions; a weak
// definition gives way to the program's own, whichever of them it defines.
#define SORN_REPLACEABLE __attribute__((weak))

namespace {
std::atomic<std::new_handler> newHandler{nullptr};

// Asks the handler set with std::set_new_handler, then the C runtime's, to
// make room; false when neither is set.
bool makeRoom(size_t size)
{
    if (const std::new_handler handler = newHandler.load()) {
        handler();
        return true;
    }
    return _callnewh(size) != 0;
}

void* allocate(size_t size, size_t alignment)
{
    if (size == 0)
        size = 1;
    for (;;) {
        void* const block = alignment == 0 ? malloc(size) : _aligned_malloc(size, alignment);
        if (block)
            return block;
        if (!makeRoom(size))
            std::__throw_bad_alloc();
    }
}

template <class Allocate> void* allocateOrNull(Allocate allocate) noexcept
{
    try {
        return allocate();
    } catch (...) {
        return nullptr;
    }
}
} // namespace

namespace std {
const nothrow_t nothrow{};

new_handler __cdecl set_new_handler(new_handler handler) noexcept
{
    return newHandler.exchange(handler);
}

new_handler __cdecl get_new_handler() noexcept
{
    return newHandler.load();
}

void __throw_bad_alloc()
{
    throw bad_alloc();
}
} // namespace std

SORN_REPLACEABLE void* __cdecl operator new(size_t size)
{
    return allocate(size, 0);
}
SORN_REPLACEABLE void* __cdecl operator new[](size_t size)
{
    return allocate(size, 0);
}
SORN_REPLACEABLE void* __cdecl operator new(size_t size, std::align_val_t align)
{
    return allocate(size, static_cast<size_t>(align));
}
SORN_REPLACEABLE void* __cdecl operator new[](size_t size, std::align_val_t align)
{
    return allocate(size, static_cast<size_t>(align));
}
SORN_REPLACEABLE void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull([=] { return allocate(size, 0); });
}
SORN_REPLACEABLE void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull([=] { return allocate(size, 0); });
}
SORN_REPLACEABLE void* __cdecl operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocateOrNull([=] { return allocate(size, static_cast<size_t>(align)); });
}
SORN_REPLACEABLE void* __cdecl operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocateOrNull([=] { return allocate(size, static_cast<size_t>(align)); });
}

SORN_REPLACEABLE void __cdecl operator delete(void* block) noexcept
{
    free(block);
}
SORN_REPLACEABLE void __cdecl operator delete[](void* block) noexcept
{
    free(block);
}
SORN_REPLACEABLE void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept
{
    free(block);
}
SORN_REPLACEABLE void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept
{
    free(block);
}
SORN_REPLACEABLE void __cdecl operator delete(void* block, size_t) noexcept
{
    free(block);
}
SORN_REPLACEABLE void __cdecl operator delete[](void* block, size_t) noexcept
{
    free(block);
}

// Over-aligned blocks come from _aligned_malloc and go back to _aligned_free.
SORN_REPLACEABLE void __cdecl operator delete(void* block, std::align_val_t) noexcept
{
    _aligned_free(block);
}
SORN_REPLACEABLE void __cdecl operator delete[](void* block, std::align_val_t) noexcept
{
    _aligned_free(block);
}
SORN_REPLACEABLE void __cdecl operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    _aligned_free(block);
}
SORN_REPLACEABLE void __cdecl operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    _aligned_free(block);
}
SORN_REPLACEABLE void __cdecl operator delete(void* block, size_t, std::align_val_t) noexcept
{
    _aligned_free(block);
}
SORN_REPLACEABLE void __cdecl operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    _aligned_free(block);
}

// A standard allocator over the object model's operator new with its default
// allocator, so that the standard containers the library keeps take every
// block from it.
#pragma once
#include <cstddef>
#include <new>

#include "KelSorn/platform/objects/Allocator.h"

namespace Kel {
namespace Sorn {

/// Throws std::bad_alloc when the object model has no block: the library's own
/// code catches it at the call that stores, so nothing leaves the library.
template <class T>
struct ObjModelAllocator {
    using value_type = T;

    ObjModelAllocator() noexcept = default;
    template <class U>
    ObjModelAllocator(const ObjModelAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* block = ::operator new(count * sizeof(T), Objects::ObjModel::mDefaultAllocator);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t) noexcept { Objects::KelFree(block); }

    template <class U>
    bool operator==(const ObjModelAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const ObjModelAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace Sorn
} // namespace Kel

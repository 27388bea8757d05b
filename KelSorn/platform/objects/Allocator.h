// The object model's memory: every block a client library owns comes from the
// default allocator and goes back to it through KelDelete.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>

#include "KelSorn/platform/objects/Export.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {

/// Source of heap blocks. Allocate answers null when no block can be had.
class KELOBJECTS_API IMemoryAllocator {
public:
    virtual void* Allocate(std::size_t size) noexcept = 0;
    virtual void Free(void* block) noexcept = 0;

protected:
    ~IMemoryAllocator() = default;
};

struct KELOBJECTS_API ObjModel {
    /// The allocator every client allocates from. Replaceable (tests count and
    /// fail allocations through it); never null.
    static IMemoryAllocator* mDefaultAllocator;
};

static_assert(sizeof(IMemoryAllocator) == 8, "an interface is its vtable pointer");

/// Gives a block obtained from the default allocator back to it.
KELOBJECTS_API void KEL_CDECL KelFree(void* block) noexcept;

/// Destroys an object made with operator new(size, IMemoryAllocator*) and frees
/// its block. Through a base pointer the block of the complete object is freed.
template <class T>
void KelDelete(T* object) noexcept
{
    if (!object)
        return;
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<void*>(const_cast<std::remove_cv_t<T>*>(object));
    else
        block = const_cast<std::remove_cv_t<T>*>(object);
    object->~T();
    KelFree(block);
}

} // namespace Objects
} // namespace Kel

/// Allocation from an object-model allocator. Non-throwing: a null answer
/// skips the constructor and the new-expression yields null.
KELOBJECTS_API void* KEL_CDECL operator new(std::size_t size, Kel::Objects::IMemoryAllocator* allocator) noexcept;
KELOBJECTS_API void* KEL_CDECL operator new[](std::size_t size, Kel::Objects::IMemoryAllocator* allocator) noexcept;
/// Called only when a constructor run by the placement form above throws.
KELOBJECTS_API void KEL_CDECL operator delete(void* block, Kel::Objects::IMemoryAllocator* allocator) noexcept;
KELOBJECTS_API void KEL_CDECL operator delete[](void* block, Kel::Objects::IMemoryAllocator* allocator) noexcept;

KEL_END_PACKING

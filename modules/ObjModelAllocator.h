// A standard allocator over the object model's operator new with its default
// allocator, so that the library's ordered maps and key strings take every
// block from it, and an owning handle for the library's own object-model blocks.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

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

/// Gives an object made by MakeObjModel back through KelDelete.
struct ObjModelDelete {
    template <class T>
    void operator()(T* object) const noexcept
    {
        Objects::KelDelete(object);
    }
};

/// Sole owner of an object-model block; pointer-sized.
template <class T>
using ObjModelPtr = std::unique_ptr<T, ObjModelDelete>;

/// A T built in a block of the default allocator; empty when no block can be had.
template <class T, class... Args>
ObjModelPtr<T> MakeObjModel(Args&&... args) noexcept
{
    return ObjModelPtr<T>(new (Objects::ObjModel::mDefaultAllocator) T(std::forward<Args>(args)...));
}

/// A copy of a key's bytes, without the terminating NUL.
using ByteString = std::basic_string<char, std::char_traits<char>, ObjModelAllocator<char>>;

/// Byte-wise order that also compares against a plain view, so that a lookup
/// builds no key string.
struct ByteLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a < b; }
};

/// An ordered map keyed by byte strings, with all blocks from the object model.
template <class Value>
using ByteStringMap = std::map<ByteString, Value, ByteLess, ObjModelAllocator<std::pair<const ByteString, Value>>>;

} // namespace Sorn
} // namespace Kel

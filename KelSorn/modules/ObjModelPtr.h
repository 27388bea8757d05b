// The owning handle for the library's own object-model blocks: made in a block
// of the default allocator, given back through KelDelete.
#pragma once
#include <memory>
#include <new>
#include <utility>

#include "KelSorn/platform/objects/Allocator.h"

namespace Kel {
namespace Sorn {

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

} // namespace Sorn
} // namespace Kel

// A view of a list of pointers that a stand-in library keeps (the objects a
// device made, an asset's textures): a pointer to the first and a count, the
// same layout in every library that reads it, whatever its standard library.
#pragma once
#include <cstddef>

#include "KelSorn/platform/ApiMacros.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {

/// count pointers from data on; valid until the list's owner changes it.
template <class T>
struct PointerList {
    T* const* data = nullptr;
    std::size_t count = 0;

    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    T* operator[](std::size_t index) const noexcept { return data[index]; }
    T* front() const noexcept { return data[0]; }
    T* back() const noexcept { return data[count - 1]; }
    T* const* begin() const noexcept { return data; }
    T* const* end() const noexcept { return data + count; }
};

static_assert(sizeof(PointerList<int>) == 16 && offsetof(PointerList<int>, count) == 8, "PointerList layout");

} // namespace Objects
} // namespace Kel

KEL_END_PACKING

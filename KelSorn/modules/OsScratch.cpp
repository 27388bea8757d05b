// The OS layer's temporaries for the library's calls into it come from the
// object model's default allocator, as every other block of the library's.
#include "KelSorn/os/Scratch.h"
#include "KelSorn/platform/objects/Allocator.h"

namespace Kel {
namespace Native {

void* TakeScratch(std::size_t size) noexcept
{
    return ::operator new(size ? size : 1, Objects::ObjModel::mDefaultAllocator);
}

void GiveScratch(void* block) noexcept
{
    if (block)
        Objects::KelFree(block);
}

} // namespace Native
} // namespace Kel

// The OS layer's scratch memory over the global operator new: for the
// stand-ins, the sample host and the tests, which keep their own heap.
#include <new>

#include "KelSorn/os/Scratch.h"

namespace Kel {
namespace Native {

void* TakeScratch(std::size_t size) noexcept { return ::operator new(size ? size : 1, std::nothrow); }

void GiveScratch(void* block) noexcept { ::operator delete(block); }

} // namespace Native
} // namespace Kel

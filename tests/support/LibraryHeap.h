// Global-heap blocks asked for by one shared library's own code: the global
// operator new of a test program, replaced (GlobalHeap.cpp) so that it can
// tell from the call stack which library's code asked. A block that the
// standard library's out-of-line code takes counts for the code that called it.
#pragma once
#include <cstddef>

namespace SornTest {
namespace LibraryHeap {

/// What was counted.
struct Counted {
    long blocks = 0;
    std::size_t bytes = 0;
};

/// Whether this program's operator new is the one in use (a memory checker's
/// runtime may replace it); the counts mean nothing otherwise.
bool InUse();
/// Starts counting, on the calling thread, the blocks that the code of the
/// shared library holding address asks for.
void Count(const void* address);
/// Stops counting; what was counted since Count.
Counted Stop();

} // namespace LibraryHeap
} // namespace SornTest

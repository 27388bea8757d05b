// The global operator new of a test program, replaced (GlobalHeap.cpp) so that
// a test can make it refuse every request, as a heap that has run out does. On
// ELF platforms it serves the whole process, the platform's libraries included.
#pragma once

namespace SornTest {
namespace GlobalHeap {

/// While refusing, every request throws std::bad_alloc.
void Refuse(bool refuse);
/// The requests refused so far.
long Refusals();

} // namespace GlobalHeap
} // namespace SornTest

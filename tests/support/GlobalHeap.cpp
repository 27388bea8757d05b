// A source of its own, so that no caller is compiled beside these definitions.
#include "KelSorn/tests/support/GlobalHeap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gRefusing{false};
std::atomic<long> gRefusals{0};

} // namespace

namespace SornTest {
namespace GlobalHeap {

void Refuse(bool refuse) { gRefusing = refuse; }
long Refusals() { return gRefusals.load(); }

} // namespace GlobalHeap
} // namespace SornTest

// ThreadSanitizer's runtime defines the global operator new itself; there the
// heap is never refused and the test that needs it skips itself.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SORN_TEST_RUNTIME_OWNS_NEW 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define SORN_TEST_RUNTIME_OWNS_NEW 1
#endif

#if !defined(SORN_TEST_RUNTIME_OWNS_NEW)
// The array and no-throw forms of the standard library call these.
void* operator new(std::size_t size)
{
    if (gRefusing.load()) {
        ++gRefusals;
        throw std::bad_alloc();
    }
    if (void* const block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

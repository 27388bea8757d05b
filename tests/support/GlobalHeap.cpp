// A source of its own, so that no caller is compiled beside these definitions.
#include "tests/support/GlobalHeap.h"
#include "tests/support/LibraryHeap.h"

// glibc tells the call stack, and which loaded object an address lies in.
#if defined(__GLIBC__)
#define SORN_TEST_COUNTS_LIBRARY_BLOCKS 1
#include <dlfcn.h>
#include <execinfo.h>
#endif

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace {

std::atomic<bool> gRefusing{false};
std::atomic<long> gRefusals{0};

#if defined(SORN_TEST_COUNTS_LIBRARY_BLOCKS)
// The counting thread's state; other threads allocate as usual.
thread_local const void* tLibrary = nullptr; // the counted library's base address
thread_local bool tInside = false;            // inside the counting itself
thread_local SornTest::LibraryHeap::Counted tCounted;
bool gReplaced = false; // set by this operator new whenever it runs

const void* BaseOf(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// Whether operator new's caller lies in the counted library, or, when the
// caller is the standard library's own code, the first frame above that code.
bool AskedByLibrary(const void* caller)
{
    static const void* const standard = BaseOf(reinterpret_cast<const void*>(&std::terminate));
    const void* const base = BaseOf(caller);
    if (base != standard)
        return base == tLibrary;
    void* frames[32];
    const int depth = backtrace(frames, 32);
    int i = 0;
    while (i < depth && BaseOf(frames[i]) != standard)
        ++i;
    while (i < depth && BaseOf(frames[i]) == standard)
        ++i;
    return i < depth && BaseOf(frames[i]) == tLibrary;
}

[[maybe_unused]] void Note(std::size_t size, const void* caller)
{
    gReplaced = true;
    if (!tLibrary || tInside)
        return;
    tInside = true;
    if (AskedByLibrary(caller)) {
        ++tCounted.blocks;
        tCounted.bytes += size;
    }
    tInside = false;
}
#else
[[maybe_unused]] void Note(std::size_t, const void*) {}
#endif

} // namespace

namespace SornTest {
namespace GlobalHeap {

void Refuse(bool refuse) { gRefusing = refuse; }
long Refusals() { return gRefusals.load(); }

} // namespace GlobalHeap

#if defined(SORN_TEST_COUNTS_LIBRARY_BLOCKS)
namespace LibraryHeap {

bool InUse()
{
    gReplaced = false;
    const std::string probe(64, 'p');
    return gReplaced && !probe.empty();
}

void Count(const void* address)
{
    void* warm[2];
    backtrace(warm, 2); // the unwinder loads on its first use
    tCounted = Counted();
    tLibrary = BaseOf(address);
}

Counted Stop()
{
    tLibrary = nullptr;
    return tCounted;
}

} // namespace LibraryHeap
#endif
} // namespace SornTest

// ThreadSanitizer's runtime defines the global operator new itself; there the
// heap is never refused nor counted, and the tests that need it skip themselves.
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
    Note(size, __builtin_return_address(0));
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

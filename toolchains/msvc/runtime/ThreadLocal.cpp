#include <windows.h>
#include <stdlib.h>

// The TLS directory the loader reads to give each thread its copy of the
// module's thread_local variables, which the compiler places in .tls$ (sorted
// between the two markers here). Its fields are pointers, so it is built
// statically with the relocations the loader applies.
extern "C" {
ULONG _tls_index = 0;

#pragma section(".tls", read, write)
#pragma section(".tls$ZZZ", read, write)
__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;

#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLZ", long, read)
__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = nullptr;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = nullptr;

// IMAGE_TLS_DIRECTORY64 with pointer fields.
struct TlsDirectory {
    const void* rawDataStart;
    const void* rawDataEnd;
    ULONG* index;
    const PIMAGE_TLS_CALLBACK* callbacks;
    ULONG zeroFillSize;
    ULONG characteristics;
};
static_assert(sizeof(TlsDirectory) == sizeof(IMAGE_TLS_DIRECTORY64), "the loader's layout");

extern const TlsDirectory _tls_used = {&_tls_start, &_tls_end, &_tls_index, &__xl_a + 1, 0, 0};
}

// Destructors of thread_local objects: the compiler registers one with
// __tlregdtor when it constructs such an object, and the thread's list runs
// newest first when the thread ends, or at the module's detach for the thread
// that unloads it. An entry that its destructor adds runs too.
namespace {
struct ThreadDestructor {
    void(__cdecl* destroy)();
    ThreadDestructor* next;
};

// The calling thread's list; a plain pointer, so that it needs no destructor of its own.
thread_local ThreadDestructor* tDestructors = nullptr;

void NTAPI runThreadDestructors(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_DETACH && reason != DLL_PROCESS_DETACH)
        return;
    while (ThreadDestructor* const first = tDestructors) {
        tDestructors = first->next;
        first->destroy();
        free(first);
    }
}
} // namespace

extern "C" {
int __cdecl __tlregdtor(void(__cdecl* destroy)())
{
    auto* const entry = static_cast<ThreadDestructor*>(malloc(sizeof(ThreadDestructor)));
    if (!entry)
        return -1;
    *entry = {destroy, tDestructors};
    tDestructors = entry;
    return 0;
}

// Between the markers above, so the loader calls it for every thread.
#pragma section(".CRT$XLD", long, read)
extern const PIMAGE_TLS_CALLBACK __xl_d;
__attribute__((used)) __declspec(allocate(".CRT$XLD")) const PIMAGE_TLS_CALLBACK __xl_d = runThreadDestructors;
}

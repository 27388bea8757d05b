#include <windows.h>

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

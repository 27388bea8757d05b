#include "Runtime.h"

#include <corecrt_startup.h>

extern "C" {
// ucrtbase exports these without a header declaring them.
_ACRTIMP void __cdecl _initterm(_PVFV* first, _PVFV* last);
_ACRTIMP int __cdecl _initterm_e(_PIFV* first, _PIFV* last);

// The compiler places the address of every dynamic initialiser in .CRT$XCU
// (C++) or .CRT$XIU (C); the linker sorts sections by the text after '$', so
// these markers bracket them.
#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XIA")) _PIFV __xi_a[] = {nullptr};
__declspec(allocate(".CRT$XIZ")) _PIFV __xi_z[] = {nullptr};
__declspec(allocate(".CRT$XCA")) _PVFV __xc_a[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) _PVFV __xc_z[] = {nullptr};

// Referenced by every object that uses floating point.
int _fltused = 0x9875;
}

namespace {
// This module's exit list: a DLL runs it when it is unloaded, an executable
// when the process exits. Only the start-up thread touches it before
// initialise() returns; later registrations are serialised by ucrtbase.
_onexit_table_t exitList;
} // namespace

extern "C" _onexit_t __cdecl _onexit(_onexit_t function)
{
    return _register_onexit_function(&exitList, function) == 0 ? function : nullptr;
}

// The compiler registers each static object's destructor here.
extern "C" int __cdecl atexit(_PVFV function)
{
    return _register_onexit_function(&exitList, reinterpret_cast<_onexit_t>(function)) == 0 ? 0 : -1;
}

bool SornMsvcRuntime::initialize()
{
    if (_initialize_onexit_table(&exitList) != 0)
        return false;
    if (_initterm_e(__xi_a, __xi_z) != 0)
        return false;
    _initterm(__xc_a, __xc_z);
    return true;
}

void SornMsvcRuntime::finalize()
{
    _execute_onexit_table(&exitList);
}

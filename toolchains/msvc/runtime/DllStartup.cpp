#include "Runtime.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The entry point the linker gives a DLL: static objects are built before
// DllMain sees the attach and destroyed after it sees the detach.
extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        if (!SornMsvcRuntime::initialize()) {
            SornMsvcRuntime::finalize();
            return FALSE;
        }
        if (!DllMain(instance, reason, reserved)) {
            SornMsvcRuntime::finalize();
            return FALSE;
        }
        return TRUE;
    }
    const BOOL result = DllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH)
        SornMsvcRuntime::finalize();
    return result;
}

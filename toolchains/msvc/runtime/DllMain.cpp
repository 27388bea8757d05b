#include <windows.h>

// Linked only into a DLL that defines no DllMain of its own.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

// In the MSVC ABI build the library imports the toolkit through the linker's
// delay-load. The loader would take the toolkit by bare name from the search
// path; the helper is told instead to use the library the binding chose: the
// toolkit the host has already loaded, else the one in this library's folder.
#if defined(SORN_TARVO_DELAY_LOAD)
#include <delayimp.h>
#include <string.h>

#include "KelSorn/translator/TarvoBinding.h"

namespace {

FARPROC WINAPI ToolkitModule(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || _stricmp(info->szDll, Kel::Sorn::kTarvoFileName) != 0)
        return nullptr;
    // Never null here: the thunks are called only once the binding is bound.
    return reinterpret_cast<FARPROC>(Kel::Sorn::LibraryTarvoBinding().Library());
}

} // namespace

extern "C" const PfnDliHook __pfnDliNotifyHook2 = &ToolkitModule;
#endif

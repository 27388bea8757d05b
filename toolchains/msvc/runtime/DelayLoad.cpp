// __delayLoadHelper2: what the linker's delay-load thunks call on the first call
// of a delay-loaded function. The thunk keeps the argument registers (integer
// and XMM0-3) around this call and jumps to the address answered. lld's thunk
// keeps XMM0 and XMM1 where the callee's home space is, so the entry point
// below gives the binder a home space of its own: a compiler free to spill
// there would otherwise change a float first or second argument.
#include <delayimp.h>
#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

// A module without hooks of its own gets these.
extern "C" __attribute__((weak)) const PfnDliHook __pfnDliNotifyHook2 = nullptr;
extern "C" __attribute__((weak)) const PfnDliHook __pfnDliFailureHook2 = nullptr;

namespace {

template <class T> T* FromRva(DWORD rva)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(&__ImageBase) + rva);
}

FARPROC Notify(PfnDliHook hook, unsigned notification, DelayLoadInfo& info)
{
    return hook ? hook(notification, &info) : nullptr;
}

// Raises the failure as the linker's own helper does, with the info as its
// argument, so that a structured handler can tell what was missing.
[[noreturn]] void Fail(DelayLoadInfo& info, DWORD status)
{
    ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(&info);
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, status), 0, 1, &argument);
    __builtin_unreachable();
}

// The module the descriptor names: the one stored once loaded, else the notify
// hook's, the loader's by name, or the failure hook's.
HMODULE Module(DelayLoadInfo& info, HMODULE* stored)
{
    if (HMODULE const module = reinterpret_cast<HMODULE>(InterlockedCompareExchangePointer(
            reinterpret_cast<void* volatile*>(stored), nullptr, nullptr)))
        return module;
    HMODULE module = reinterpret_cast<HMODULE>(Notify(__pfnDliNotifyHook2, dliNotePreLoadLibrary, info));
    if (!module)
        module = LoadLibraryA(info.szDll);
    if (!module) {
        info.dwLastError = GetLastError();
        module = reinterpret_cast<HMODULE>(Notify(__pfnDliFailureHook2, dliFailLoadLib, info));
    }
    if (!module)
        Fail(info, ERROR_MOD_NOT_FOUND);
    // Two threads may bind at once: the first module stored is the one kept.
    if (void* const first = InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(stored), module,
                                                              nullptr)) {
        if (first != module)
            FreeLibrary(module);
        return static_cast<HMODULE>(first);
    }
    return module;
}

} // namespace

// The entry point: a frame of home space, then the binder.
asm(R"(
    .text
    .globl __delayLoadHelper2
    .def __delayLoadHelper2; .scl 2; .type 32; .endef
    .seh_proc __delayLoadHelper2
__delayLoadHelper2:
    subq $0x28, %rsp
    .seh_stackalloc 0x28
    .seh_endprologue
    callq SornBindDelayImport
    nop
    addq $0x28, %rsp
    retq
    .seh_endproc
)");

extern "C" FARPROC WINAPI SornBindDelayImport(PCImgDelayDescr descriptor, FARPROC* importSlot)
{
    DelayLoadInfo info = {};
    info.cb = sizeof info;
    info.pidd = descriptor;
    info.ppfn = importSlot;
    if (!(descriptor->grAttrs & dlattrRva)) {
        // Only the RVA form is emitted by 64-bit linkers.
        info.dwLastError = ERROR_INVALID_PARAMETER;
        Fail(info, ERROR_INVALID_PARAMETER);
    }
    info.szDll = FromRva<const char>(descriptor->rvaDLLName);

    // The import's name or ordinal: its entry in the name table has the slot's index.
    FARPROC* const slots = FromRva<FARPROC>(descriptor->rvaIAT);
    const IMAGE_THUNK_DATA64* const names = FromRva<const IMAGE_THUNK_DATA64>(descriptor->rvaINT);
    const IMAGE_THUNK_DATA64& name = names[importSlot - slots];
    info.dlp.fImportByName = !IMAGE_SNAP_BY_ORDINAL64(name.u1.Ordinal);
    if (info.dlp.fImportByName)
        info.dlp.szProcName =
            reinterpret_cast<LPCSTR>(FromRva<IMAGE_IMPORT_BY_NAME>(static_cast<DWORD>(name.u1.AddressOfData))->Name);
    else
        info.dlp.dwOrdinal = static_cast<DWORD>(IMAGE_ORDINAL64(name.u1.Ordinal));

    if (FARPROC const answer = Notify(__pfnDliNotifyHook2, dliStartProcessing, info)) {
        *importSlot = answer;
        return answer;
    }
    info.hmodCur = Module(info, FromRva<HMODULE>(descriptor->rvaHmod));

    FARPROC address = Notify(__pfnDliNotifyHook2, dliNotePreGetProcAddress, info);
    if (!address)
        address = GetProcAddress(info.hmodCur, info.dlp.fImportByName
                                                   ? info.dlp.szProcName
                                                   : reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(info.dlp.dwOrdinal)));
    if (!address) {
        info.dwLastError = GetLastError();
        address = Notify(__pfnDliFailureHook2, dliFailGetProc, info);
    }
    if (!address)
        Fail(info, ERROR_PROC_NOT_FOUND);
    *importSlot = address;
    info.pfnCur = address;
    Notify(__pfnDliNotifyHook2, dliNoteEndProcessing, info);
    return address;
}

// The linker's delay-load interface: the descriptor it emits for each
// delay-loaded DLL, the notifications __delayLoadHelper2 sends and the two hooks
// a module may define to answer them. The helper is in the static runtime.
#pragma once
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The linker's descriptor of one delay-loaded DLL; every field an RVA when
/// grAttrs has dlattrRva.
typedef struct ImgDelayDescr {
    DWORD grAttrs;
    DWORD rvaDLLName;
    DWORD rvaHmod;
    DWORD rvaIAT;
    DWORD rvaINT;
    DWORD rvaBoundIAT;
    DWORD rvaUnloadIAT;
    DWORD dwTimeStamp;
} ImgDelayDescr, *PImgDelayDescr;
typedef const ImgDelayDescr* PCImgDelayDescr;

enum DLAttr { dlattrRva = 0x1 };

/// The notifications, and the failures, a hook is told of.
enum {
    dliStartProcessing,
    dliNoteStartProcessing = dliStartProcessing,
    dliNotePreLoadLibrary,
    dliNotePreGetProcAddress,
    dliFailLoadLib,
    dliFailGetProc,
    dliNoteEndProcessing,
};

/// The function being bound: by name, or by ordinal when fImportByName is 0.
typedef struct DelayLoadProc {
    BOOL fImportByName;
    union {
        LPCSTR szProcName;
        DWORD dwOrdinal;
    };
} DelayLoadProc;

/// What a hook is told: the descriptor, the import's slot, the DLL, the
/// function, the module once loaded, the address once found, the last error.
typedef struct DelayLoadInfo {
    DWORD cb;
    PCImgDelayDescr pidd;
    FARPROC* ppfn;
    LPCSTR szDll;
    DelayLoadProc dlp;
    HMODULE hmodCur;
    FARPROC pfnCur;
    DWORD dwLastError;
} DelayLoadInfo, *PDelayLoadInfo;

typedef FARPROC(WINAPI* PfnDliHook)(unsigned notification, PDelayLoadInfo info);

/// The module's hooks; null where it defines none. A non-null answer to
/// dliNotePreLoadLibrary is the module to use, to dliNotePreGetProcAddress the
/// address to use, to a failure the module or address that mends it.
extern const PfnDliHook __pfnDliNotifyHook2;
extern const PfnDliHook __pfnDliFailureHook2;

/// Binds the import whose slot is importSlot, stores and answers its address;
/// raises VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND or
/// ERROR_PROC_NOT_FOUND) when neither the loader nor a hook finds it.
FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* importSlot);

#define FACILITY_VISUALCPP ((LONG)0x6d)
#define VcppException(severity, status) ((severity) | (FACILITY_VISUALCPP << 16) | (status))

#ifdef __cplusplus
}
#endif

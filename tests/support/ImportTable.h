// A loaded module's import table, patched so that a test sees or fails the
// calls that the module's own code makes to another DLL (Windows only): the
// module calls through its table, whatever else calls the same function.
#pragma once
#include <windows.h>

#include <cstring>

namespace SornTest {

/// The slot of module's import table through which it calls function of
/// library (of any DLL when library is null); null when it imports no such
/// function.
inline ULONG_PTR* ImportSlot(HMODULE module, const char* library, const char* function)
{
    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr; // a module that imports nothing has no table
    for (auto* from = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); from->Name;
         ++from) {
        if (library && _stricmp(reinterpret_cast<const char*>(base + from->Name), library) != 0)
            continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (from->OriginalFirstThunk ? from->OriginalFirstThunk : from->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + from->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* const byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return &slots->u1.Function;
        }
    }
    return nullptr;
}

/// Points module's import of function from library (from any DLL when library
/// is null) at replacement; answers what it pointed at, null when module does
/// not import it.
inline void* PatchImport(HMODULE module, const char* library, const char* function, void* replacement)
{
    ULONG_PTR* const slot = ImportSlot(module, library, function);
    if (!slot)
        return nullptr;
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    void* const original = reinterpret_cast<void*>(*slot);
    *slot = reinterpret_cast<ULONG_PTR>(replacement);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return original;
}

} // namespace SornTest

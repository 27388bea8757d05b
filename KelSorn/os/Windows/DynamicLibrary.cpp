#include "KelSorn/os/DynamicLibrary.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "KelSorn/os/RegularFile.h"
#include "KelSorn/os/Unicode.h"
#include "KelSorn/os/Windows/WidePath.h"

namespace Kel {
namespace Native {

namespace {

// A UTF-8 path as UTF-16 with backslashes only: the loader's search flags want
// fully qualified paths in that form, and hosts may write forward slashes.
bool LoaderPath(std::string_view path, ScratchWide& wide)
{
    if (!WidePath(path, wide))
        return false;
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return true;
}

// The system's text for an error code, without its closing line break; the
// code alone when FormatMessageW fails (it answers 0 and allocates nothing).
std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message;
    if (length && !Narrow(std::wstring_view(text, length), message))
        message.clear();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

// Whether path may name a regular file: it does, or it could not be looked at
// (GetFileAttributesW failed for another reason than that nothing is there),
// which nothing tells from one that is there.
bool MayBeRegularFile(const ScratchWide& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    return RegularFile::LastFault() != FileFault::Missing;
}

} // namespace

// LoadLibraryExW answers null with the reason in GetLastError, which is read
// before SetErrorMode (which cannot fail) could change it. Whether path names
// a file is told by the load itself when it loads, else by a look after it,
// which counts a path it could not look at as one (the reason says why the
// load failed).
void* OpenLibrary(const char* path, std::string* reason, bool* isFile) noexcept
{
    try {
        if (!path)
            path = "";
        if (isFile)
            *isFile = false;
        ScratchWide wide;
        if (!LoaderPath(path, wide) || wide.empty()) {
            if (reason)
                *reason = "the path cannot be converted to UTF-16";
            return nullptr;
        }
        // Dependencies are looked for beside the library itself, then in the
        // program's folder, the folders added with AddDllDirectory and the
        // system folder; never in the current folder or on PATH. No error dialog.
        const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        HMODULE module = LoadLibraryExW(wide.c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        const DWORD code = module ? 0 : GetLastError();
        SetErrorMode(previous);
        if (isFile)
            *isFile = module || MayBeRegularFile(wide);
        if (!module && reason)
            *reason = SystemMessage(code);
        return module;
    } catch (...) {
        return nullptr;
    }
}

// GetModuleHandleExW answers false when no module of that name is loaded, or
// when it fails: either way none is answered, and the caller loads from its folder.
void* FindLoadedLibrary(const char* fileName) noexcept
{
    try {
        ScratchWide wide;
        if (!fileName || !*fileName || std::strpbrk(fileName, "\\/:") || !WidePath(fileName, wide))
            return nullptr;
        // A bare name is matched against the loaded modules' base names only;
        // the reference taken keeps the module loaded, as nothing is unloaded.
        HMODULE module = nullptr;
        return GetModuleHandleExW(0, wide.c_str(), &module) ? module : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// GetProcAddress answers null when the name is not exported (or it fails).
void* FindSymbol(void* library, const char* name) noexcept
{
    if (!library || !name)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// GetModuleHandleExW answers false when that path is not loaded, or it fails.
bool IsLibraryLoaded(const std::string& path) noexcept
{
    try {
        ScratchWide wide;
        HMODULE module = nullptr;
        return LoaderPath(path, wide) &&
               GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, wide.c_str(), &module) && module;
    } catch (...) {
        return false;
    }
}

} // namespace Native
} // namespace Kel

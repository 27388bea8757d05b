#include "KelSorn/os/Path.h"

#include <windows.h>

#include "KelSorn/os/Unicode.h"
#include "KelSorn/os/Windows/WidePath.h"

namespace Kel {
namespace Native {

const char kSeparator = '\\';

namespace {

// The UTF-8 path of the loaded module (the executable when null); empty when
// it cannot be told. Throws std::bad_alloc.
ScratchText ModuleFileName(HMODULE module, SystemError* error = nullptr)
{
    ScratchWide buffer;
    buffer.resize(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            Note(error, "GetModuleFileNameW", static_cast<int>(GetLastError()));
            return ScratchText();
        }
        if (length < buffer.size()) {
            ScratchText path;
            if (!Narrow(std::wstring_view(buffer.data(), length), path))
                return ScratchText();
            return path;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

// UTF-8 holds a NUL code point only as a zero byte (an overlong form is
// ill-formed), so the zero is looked for before converting, and the
// conversion, which sets wide only when it succeeds, goes straight into wide.
bool WidePath(std::string_view path, ScratchWide& wide)
{
    return path.find('\0') == std::string_view::npos && Widen(path, wide);
}

bool IsAbsolutePath(std::string_view path) noexcept
{
    // A drive letter with a separator, or a share (\\server\share).
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return true;
    return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

// GetFileAttributesW answers INVALID_FILE_ATTRIBUTES when it fails, for any
// reason: a path that cannot be looked at reads as no regular file.
bool IsRegularFile(const std::string& path) noexcept
{
    try {
        ScratchWide wide;
        if (!WidePath(path, wide))
            return false;
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    } catch (...) {
        return false;
    }
}

// GetModuleHandleExW answers false when no loaded module holds address (or it
// fails): the folder cannot be told then.
bool FolderOfBinary(const void* address, ByteSink& folder) noexcept
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return false;
    try {
        const ScratchText path = ModuleFileName(module);
        const std::size_t slash = path.view().find_last_of("\\/");
        return slash != std::string_view::npos && folder.Take(path.data(), slash);
    } catch (...) {
        return false;
    }
}

std::string ExecutablePath(SystemError* error)
{
    const ScratchText path = ModuleFileName(nullptr, error);
    return std::string(path.data(), path.size());
}

} // namespace Native
} // namespace Kel

#include "KelSorn/os/RegularFile.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

#include "KelSorn/os/RegularFilePart.h"
#include "KelSorn/os/Unicode.h"
#include "KelSorn/os/Windows/WidePath.h"

namespace Kel {
namespace Native {

namespace {

// Whether the component at text names a share that serves pipes or mailslots.
bool IsIpcShare(const wchar_t* text)
{
    for (const wchar_t* share : {L"pipe", L"mailslot"}) {
        const std::size_t length = std::wcslen(share);
        if (_wcsnicmp(text, share, length) == 0 && (text[length] == L'\\' || text[length] == L'\0'))
            return true;
    }
    return false;
}

// The full form of path when it names a file on a drive (C:\..., \\?\C:\...) or
// a share (\\server\share\...); empty otherwise. Device names (NUL, CON,
// COM1.xml in any folder) come back in the device namespace (\\.\NUL), which
// is refused with the rest of it (\\.\pipe\..., \\?\GLOBALROOT\..., raw
// volumes), as are the pipe and mailslot shares: opening those acts on them.
// GetFullPathNameW answers 0 when it fails: the path is then refused as one it
// cannot make full, with nothing noted (the call only computes a name).
std::wstring FilePath(const std::string& text)
{
    std::wstring path;
    if (!WidePath(text, path) || path.empty())
        return std::wstring();
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return std::wstring();
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size)
        return std::wstring();
    full.resize(length);
    const auto isDrive = [&full](std::size_t at) {
        const wchar_t letter = full.size() > at + 3 ? static_cast<wchar_t>(full[at] | 0x20) : L'\0';
        return letter >= L'a' && letter <= L'z' && full[at + 1] == L':' && full[at + 2] == L'\\';
    };
    if (isDrive(0) || (full.compare(0, 4, L"\\\\?\\") == 0 && isDrive(4)))
        return full;
    if (full.compare(0, 2, L"\\\\") != 0)
        return std::wstring();
    const std::size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2 || (server == 3 && (full[2] == L'.' || full[2] == L'?')) ||
        IsIpcShare(full.c_str() + server + 1))
        return std::wstring();
    return full;
}

// CloseHandle answers false only for a handle that is not one; the handle is gone either way.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

// The path of the file the handle names, every link followed (C:\..., \\server\share\...);
// empty when it cannot be told. GetFinalPathNameByHandleW answers 0 when it
// fails, with the reason in GetLastError (noted into error).
std::string FinalPath(HANDLE file, SystemError* error = nullptr)
{
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, flags);
    if (size == 0) {
        Note(error, "GetFinalPathNameByHandleW", static_cast<int>(GetLastError()));
        return std::string();
    }
    std::wstring path(size, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, &path[0], size, flags);
    if (length == 0)
        Note(error, "GetFinalPathNameByHandleW", static_cast<int>(GetLastError()));
    if (length == 0 || length >= size)
        return std::string();
    path.resize(length);
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        path.erase(2, 6);
    else if (path.compare(0, 4, L"\\\\?\\") == 0)
        path.erase(0, 4);
    std::string narrow;
    return Narrow(path, narrow) ? narrow : std::string();
}

// The fault of a call that failed with GetLastError's error; noted into error.
FileFault OpenFault(const char* call, SystemError* error)
{
    const DWORD number = GetLastError();
    Note(error, call, static_cast<int>(number));
    switch (number) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: // a name no file can have ("file.asset/"), as ENOTDIR on POSIX
        return FileFault::Missing;
    case ERROR_CANT_RESOLVE_FILENAME:
        return FileFault::Loop;
    default:
        return FileFault::Unreadable;
    }
}

} // namespace

namespace {

// What the open file is: None for a regular disk file (which, with expected,
// resolves to that path), its size in length. A link may still lead to a
// device or a pipe; only disk files are read. Each query answers false
// (GetFileType: FILE_TYPE_UNKNOWN with an error set) when it fails: the file
// is then Unreadable, the call noted into error, not another kind of file.
FileFault Inspect(HANDLE file, const std::string* expected, LARGE_INTEGER& length, SystemError* error)
{
    const auto failed = [error](const char* call) {
        Note(error, call, static_cast<int>(GetLastError()));
        return FileFault::Unreadable;
    };
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return failed("GetFileType");
    if (type != FILE_TYPE_DISK)
        return FileFault::NotRegular;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return failed("GetFileInformationByHandle");
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileFault::NotRegular;
    if (expected) {
        const std::string final = FinalPath(file, error);
        if (final.empty())
            return FileFault::Unreadable;
        if (final != *expected)
            return FileFault::Outside;
    }
    if (!GetFileSizeEx(file, &length))
        return failed("GetFileSizeEx");
    return length.QuadPart >= 0 ? FileFault::None : FileFault::Unreadable;
}

// Opens the regular disk file at path; with expected, it must resolve to that
// path. The handle and its size, or INVALID_HANDLE_VALUE with fault set (and
// the call that failed noted into error). CreateFileW answers
// INVALID_HANDLE_VALUE with the reason in GetLastError; a handle it gave is
// closed on every way out but success.
HANDLE OpenRegular(const char* path, const std::string* expected, std::uint64_t& size, FileFault& fault,
                   SystemError* error)
{
    fault = FileFault::Unreadable;
    if (!path)
        return INVALID_HANDLE_VALUE;
    // Looked at before opening, and the form looked at is the one opened.
    const std::wstring wide = FilePath(path);
    if (wide.empty())
        return INVALID_HANDLE_VALUE;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A folder is not opened this way at all: say what it is rather than why.
        fault = OpenFault("CreateFileW", error);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            fault = FileFault::NotRegular;
        return INVALID_HANDLE_VALUE;
    }
    LARGE_INTEGER length;
    fault = Inspect(file, expected, length, error);
    if (fault != FileFault::None) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return file;
}

// ReadFile from the handle's position, a call at a time. ReadFile answers
// false with the reason in GetLastError (noted into error); a short read is
// read on by the caller. No call is interrupted by a signal here.
std::ptrdiff_t ReadFrom(HANDLE file, char* into, std::size_t count, SystemError* error)
{
    DWORD read = 0;
    if (!ReadFile(file, into, static_cast<DWORD>(count), &read, nullptr)) {
        Note(error, "ReadFile", static_cast<int>(GetLastError()));
        return -1;
    }
    return static_cast<std::ptrdiff_t>(read);
}

// Answers consume(file, size) for the regular disk file at path, which with
// expected must resolve to that path.
template <class Consume>
FileFault WithRegularFile(const char* path, const std::string* expected, Consume consume,
                          SystemError* error = nullptr)
{
    std::uint64_t size = 0;
    FileFault fault = FileFault::None;
    const HANDLE file = OpenRegular(path, expected, size, fault, error);
    if (file == INVALID_HANDLE_VALUE)
        return fault;
    const HandleCloser closer{file};
    return consume([file, error](char* into, std::size_t count) { return ReadFrom(file, into, count, error); },
                   size);
}

} // namespace

FileFault ReadFileFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                        SystemError* error)
{
    return WithRegularFile(
        path, expected, [&](auto read, std::uint64_t size) { return ReadChunks(size, maxBytes, bytes, read); },
        error);
}

bool ScanRegularFile(const char* path, std::size_t maxBytes, ByteSink& sink) noexcept
{
    const auto take = [&sink](const char* chunk, std::size_t count) { return sink.Take(chunk, count); };
    try {
        return WithRegularFile(path, nullptr, [&](auto read, std::uint64_t size) {
                   return ForEachChunk(size, maxBytes, read, take);
               }) == FileFault::None;
    } catch (...) {
        return false; // only the wide path's memory can run out
    }
}

// Nothing is kept: without stamps, a kept handle could not be told to still
// stand for the name. No call here is interrupted by a signal (no EINTR on
// Windows): a failure is a failure, and a short ReadFile is read on.
bool KeptFile::Read(const char* path, std::size_t maxBytes, std::string& bytes)
{
    return ReadRegularFile(path, maxBytes, bytes);
}

void KeptFile::Close() noexcept {}

bool ReadAsResolved(const std::string&, std::size_t, std::string&)
{
    return false; // a read always resolves first here
}

// CreateFileW and GetFinalPathNameByHandleW answer INVALID_HANDLE_VALUE and 0
// with the reason in GetLastError; the handle is closed on every path.
FileFault ResolvePath(const std::string& path, std::string& resolved, SystemError* error)
{
    const std::wstring wide = FilePath(path);
    if (wide.empty())
        return FileFault::Unreadable;
    // No access asked: only the name is wanted; directories need the backup flag.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(wide.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OpenFault("CreateFileW", error);
    const HandleCloser closer{file};
    std::string final = FinalPath(file, error);
    if (final.empty())
        return FileFault::Unreadable;
    resolved = std::move(final);
    return FileFault::None;
}

} // namespace Native
} // namespace Kel

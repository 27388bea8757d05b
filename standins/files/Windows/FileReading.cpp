#include "standins/files/FileReading.h"

#include <windows.h>

#include "KelSorn/os/Unicode.h"
#include "standins/files/FileReadingPart.h"

namespace Kel {
namespace Native {

namespace {

// CloseHandle answers false only for a handle that is not one; the handle is gone either way.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

// The path of the file the handle names, every link followed (C:\...,
// \\server\share\...); empty when it cannot be told. GetFinalPathNameByHandleW
// answers 0 when it fails, with the reason in GetLastError (noted into error).
std::string FinalPath(HANDLE file, SystemError* error)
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

} // namespace

FileFault ReadFileFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                        SystemError* error)
{
    const RegularFile file(path, maxBytes);
    if (!file.IsOpen()) {
        if (file.Failed().call && error)
            *error = file.Failed();
        return file.Fault();
    }
    if (expected) {
        const std::string final = FinalPath(reinterpret_cast<HANDLE>(file.NativeHandle()), error);
        if (final.empty())
            return FileFault::Unreadable;
        if (final != *expected)
            return FileFault::Outside;
    }
    return ReadOpened(file, maxBytes, bytes, error);
}

bool ReadAsResolved(const std::string&, std::size_t, std::string&)
{
    return false; // a read always resolves first here
}

FileFault ResolvePath(const std::string& path, std::string& resolved, SystemError* error)
{
    const ScratchWide wide = RegularFile::OpenableForm(path);
    if (wide.empty())
        return FileFault::Unreadable;
    // No access asked: only the name is wanted; directories need the backup flag.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(wide.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return RegularFile::LastFault("CreateFileW", error);
    const HandleCloser closer{file};
    std::string final = FinalPath(file, error);
    if (final.empty())
        return FileFault::Unreadable;
    resolved = std::move(final);
    return FileFault::None;
}

} // namespace Native
} // namespace Kel

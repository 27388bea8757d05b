#include "KelSorn/os/RegularFile.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>

#include "KelSorn/os/RegularFilePart.h"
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

// What GetLastError says of a call that failed on a name; a failure that is
// not about the name is noted into error, when given.
FileFault OpenFault(const char* call = nullptr, SystemError* error = nullptr)
{
    const DWORD last = GetLastError();
    switch (last) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: // a name no file can have ("file.asset/"), as ENOTDIR on POSIX
        return FileFault::Missing;
    case ERROR_CANT_RESOLVE_FILENAME:
        return FileFault::Loop;
    default:
        Note(error, call, static_cast<int>(last));
        return FileFault::Unreadable;
    }
}

// ReadFile at an offset from the start of the open file, a call at a time; a
// failure is noted into error. No call here is interrupted by a signal (no
// EINTR on Windows): a failure is a failure, and a short read is read on.
class PositionalRead {
public:
    PositionalRead(HANDLE file, SystemError* error) noexcept : mFile(file), mError(error) {}
    std::ptrdiff_t operator()(char* into, std::size_t count) noexcept
    {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(mOffset);
        at.OffsetHigh = static_cast<DWORD>(mOffset >> 32);
        DWORD read = 0;
        if (!ReadFile(mFile, into, static_cast<DWORD>(count), &read, &at)) {
            const DWORD last = GetLastError();
            if (last == ERROR_HANDLE_EOF)
                return 0;
            Note(mError, "ReadFile", static_cast<int>(last));
            return -1;
        }
        mOffset += read;
        return static_cast<std::ptrdiff_t>(read);
    }

private:
    HANDLE mFile;
    SystemError* mError;
    std::uint64_t mOffset = 0;
};

// What the open file is: None for a regular disk file, its size in length. A
// link may still lead to a device or a pipe; only disk files are read. Each
// query answers false (GetFileType: FILE_TYPE_UNKNOWN with an error set) when
// it fails: the file is then Unreadable, the call noted into error, not
// another kind of file.
FileFault Inspect(HANDLE file, LARGE_INTEGER& length, SystemError* error)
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
    if (!GetFileSizeEx(file, &length))
        return failed("GetFileSizeEx");
    return length.QuadPart >= 0 ? FileFault::None : FileFault::Unreadable;
}

} // namespace

// Device names (NUL, CON, COM1.xml in any folder) come back from
// GetFullPathNameW in the device namespace (\\.\NUL), which is refused with
// the rest of it, as are the pipe and mailslot shares: opening those acts on
// them. GetFullPathNameW answers 0 when it fails: the path is then refused as
// one it cannot make full, with nothing noted (the call only computes a name).
ScratchWide RegularFile::OpenableForm(std::string_view text)
{
    ScratchWide path;
    if (!WidePath(text, path) || path.empty())
        return ScratchWide();
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return ScratchWide();
    ScratchWide full;
    full.resize(size);
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size)
        return ScratchWide();
    full.resize(length);
    const auto isDrive = [&full](std::size_t at) {
        const wchar_t letter = full.size() > at + 3 ? static_cast<wchar_t>(full[at] | 0x20) : L'\0';
        return letter >= L'a' && letter <= L'z' && full[at + 1] == L':' && full[at + 2] == L'\\';
    };
    const std::wstring_view view = full.view();
    if (isDrive(0) || (view.compare(0, 4, L"\\\\?\\") == 0 && isDrive(4)))
        return full;
    if (view.compare(0, 2, L"\\\\") != 0)
        return ScratchWide();
    const std::size_t server = view.find(L'\\', 2);
    if (server == std::wstring_view::npos || server == 2 || (server == 3 && (full[2] == L'.' || full[2] == L'?')) ||
        IsIpcShare(full.c_str() + server + 1))
        return ScratchWide();
    return full;
}

RegularFile::RegularFile(const char* path, std::size_t maxBytes)
{
    mFault = FileFault::Unreadable;
    if (!path)
        return;
    // Looked at before opening, and the form looked at is the one opened.
    const ScratchWide wide = OpenableForm(path);
    if (wide.empty())
        return;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // CreateFileW answers INVALID_HANDLE_VALUE with the reason in GetLastError.
    if (file == INVALID_HANDLE_VALUE) {
        // A folder is not opened this way at all: say what it is rather than
        // why. GetFileAttributesW failing as well leaves the open's reason.
        mFault = OpenFault("CreateFileW", &mFailed);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            mFault = FileFault::NotRegular;
            mFailed = SystemError();
        }
        return;
    }
    LARGE_INTEGER length;
    FileFault fault = Inspect(file, length, &mFailed);
    if (fault == FileFault::None && static_cast<std::uint64_t>(length.QuadPart) > maxBytes)
        fault = FileFault::TooLarge;
    if (fault != FileFault::None) {
        CloseHandle(file);
        mFault = fault;
        return;
    }
    mHandle = reinterpret_cast<std::intptr_t>(file);
    mSize = static_cast<std::uint64_t>(length.QuadPart);
    mFault = FileFault::None;
}

FileFault RegularFile::Read(std::size_t maxBytes, ByteSink& sink, SystemError* error) const noexcept
{
    if (!IsOpen())
        return mFault;
    return ForEachChunk(mSize, maxBytes, PositionalRead(reinterpret_cast<HANDLE>(mHandle), error), sink);
}

// CloseHandle answers false only for a handle that is not one; the handle is gone either way.
void RegularFile::Close() noexcept
{
    if (IsOpen())
        CloseHandle(reinterpret_cast<HANDLE>(mHandle));
    mHandle = -1;
    mFault = FileFault::Missing;
    mFailed = SystemError();
}

FileFault RegularFile::LastFault(const char* call, SystemError* error) noexcept { return OpenFault(call, error); }

} // namespace Native
} // namespace Kel

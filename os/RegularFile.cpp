#include "os/RegularFile.h"

#if defined(_WIN32)
#include <windows.h>

#include <cwchar>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>

namespace Kel {
namespace Native {

namespace {

/// Bytes read per call.
constexpr std::size_t kChunkBytes = 16 * 1024;

} // namespace

#if defined(_WIN32)

namespace {

// The UTF-16 form of a UTF-8 path; empty for an invalid or empty one.
std::wstring Widen(const char* text)
{
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 1)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &wide[0], length) != length)
        return std::wstring();
    wide.pop_back();
    return wide;
}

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
std::wstring FilePath(const std::wstring& path)
{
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

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

} // namespace

bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes)
{
    if (!path)
        return false;
    // Looked at before opening, and the form looked at is the one opened.
    const std::wstring wide = FilePath(Widen(path));
    if (wide.empty())
        return false;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const HandleCloser closer{file};
    // A link may still lead to a device or a pipe; only disk files are read.
    BY_HANDLE_FILE_INFORMATION information;
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file, &size) ||
        size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        return false;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[kChunkBytes];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, static_cast<DWORD>(sizeof chunk), &read, nullptr))
            return false;
        if (read == 0)
            return true;
        // The file may have grown since its size was taken.
        if (read > maxBytes - bytes.size())
            return false;
        bytes.append(chunk, read);
    }
}

#else

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

} // namespace

bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes)
{
    // Looked at before opening: opening a device can act on it.
    struct stat named;
    if (!path || !*path || ::stat(path, &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    // Non-blocking, so a FIFO swapped in after the stat cannot hold the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const FdCloser closer{fd};
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || opened.st_size < 0 ||
        static_cast<unsigned long long>(opened.st_size) > maxBytes)
        return false;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(opened.st_size));
    char chunk[kChunkBytes];
    for (;;) {
        const ssize_t read = ::read(fd, chunk, sizeof chunk);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (read == 0)
            return true;
        // The file may have grown since its size was taken.
        if (static_cast<std::size_t>(read) > maxBytes - bytes.size())
            return false;
        bytes.append(chunk, static_cast<std::size_t>(read));
        // A short read of a regular file that gave all its size stands at the
        // end: no second call is needed to see it.
        if (static_cast<std::size_t>(read) < sizeof chunk &&
            bytes.size() >= static_cast<std::size_t>(opened.st_size))
            return true;
    }
}

#endif

} // namespace Native
} // namespace Kel

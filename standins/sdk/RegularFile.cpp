#include "standins/sdk/RegularFile.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>

namespace sornsdk_cm_infra {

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

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

} // namespace

bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes)
{
    // The device namespace (\\.\pipe\..., \\.\COM1) names no files.
    if (!path || std::strncmp(path, "\\\\.\\", 4) == 0 || std::strncmp(path, "//./", 4) == 0)
        return false;
    const std::wstring wide = Widen(path);
    if (wide.empty())
        return false;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const HandleCloser closer{file};
    // Consoles, pipes and other devices open too; only disk files are read.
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
    }
}

#endif

} // namespace sornsdk_cm_infra

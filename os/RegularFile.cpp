#include "KelSorn/os/RegularFile.h"

#if defined(_WIN32)
#include <windows.h>

#include <cwchar>
#else
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>

namespace Kel {
namespace Native {

namespace {

/// Bytes read per call.
constexpr std::size_t kChunkBytes = 16 * 1024;

// Bytes to ask for with left bytes still allowed: one past them at most, enough
// to tell that the file grew beyond its cap.
std::size_t ChunkToRead(std::size_t left) { return left < kChunkBytes ? left + 1 : kChunkBytes; }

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

// The UTF-8 form of a UTF-16 text; empty for an invalid one.
std::string Narrow(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string narrow(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, &narrow[0], size, nullptr, nullptr) != size)
        return std::string();
    return narrow;
}

// The path of the file the handle names, every link followed (C:\..., \\server\share\...).
std::string FinalPath(HANDLE file)
{
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, flags);
    if (size == 0)
        return std::string();
    std::wstring path(size, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, &path[0], size, flags);
    if (length == 0 || length >= size)
        return std::string();
    path.resize(length);
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        path.erase(2, 6);
    else if (path.compare(0, 4, L"\\\\?\\") == 0)
        path.erase(0, 4);
    return Narrow(path.c_str(), static_cast<int>(path.size()));
}

FileFault OpenFault()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FileFault::Missing;
    case ERROR_CANT_RESOLVE_FILENAME:
        return FileFault::Loop;
    default:
        return FileFault::Unreadable;
    }
}

// Reads path; with expected, the file opened must resolve to it.
FileFault ReadFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected)
{
    if (!path)
        return FileFault::Unreadable;
    // Looked at before opening, and the form looked at is the one opened.
    const std::wstring wide = FilePath(Widen(path));
    if (wide.empty())
        return FileFault::Unreadable;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A folder is not opened this way at all: say what it is rather than why.
        const FileFault fault = OpenFault();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        return folder ? FileFault::NotRegular : fault;
    }
    const HandleCloser closer{file};
    // A link may still lead to a device or a pipe; only disk files are read.
    BY_HANDLE_FILE_INFORMATION information;
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileFault::NotRegular;
    if (expected && FinalPath(file) != *expected)
        return FileFault::Outside;
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
        return FileFault::Unreadable;
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        return FileFault::TooLarge;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[kChunkBytes];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk, static_cast<DWORD>(ChunkToRead(maxBytes - bytes.size())), &read, nullptr))
            return FileFault::Unreadable;
        if (read == 0)
            return FileFault::None;
        // The file may have grown since its size was taken.
        if (read > maxBytes - bytes.size())
            return FileFault::TooLarge;
        bytes.append(chunk, read);
    }
}

} // namespace

FileFault ResolvePath(const std::string& path, std::string& resolved)
{
    const std::wstring wide = FilePath(Widen(path.c_str()));
    if (wide.empty())
        return FileFault::Unreadable;
    // No access asked: only the name is wanted; directories need the backup flag.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileW(wide.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OpenFault();
    const HandleCloser closer{file};
    std::string final = FinalPath(file);
    if (final.empty())
        return FileFault::Unreadable;
    resolved = std::move(final);
    return FileFault::None;
}

// Without a file identity from a name alone, an equal size and time would not
// prove the same file: no stamps.
bool StampRegularFile(const char*, FileStamp&) noexcept { return false; }

bool IsSettled(const FileStamp&) noexcept { return false; }

#else

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

FileFault StatFault()
{
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return FileFault::Missing;
    case ELOOP:
        return FileFault::Loop;
    default:
        return FileFault::Unreadable;
    }
}

// Nanoseconds since the epoch.
std::int64_t Nanoseconds(const struct timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStamp StampOf(const struct stat& status)
{
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    stamp.size = static_cast<std::uint64_t>(status.st_size);
    stamp.modified = Nanoseconds(status.st_mtim);
    stamp.changed = Nanoseconds(status.st_ctim);
    return stamp;
}

enum class Naming { Same, Other, Unknown };

// Whether the open descriptor is the file at path, as far as the OS tells.
Naming Names(int fd, const std::string& path)
{
#if defined(__linux__)
    static const bool kProcFds = ::access("/proc/self/fd", X_OK) == 0;
    if (!kProcFds)
        return Naming::Unknown;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length < 0)
        return Naming::Other;
    const bool same = static_cast<std::size_t>(length) == path.size() && path.compare(0, path.size(), target, length) == 0;
    return same ? Naming::Same : Naming::Other;
#else
    (void)fd;
    (void)path;
    return Naming::Unknown;
#endif
}

// Reads path; with expected, the file opened must resolve to it. With plain,
// path is taken to be resolved already: a link is not followed, and only a
// read of the file that expected names counts (plain is cleared otherwise).
FileFault ReadFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                    bool* plain = nullptr, FileStamp* stamp = nullptr)
{
    // Looked at before opening: opening a device can act on it.
    struct stat named;
    if (!path || !*path)
        return FileFault::Missing;
    const bool follow = !plain;
    if ((follow ? ::stat(path, &named) : ::lstat(path, &named)) != 0)
        return StatFault();
    if (!S_ISREG(named.st_mode))
        return FileFault::NotRegular;
    // Non-blocking, so a FIFO swapped in after the stat cannot hold the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return StatFault();
    const FdCloser closer{fd};
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || opened.st_size < 0)
        return FileFault::NotRegular;
    if (expected) {
        const Naming naming = Names(fd, *expected);
        if (naming != Naming::Same && plain) {
            *plain = false;
            return FileFault::Unreadable;
        }
        if (naming == Naming::Other)
            return FileFault::Outside;
    }
    if (static_cast<unsigned long long>(opened.st_size) > maxBytes)
        return FileFault::TooLarge;
    if (stamp)
        *stamp = StampOf(opened);
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(opened.st_size));
    char chunk[kChunkBytes];
    for (;;) {
        const ssize_t read = ::read(fd, chunk, ChunkToRead(maxBytes - bytes.size()));
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return FileFault::Unreadable;
        }
        if (read == 0)
            return FileFault::None;
        // The file may have grown since its size was taken.
        if (static_cast<std::size_t>(read) > maxBytes - bytes.size())
            return FileFault::TooLarge;
        bytes.append(chunk, static_cast<std::size_t>(read));
        // A short read of a regular file that gave all its size stands at the
        // end: no second call is needed to see it.
        if (static_cast<std::size_t>(read) < sizeof chunk &&
            bytes.size() >= static_cast<std::size_t>(opened.st_size))
            return FileFault::None;
    }
}

} // namespace

bool StampRegularFile(const char* path, FileStamp& stamp) noexcept
{
    struct stat named;
    if (!path || !*path || ::stat(path, &named) != 0 || !S_ISREG(named.st_mode) || named.st_size < 0)
        return false;
    stamp = StampOf(named);
    return true;
}

bool IsSettled(const FileStamp& stamp) noexcept
{
    constexpr std::int64_t kSettledNanoseconds = 3 * std::int64_t{1000000000};
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const std::int64_t last = stamp.changed > stamp.modified ? stamp.changed : stamp.modified;
    return last < Nanoseconds(now) - kSettledNanoseconds;
}

FileFault ResolvePath(const std::string& path, std::string& resolved)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return FileFault::Missing;
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer))
        return StatFault();
    resolved = buffer;
    return FileFault::None;
}

#endif

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

} // namespace

bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes, FileStamp* stamp)
{
#if defined(_WIN32)
    (void)stamp; // the OS gives no stamps here
    return ReadFault(path, maxBytes, bytes, nullptr) == FileFault::None;
#else
    return ReadFault(path, maxBytes, bytes, nullptr, nullptr, stamp) == FileFault::None;
#endif
}

bool LiesBelow(const std::string& root, const std::string& resolved, std::string* relative)
{
    if (root.empty() || resolved.size() <= root.size() || resolved.compare(0, root.size(), root) != 0)
        return false;
    // "/" and "C:\" end with the separator; every other root is followed by one.
    const std::size_t start = root.back() == kSeparator ? root.size() : root.size() + 1;
    if (root.back() != kSeparator && resolved[root.size()] != kSeparator)
        return false;
    if (relative) {
        *relative = resolved.substr(start);
        if (kSeparator != '/')
            std::replace(relative->begin(), relative->end(), kSeparator, '/');
    }
    return true;
}

// Whether path lies below root with no empty, "." or ".." step, as a path that
// the OS resolved or a folder listing gave does.
bool LiesPlainlyBelow(const std::string& root, const std::string& path)
{
    std::string relative;
    if (!LiesBelow(root, path, &relative))
        return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = relative.find('/', start);
        const std::string step = relative.substr(start, end == std::string::npos ? end : end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

FileFault ReadRegularFileBelow(const std::string& root, const std::string& path, std::size_t maxBytes,
                               std::string& bytes)
{
#if defined(__linux__)
    // Most files are read as named, with no link on the way: the name of what
    // was opened then proves it lies below root, without resolving first.
    if (LiesPlainlyBelow(root, path)) {
        bool plain = true;
        if (ReadFault(path.c_str(), maxBytes, bytes, &path, &plain) == FileFault::None && plain)
            return FileFault::None;
    }
#endif
    std::string resolved;
    const FileFault fault = ResolvePath(path, resolved);
    if (fault != FileFault::None)
        return fault;
    if (!LiesBelow(root, resolved))
        return resolved == root ? FileFault::NotRegular : FileFault::Outside;
    return ReadFault(resolved.c_str(), maxBytes, bytes, &resolved);
}

} // namespace Native
} // namespace Kel

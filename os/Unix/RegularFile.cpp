#include "KelSorn/os/RegularFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "KelSorn/os/RegularFilePart.h"

// Linux names each open descriptor's file in procfs: what was opened can be
// checked against the path it was meant to be.
#if defined(__linux__)
#define KEL_NATIVE_PROC_FDS 1
#endif

namespace Kel {
namespace Native {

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
#if defined(KEL_NATIVE_PROC_FDS)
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

// Looks at path (links followed unless follow is false) before it is opened:
// opening a device can act on it. Only a regular file passes.
FileFault Look(const char* path, bool follow, FileStamp& named)
{
    struct stat status;
    if ((follow ? ::stat(path, &status) : ::lstat(path, &status)) != 0)
        return StatFault();
    if (!S_ISREG(status.st_mode) || status.st_size < 0)
        return FileFault::NotRegular;
    named = StampOf(status);
    return FileFault::None;
}

// Opens path, which a look just stamped as named: the descriptor of that very
// regular file, its status in opened; -1 with fault set otherwise.
int OpenLooked(const char* path, const FileStamp& named, bool follow, struct stat& opened, FileFault& fault)
{
    // Non-blocking, so a FIFO swapped in after the look cannot hold the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        fault = StatFault();
        return -1;
    }
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        static_cast<std::uint64_t>(opened.st_dev) != named.device ||
        static_cast<std::uint64_t>(opened.st_ino) != named.inode || opened.st_size < 0) {
        ::close(fd);
        fault = FileFault::NotRegular;
        return -1;
    }
    return fd;
}

// Reads the open regular file from its start; size is its size when looked at.
FileFault ReadOpened(int fd, std::uint64_t size, std::size_t maxBytes, std::string& bytes)
{
    off_t offset = 0;
    return ReadChunks(size, maxBytes, bytes, [fd, &offset](char* into, std::size_t count) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t got = ::pread(fd, into, count, offset);
            if (got >= 0) {
                offset += got;
                return got;
            }
            if (errno != EINTR)
                return got;
        }
    });
}

// Reads path; with expected, the file opened must resolve to it. With plain,
// path is taken to be resolved already: a link is not followed, and only a
// read of the file that expected names counts (plain is cleared otherwise).
// With looked, the regular file a look just stamped, that look stands for the
// one before opening.
FileFault ReadFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                    bool* plain = nullptr, FileStamp* stamp = nullptr, const FileStamp* looked = nullptr)
{
    if (!path || !*path)
        return FileFault::Missing;
    const bool follow = !plain;
    FileStamp named;
    if (looked) {
        named = *looked;
    } else if (const FileFault fault = Look(path, follow, named); fault != FileFault::None) {
        return fault;
    }
    struct stat opened;
    FileFault fault = FileFault::None;
    const int fd = OpenLooked(path, named, follow, opened, fault);
    if (fd < 0)
        return fault;
    const FdCloser closer{fd};
    if (expected) {
        const Naming naming = Names(fd, *expected);
        if (naming != Naming::Same && plain) {
            *plain = false;
            return FileFault::Unreadable;
        }
        if (naming == Naming::Other)
            return FileFault::Outside;
    }
    if (stamp)
        *stamp = StampOf(opened);
    return ReadOpened(fd, static_cast<std::uint64_t>(opened.st_size), maxBytes, bytes);
}

} // namespace

FileFault ReadFileFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                        FileStamp* stamp)
{
    return ReadFault(path, maxBytes, bytes, expected, nullptr, stamp);
}

bool ReadStampedFile(const char* path, const FileStamp& looked, std::size_t maxBytes, std::string& bytes,
                     FileStamp& stamp)
{
    return ReadFault(path, maxBytes, bytes, nullptr, nullptr, &stamp, &looked) == FileFault::None;
}

bool StampRegularFile(const char* path, FileStamp& stamp) noexcept
{
    return path && *path && Look(path, true, stamp) == FileFault::None;
}

bool KeptFile::Read(const char* path, std::size_t maxBytes, std::string& bytes)
{
    FileStamp named;
    if (!path || !*path || Look(path, true, named) != FileFault::None) {
        Close();
        return false;
    }
    if (mDescriptor < 0 || !(named == mStamp)) {
        Close();
        struct stat opened;
        FileFault fault = FileFault::None;
        const int fd = OpenLooked(path, named, true, opened, fault);
        if (fd < 0)
            return false;
        mDescriptor = fd;
        mStamp = StampOf(opened);
    }
    FileFault fault = FileFault::Unreadable;
    try {
        fault = ReadOpened(mDescriptor, mStamp.size, maxBytes, bytes);
    } catch (...) {
        Close();
        throw;
    }
    if (fault != FileFault::None)
        Close();
    return fault == FileFault::None;
}

void KeptFile::Close() noexcept
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
    mDescriptor = -1;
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

bool ReadAsResolved(const std::string& path, std::size_t maxBytes, std::string& bytes)
{
#if defined(KEL_NATIVE_PROC_FDS)
    bool plain = true;
    return ReadFault(path.c_str(), maxBytes, bytes, &path, &plain) == FileFault::None && plain;
#else
    (void)path;
    (void)maxBytes;
    (void)bytes;
    return false; // what was opened cannot be told from its path
#endif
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

} // namespace Native
} // namespace Kel

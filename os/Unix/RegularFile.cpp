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
    // Looked at before opening: opening a device can act on it.
    FileStamp named;
    if (looked) {
        named = *looked;
    } else {
        struct stat status;
        if ((follow ? ::stat(path, &status) : ::lstat(path, &status)) != 0)
            return StatFault();
        if (!S_ISREG(status.st_mode))
            return FileFault::NotRegular;
        named = StampOf(status);
    }
    // Non-blocking, so a FIFO swapped in after the stat cannot hold the open.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return StatFault();
    const FdCloser closer{fd};
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        static_cast<std::uint64_t>(opened.st_dev) != named.device ||
        static_cast<std::uint64_t>(opened.st_ino) != named.inode || opened.st_size < 0)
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
    if (stamp)
        *stamp = StampOf(opened);
    return ReadChunks(static_cast<std::uint64_t>(opened.st_size), maxBytes, bytes,
                      [fd](char* into, std::size_t count) -> std::ptrdiff_t {
                          for (;;) {
                              const ssize_t got = ::read(fd, into, count);
                              if (got >= 0 || errno != EINTR)
                                  return got;
                          }
                      });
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

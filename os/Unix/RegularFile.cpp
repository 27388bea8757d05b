#include "KelSorn/os/RegularFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "KelSorn/os/Interrupted.h"
#include "KelSorn/os/RegularFilePart.h"

// Linux names each open descriptor's file in procfs: what was opened can be
// checked against the path it was meant to be.
#if defined(__linux__)
#define KEL_NATIVE_PROC_FDS 1
#endif

namespace Kel {
namespace Native {

namespace {

// Closes once, whatever close answers (Interrupted.h).
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// The fault of a call that failed with errno; noted into error.
FileFault StatFault(const char* call, SystemError* error)
{
    Note(error, call, errno);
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
    // Whether procfs names descriptors, kept once told: there, or not there
    // (no procfs mounted, or none to read). A look that failed otherwise is
    // made again at the next read, as it may not fail then.
    static std::atomic<int> procFds{-1}; // 1 there, 0 not there, -1 not told yet
    int there = procFds.load(std::memory_order_relaxed);
    if (there < 0) {
        there = Uninterrupted([] { return ::access("/proc/self/fd", X_OK); }) == 0;
        if (there || errno == ENOENT || errno == ENOTDIR || errno == EACCES)
            procFds.store(there, std::memory_order_relaxed);
    }
    if (!there)
        return Naming::Unknown;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = Uninterrupted([&] { return ::readlink(link, target, sizeof target); });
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
FileFault Look(const char* path, bool follow, FileStamp& named, SystemError* error)
{
    struct stat status;
    if (Uninterrupted([&] { return follow ? ::stat(path, &status) : ::lstat(path, &status); }) != 0)
        return StatFault(follow ? "stat" : "lstat", error);
    if (!S_ISREG(status.st_mode) || status.st_size < 0)
        return FileFault::NotRegular;
    named = StampOf(status);
    return FileFault::None;
}

// Opens path, which a look just stamped as named: the descriptor of that very
// regular file, its status in opened; -1 with fault set otherwise.
int OpenLooked(const char* path, const FileStamp& named, bool follow, struct stat& opened, FileFault& fault,
               SystemError* error)
{
    // Non-blocking, so a FIFO swapped in after the look cannot hold the open.
    const int fd = Uninterrupted(
        [&] { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW)); });
    if (fd < 0) {
        fault = StatFault("open", error);
        return -1;
    }
    if (Uninterrupted([&] { return ::fstat(fd, &opened); }) != 0) {
        fault = StatFault("fstat", error);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(opened.st_mode) ||
        static_cast<std::uint64_t>(opened.st_dev) != named.device ||
        static_cast<std::uint64_t>(opened.st_ino) != named.inode || opened.st_size < 0) {
        ::close(fd);
        fault = FileFault::NotRegular;
        return -1;
    }
    return fd;
}

// pread from the start of the open file, a call at a time, EINTR retried; a
// failure is noted into error.
class PositionalRead {
public:
    PositionalRead(int fd, SystemError* error) noexcept : mFd(fd), mError(error) {}
    std::ptrdiff_t operator()(char* into, std::size_t count) noexcept
    {
        const ssize_t got = Uninterrupted([&] { return ::pread(mFd, into, count, mOffset); });
        if (got > 0)
            mOffset += got;
        else if (got < 0)
            Note(mError, "pread", errno);
        return got;
    }

private:
    int mFd;
    SystemError* mError;
    off_t mOffset = 0;
};

// Reads the open regular file from its start; size is its size when looked at.
FileFault ReadOpened(int fd, std::uint64_t size, std::size_t maxBytes, std::string& bytes,
                     SystemError* error = nullptr)
{
    return ReadChunks(size, maxBytes, bytes, PositionalRead(fd, error));
}

// Opens path (links followed unless follow is false) after a look that
// refuses what is not a regular file of at most maxBytes, and answers
// consume(fd, its status) for the very file looked at.
template <class Consume>
FileFault WithLookedFile(const char* path, bool follow, std::size_t maxBytes, Consume consume,
                         SystemError* error = nullptr)
{
    if (!path || !*path)
        return FileFault::Missing;
    FileStamp named;
    if (const FileFault fault = Look(path, follow, named, error); fault != FileFault::None)
        return fault;
    if (named.size > maxBytes)
        return FileFault::TooLarge;
    struct stat opened;
    FileFault fault = FileFault::None;
    const int fd = OpenLooked(path, named, follow, opened, fault, error);
    if (fd < 0)
        return fault;
    const FdCloser closer{fd};
    return consume(fd, opened);
}

// Reads path; with expected, the file opened must resolve to it. With plain,
// path is taken to be resolved already: a link is not followed, and only a
// read of the file that expected names counts (plain is cleared otherwise).
FileFault ReadFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                    bool* plain = nullptr, SystemError* error = nullptr)
{
    return WithLookedFile(
        path, !plain, maxBytes,
        [&](int fd, const struct stat& opened) {
        if (expected) {
            const Naming naming = Names(fd, *expected);
            if (naming != Naming::Same && plain) {
                *plain = false;
                return FileFault::Unreadable;
            }
            if (naming == Naming::Other)
                return FileFault::Outside;
        }
        return ReadOpened(fd, static_cast<std::uint64_t>(opened.st_size), maxBytes, bytes, error);
        },
        error);
}

} // namespace

FileFault ReadFileFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                        SystemError* error)
{
    return ReadFault(path, maxBytes, bytes, expected, nullptr, error);
}

bool ScanRegularFile(const char* path, std::size_t maxBytes, ByteSink& sink) noexcept
{
    // stat, open, fstat, pread to the end, close.
    const auto take = [&sink](const char* chunk, std::size_t count) { return sink.Take(chunk, count); };
    return WithLookedFile(path, true, maxBytes, [&](int fd, const struct stat& opened) {
               return ForEachChunk(static_cast<std::uint64_t>(opened.st_size), maxBytes, PositionalRead(fd, nullptr),
                                   take);
           }) == FileFault::None;
}

bool KeptFile::Read(const char* path, std::size_t maxBytes, std::string& bytes)
{
    FileStamp named;
    if (!path || !*path || Look(path, true, named, nullptr) != FileFault::None) {
        Close();
        return false;
    }
    if (mDescriptor < 0 || !(named == mStamp)) {
        Close();
        struct stat opened;
        FileFault fault = FileFault::None;
        const int fd = OpenLooked(path, named, true, opened, fault, nullptr);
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

FileFault ResolvePath(const std::string& path, std::string& resolved, SystemError* error)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return FileFault::Missing;
    char buffer[PATH_MAX];
    if (!Uninterrupted([&] { return ::realpath(path.c_str(), buffer); }))
        return StatFault("realpath", error);
    resolved = buffer;
    return FileFault::None;
}

} // namespace Native
} // namespace Kel

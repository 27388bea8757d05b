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

// pread from the start of the open file, a call at a time, EINTR retried.
class PositionalRead {
public:
    explicit PositionalRead(int fd) noexcept : mFd(fd) {}
    std::ptrdiff_t operator()(char* into, std::size_t count) noexcept
    {
        for (;;) {
            const ssize_t got = ::pread(mFd, into, count, mOffset);
            if (got >= 0) {
                mOffset += got;
                return got;
            }
            if (errno != EINTR)
                return got;
        }
    }

private:
    int mFd;
    off_t mOffset = 0;
};

// Reads path; with expected, the file opened must resolve to it. With plain,
// path is taken to be resolved already: a link is not followed, and only a
// read of the file that expected names counts (plain is cleared otherwise).
FileFault ReadFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                    bool* plain = nullptr)
{
    const FileLinks links = plain ? FileLinks::Refuse : FileLinks::Follow;
    FileStamp looked;
    if (const FileFault fault = RegularFile::Look(path, links, looked); fault != FileFault::None)
        return fault;
    const RegularFile file(path, looked, maxBytes, links);
    if (!file.IsOpen())
        return file.Fault();
    if (expected) {
        const Naming naming = Names(static_cast<int>(file.NativeHandle()), *expected);
        if (naming != Naming::Same && plain) {
            *plain = false;
            return FileFault::Unreadable;
        }
        if (naming == Naming::Other)
            return FileFault::Outside;
    }
    return ReadOpened(file, maxBytes, bytes);
}

} // namespace

FileFault RegularFile::Look(const char* path, FileLinks links, FileStamp& stamp) noexcept
{
    if (!path || !*path)
        return FileFault::Missing;
    // Looked at before it is opened: opening a device can act on it. Only a
    // regular file passes.
    struct stat status;
    if ((links == FileLinks::Follow ? ::stat(path, &status) : ::lstat(path, &status)) != 0)
        return StatFault();
    if (!S_ISREG(status.st_mode) || status.st_size < 0)
        return FileFault::NotRegular;
    stamp = StampOf(status);
    return FileFault::None;
}

RegularFile::RegularFile(const char* path, std::size_t maxBytes)
{
    FileStamp looked;
    const FileFault fault = Look(path, FileLinks::Follow, looked);
    if (fault != FileFault::None)
        mFault = fault;
    else
        *this = RegularFile(path, looked, maxBytes, FileLinks::Follow);
}

RegularFile::RegularFile(const char* path, const FileStamp& looked, std::size_t maxBytes, FileLinks links) noexcept
{
    if (looked.size > maxBytes) {
        mFault = FileFault::TooLarge;
        return;
    }
    const bool follow = links == FileLinks::Follow;
    // Non-blocking, so a FIFO swapped in after the look cannot hold the open.
    int fd;
    do
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        mFault = StatFault();
        return;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        static_cast<std::uint64_t>(opened.st_dev) != looked.device ||
        static_cast<std::uint64_t>(opened.st_ino) != looked.inode || opened.st_size < 0) {
        ::close(fd);
        mFault = FileFault::NotRegular;
        return;
    }
    mHandle = fd;
    mStamp = StampOf(opened);
    mSize = mStamp.size;
    mFault = FileFault::None;
}

FileFault RegularFile::Read(std::size_t maxBytes, ByteSink& sink) const noexcept
{
    if (!IsOpen())
        return mFault;
    return ForEachChunk(mSize, maxBytes, PositionalRead(static_cast<int>(mHandle)), sink);
}

void RegularFile::Close() noexcept
{
    if (IsOpen())
        ::close(static_cast<int>(mHandle));
    mHandle = -1;
    mFault = FileFault::Missing;
}

FileFault RegularFile::LastFault() noexcept { return StatFault(); }

FileFault ReadFileFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected)
{
    return ReadFault(path, maxBytes, bytes, expected);
}

bool KeptFile::Read(const char* path, std::size_t maxBytes, std::string& bytes)
{
    FileStamp named;
    if (RegularFile::Look(path, FileLinks::Follow, named) != FileFault::None) {
        Close();
        return false;
    }
    if (!mFile.IsOpen() || !(named == mFile.Stamp())) {
        Close();
        mFile = RegularFile(path, named, maxBytes, FileLinks::Follow);
        if (!mFile.IsOpen())
            return false;
    }
    FileFault fault = FileFault::Unreadable;
    try {
        fault = ReadOpened(mFile, maxBytes, bytes);
    } catch (...) {
        Close();
        throw;
    }
    if (fault != FileFault::None)
        Close();
    return fault == FileFault::None;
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
        return RegularFile::LastFault();
    resolved = buffer;
    return FileFault::None;
}

} // namespace Native
} // namespace Kel

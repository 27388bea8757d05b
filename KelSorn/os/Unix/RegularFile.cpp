#include "KelSorn/os/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "KelSorn/os/Interrupted.h"
#include "KelSorn/os/RegularFilePart.h"

namespace Kel {
namespace Native {

namespace {

// What errno says of a call that failed on a name; a failure that is not
// about the name (an I/O error, no memory, no descriptor left) is noted.
FileFault StatFault(const char* call = nullptr, SystemError* error = nullptr)
{
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return FileFault::Missing;
    case ELOOP:
        return FileFault::Loop;
    default:
        Note(error, call, errno);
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

} // namespace

FileFault RegularFile::Look(const char* path, FileLinks links, FileStamp& stamp, SystemError* error) noexcept
{
    if (!path || !*path)
        return FileFault::Missing;
    // Looked at before it is opened: opening a device can act on it. Only a
    // regular file passes.
    struct stat status;
    const bool follow = links == FileLinks::Follow;
    if (Uninterrupted([&] { return follow ? ::stat(path, &status) : ::lstat(path, &status); }) != 0)
        return StatFault(follow ? "stat" : "lstat", error);
    if (!S_ISREG(status.st_mode) || status.st_size < 0)
        return FileFault::NotRegular;
    stamp = StampOf(status);
    return FileFault::None;
}

RegularFile::RegularFile(const char* path, std::size_t maxBytes)
{
    FileStamp looked;
    const FileFault fault = Look(path, FileLinks::Follow, looked, &mFailed);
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
    const int fd = Uninterrupted(
        [&] { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW)); });
    if (fd < 0) {
        mFault = StatFault("open", &mFailed);
        return;
    }
    struct stat opened;
    // A look at what was opened that fails says nothing of what it is.
    if (Uninterrupted([&] { return ::fstat(fd, &opened); }) != 0) {
        Note(&mFailed, "fstat", errno);
        ::close(fd);
        mFault = FileFault::Unreadable;
        return;
    }
    if (!S_ISREG(opened.st_mode) ||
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

FileFault RegularFile::Read(std::size_t maxBytes, ByteSink& sink, SystemError* error) const noexcept
{
    if (!IsOpen())
        return mFault;
    return ForEachChunk(mSize, maxBytes, PositionalRead(static_cast<int>(mHandle), error), sink);
}

// Closes once, whatever close answers (Interrupted.h).
void RegularFile::Close() noexcept
{
    if (IsOpen())
        ::close(static_cast<int>(mHandle));
    mHandle = -1;
    mFault = FileFault::Missing;
    mFailed = SystemError();
}

FileFault RegularFile::LastFault(const char* call, SystemError* error) noexcept { return StatFault(call, error); }

} // namespace Native
} // namespace Kel

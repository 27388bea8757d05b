#include "standins/files/FileReading.h"

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "KelSorn/os/Interrupted.h"
#include "standins/files/FileReadingPart.h"

// Linux names each open descriptor's file in procfs: what was opened can be
// checked against the path it was meant to be.
#if defined(__linux__)
#define KEL_NATIVE_PROC_FDS 1
#endif

namespace Kel {
namespace Native {

namespace {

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

// Reads path; with expected, the file opened must resolve to it. With plain,
// path is taken to be resolved already: a link is not followed, and only a
// read of the file that expected names counts (plain is cleared otherwise).
FileFault ReadFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                    bool* plain = nullptr, SystemError* error = nullptr)
{
    const FileLinks links = plain ? FileLinks::Refuse : FileLinks::Follow;
    FileStamp looked;
    if (const FileFault fault = RegularFile::Look(path, links, looked, error); fault != FileFault::None)
        return fault;
    const RegularFile file(path, looked, maxBytes, links);
    if (!file.IsOpen()) {
        if (file.Failed().call && error)
            *error = file.Failed();
        return file.Fault();
    }
    if (expected) {
        const Naming naming = Names(static_cast<int>(file.NativeHandle()), *expected);
        if (naming != Naming::Same && plain) {
            *plain = false;
            return FileFault::Unreadable;
        }
        if (naming == Naming::Other)
            return FileFault::Outside;
    }
    return ReadOpened(file, maxBytes, bytes, error);
}

} // namespace

FileFault ReadFileFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                        SystemError* error)
{
    return ReadFault(path, maxBytes, bytes, expected, nullptr, error);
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
        return RegularFile::LastFault("realpath", error);
    resolved = buffer;
    return FileFault::None;
}

} // namespace Native
} // namespace Kel

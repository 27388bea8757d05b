// The interposer's fault layer: the file-system and loader calls that the
// library, the stand-ins, the sample host and the C++ runtime make through
// libc's exported symbols, each counted, logged, and made to fail at a chosen
// occurrence. Off unless the environment asks:
//   SORN_TEST_FAULT_LOG=FILE     appends a line per event to FILE:
//                                  call NAME TARGET         every call below
//                                  fault NAME ERROR TARGET  the call made to fail
//                                  open FD TARGET           at exit, a descriptor opened since the start
//                                  end                      the process came to exit()
//   SORN_TEST_FAULT_CALL=NAME    the call to fail, by the canonical name the log uses
//   SORN_TEST_FAULT_TARGET=T     only calls on T (as the log names it) count towards
//                                the occurrence; any target when unset
//   SORN_TEST_FAULT_AT=N         the occurrence that fails, from 1; defaults to 1
//   SORN_TEST_FAULT_ERROR=E      EIO (the default), EINTR, EMFILE, ENOMEM, EAGAIN, ENOENT,
//                                EACCES, or "short": a read made for half the bytes asked
// One call fails, once; every other call is made as asked. A failed close or
// closedir still closes (Linux frees the descriptor whatever close answers),
// and a failed dlopen's dlerror names the file and the error, as the loader's
// own message does.
//
// Canonical names: stat (stat, stat64), lstat, fstat, fstatat (with the 64
// forms), open (open, open64, __open_2), openat, read, pread (pread64), close,
// fcntl (only F_DUPFD and F_DUPFD_CLOEXEC: the other commands touch no file),
// opendir, fdopendir, readdir (readdir64; in Interposer.cpp), closedir,
// realpath, readlink, readlinkat, access, faccessat, fopen (fopen64), dlopen.
// What glibc does inside itself (realpath's own lstat, opendir's own open, the
// loader's reads of a library it maps) goes through no exported symbol and is
// seen as the one call that made it.
//
// The layer's own work uses raw system calls, so nothing it does is counted.
#undef _FORTIFY_SOURCE
#include "tests/hostile/FaultInjection.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace SornFault {

namespace {

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Descriptors below this are tracked for the check at exit.
constexpr int kTrackedDescriptors = 4096;

struct Error {
    const char* name;
    int number; // 0: a short read
};

const Error kErrors[] = {{"EIO", EIO},       {"EINTR", EINTR},   {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM},
                         {"EAGAIN", EAGAIN}, {"ENOENT", ENOENT}, {"EACCES", EACCES}, {"short", 0}};

// What the environment asked for, read once.
struct Settings {
    int log = -1;              // the log's descriptor, or -1
    const char* call = nullptr; // the call to fail, or null: count only
    const char* target = nullptr;
    long at = 1;
    Error error = kErrors[0];
    bool openAtStart[kTrackedDescriptors] = {};
};

// Writes text whole to fd, a raw call at a time.
void WriteAll(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const long wrote = syscall(SYS_write, fd, text, length);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        text += wrote;
        length -= static_cast<std::size_t>(wrote);
    }
}

// A line of the log, put together on the stack and written with one call, so
// that lines from several threads never interleave.
class Line {
public:
    Line& operator<<(const char* text)
    {
        for (; text && *text && mLength < sizeof mText - 1; ++text) {
            // A name may hold anything: a line break would start a line of its own.
            if (*text == '\n' || *text == '\\') {
                Put('\\');
                Put(*text == '\n' ? 'n' : '\\');
            } else {
                Put(*text);
            }
        }
        return *this;
    }
    Line& operator<<(long number)
    {
        char digits[24];
        snprintf(digits, sizeof digits, "%ld", number);
        return *this << digits;
    }
    void WriteTo(int fd)
    {
        mText[mLength++] = '\n';
        WriteAll(fd, mText, mLength);
    }

private:
    void Put(char c)
    {
        if (mLength < sizeof mText - 1)
            mText[mLength++] = c;
    }
    char mText[PATH_MAX * 2 + 128];
    std::size_t mLength = 0;
};

// The path procfs gives descriptor fd, into into; "fd N" when it gives none.
void DescriptorPath(int fd, char* into, std::size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const long length = syscall(SYS_readlinkat, AT_FDCWD, link, into, size - 1);
    if (length < 0) {
        snprintf(into, size, "fd %d", fd);
        return;
    }
    into[length] = '\0';
}

// Calls each(fd) for every open descriptor below kTrackedDescriptors but the listing's own.
template <class Each>
void ForEachOpenDescriptor(Each each)
{
    const long folder = syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(8) char entries[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short length;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* const name = entries + at + 19;
            char* end = nullptr;
            const long fd = std::strtol(name, &end, 10);
            if (end != name && *end == '\0' && fd != folder && fd >= 0 && fd < kTrackedDescriptors)
                each(static_cast<int>(fd));
            at += length;
        }
    }
    syscall(SYS_close, folder);
}

Settings& Configured()
{
    static Settings* const settings = [] {
        static Settings made;
        if (const char* const log = std::getenv("SORN_TEST_FAULT_LOG"))
            made.log = static_cast<int>(
                syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
        made.call = std::getenv("SORN_TEST_FAULT_CALL");
        made.target = std::getenv("SORN_TEST_FAULT_TARGET");
        if (const char* const at = std::getenv("SORN_TEST_FAULT_AT"))
            made.at = std::atol(at);
        if (const char* const error = std::getenv("SORN_TEST_FAULT_ERROR"))
            for (const Error& known : kErrors)
                if (std::strcmp(known.name, error) == 0)
                    made.error = known;
        ForEachOpenDescriptor([](int fd) { made.openAtStart[fd] = true; });
        return &made;
    }();
    return *settings;
}

std::atomic<long> gCounted{0}; // calls that counted towards the occurrence

// The text a target is logged and chosen by, into into.
const char* Describe(Target target, char* into, std::size_t size)
{
    if (target.path)
        return target.path;
    if (target.fd < 0)
        return "(none)";
    DescriptorPath(target.fd, into, size);
    return into;
}

// Made when the interposer is loaded, so that the descriptors then open are
// the ones the process started with, and destroyed at exit, after every static
// object made later: logs the descriptors opened since that are open still.
struct CheckAtExit {
    CheckAtExit() { Configured(); }
    ~CheckAtExit()
    {
        const Settings& settings = Configured();
        if (settings.log < 0)
            return;
        ForEachOpenDescriptor([&settings](int fd) {
            if (settings.openAtStart[fd] || fd == settings.log)
                return;
            char path[PATH_MAX];
            DescriptorPath(fd, path, sizeof path);
            Line line;
            line << "open " << static_cast<long>(fd) << " " << path;
            line.WriteTo(settings.log);
        });
        Line line;
        line << "end";
        line.WriteTo(settings.log);
    }
};

const CheckAtExit gCheckAtExit;

} // namespace

Target OfName(int folder, const char* name)
{
    if (!name || name[0] == '/' || folder == AT_FDCWD)
        return OfPath(name);
    // The folder's path and the name, in a buffer of the calling thread.
    thread_local char joined[PATH_MAX * 2];
    DescriptorPath(folder, joined, PATH_MAX);
    const std::size_t length = std::strlen(joined);
    snprintf(joined + length, sizeof joined - length, "/%s", name);
    return OfPath(joined);
}

Verdict Judge(const char* call, Target target, bool isRead)
{
    const int saved = errno;
    const Settings& settings = Configured();
    const bool chosen = settings.call && std::strcmp(settings.call, call) == 0;
    if (settings.log < 0 && !chosen)
        return Verdict::Pass;
    char buffer[PATH_MAX];
    const char* const described = Describe(target, buffer, sizeof buffer);
    if (settings.log >= 0) {
        Line line;
        line << "call " << call << " " << described;
        line.WriteTo(settings.log);
    }
    Verdict verdict = Verdict::Pass;
    const bool shortRead = settings.error.number == 0;
    if (chosen && (!settings.target || std::strcmp(settings.target, described) == 0) && (isRead || !shortRead) &&
        gCounted.fetch_add(1) + 1 == settings.at) {
        verdict = shortRead ? Verdict::Short : Verdict::Fail;
        if (settings.log >= 0) {
            Line line;
            line << "fault " << call << " " << settings.error.name << " " << described;
            line.WriteTo(settings.log);
        }
    }
    errno = verdict == Verdict::Fail ? settings.error.number : saved;
    return verdict;
}

} // namespace SornFault

namespace {

using SornFault::Fails;
using SornFault::Judge;
using SornFault::OfDescriptor;
using SornFault::OfName;
using SornFault::OfPath;
using SornFault::Verdict;
using SornFault::Next;

// What a link names: a descriptor's own link in procfs is logged as the file
// it stands for, the one whose name the caller asks to check.
SornFault::Target OfLink(const char* path)
{
    static const char kOwnDescriptors[] = "/proc/self/fd/";
    if (!path || std::strncmp(path, kOwnDescriptors, sizeof kOwnDescriptors - 1) != 0)
        return OfPath(path);
    char* end = nullptr;
    const long fd = std::strtol(path + sizeof kOwnDescriptors - 1, &end, 10);
    return end && *end == '\0' && fd >= 0 ? OfDescriptor(static_cast<int>(fd)) : OfPath(path);
}

// A short read asks for half the bytes, at least one.
std::size_t Shortened(std::size_t count) { return count > 1 ? count / 2 : count; }

// A read of count bytes from fd by next, whose arguments after the count are rest.
template <class Function, class... Rest>
ssize_t Read(const char* call, Function next, int fd, void* into, size_t count, Rest... rest)
{
    switch (Judge(call, OfDescriptor(fd), true)) {
    case Verdict::Fail:
        return -1;
    case Verdict::Short:
        return next(fd, into, Shortened(count), rest...);
    case Verdict::Pass:
        break;
    }
    return next(fd, into, count, rest...);
}

// fcntl by next; only a duplication of a descriptor counts: the other commands open nothing.
int Control(int (*next)(int, int, ...), int fd, int command, void* argument)
{
    if ((command == F_DUPFD || command == F_DUPFD_CLOEXEC) && Fails("fcntl", OfDescriptor(fd)))
        return -1;
    return next(fd, command, argument);
}

// What a failed dlopen leaves for dlerror on this thread.
thread_local char tLoadError[PATH_MAX + 64];
thread_local bool tLoadFailed = false;

// The mode argument that open and openat take when they may create a file.
#define SORN_FAULT_MODE(flags)                                                                                       \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & O_CREAT || ((flags) & O_TMPFILE) == O_TMPFILE) {                                                     \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = va_arg(arguments, mode_t);                                                                              \
        va_end(arguments);                                                                                             \
    }

} // namespace

extern "C" {

int stat(const char* path, struct stat* status) noexcept
{
    static const auto next = Next<int (*)(const char*, struct stat*)>("stat");
    return Fails("stat", OfPath(path)) ? -1 : next(path, status);
}

int stat64(const char* path, struct stat64* status) noexcept
{
    static const auto next = Next<int (*)(const char*, struct stat64*)>("stat64");
    return Fails("stat", OfPath(path)) ? -1 : next(path, status);
}

int lstat(const char* path, struct stat* status) noexcept
{
    static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
    return Fails("lstat", OfPath(path)) ? -1 : next(path, status);
}

int lstat64(const char* path, struct stat64* status) noexcept
{
    static const auto next = Next<int (*)(const char*, struct stat64*)>("lstat64");
    return Fails("lstat", OfPath(path)) ? -1 : next(path, status);
}

int fstat(int fd, struct stat* status) noexcept
{
    static const auto next = Next<int (*)(int, struct stat*)>("fstat");
    return Fails("fstat", OfDescriptor(fd)) ? -1 : next(fd, status);
}

int fstat64(int fd, struct stat64* status) noexcept
{
    static const auto next = Next<int (*)(int, struct stat64*)>("fstat64");
    return Fails("fstat", OfDescriptor(fd)) ? -1 : next(fd, status);
}

int fstatat(int folder, const char* name, struct stat* status, int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return Fails("fstatat", OfName(folder, name)) ? -1 : next(folder, name, status, flags);
}

int fstatat64(int folder, const char* name, struct stat64* status, int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return Fails("fstatat", OfName(folder, name)) ? -1 : next(folder, name, status, flags);
}

int open(const char* path, int flags, ...)
{
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    SORN_FAULT_MODE(flags)
    return Fails("open", OfPath(path)) ? -1 : next(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto next = Next<int (*)(const char*, int, ...)>("open64");
    SORN_FAULT_MODE(flags)
    return Fails("open", OfPath(path)) ? -1 : next(path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    static const auto next = Next<int (*)(const char*, int)>("__open_2");
    return Fails("open", OfPath(path)) ? -1 : next(path, flags);
}

int openat(int folder, const char* name, int flags, ...)
{
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    SORN_FAULT_MODE(flags)
    return Fails("openat", OfName(folder, name)) ? -1 : next(folder, name, flags, mode);
}

int openat64(int folder, const char* name, int flags, ...)
{
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
    SORN_FAULT_MODE(flags)
    return Fails("openat", OfName(folder, name)) ? -1 : next(folder, name, flags, mode);
}

ssize_t read(int fd, void* into, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    return Read("read", next, fd, into, count);
}

ssize_t pread(int fd, void* into, size_t count, off_t offset)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return Read("pread", next, fd, into, count, offset);
}

ssize_t pread64(int fd, void* into, size_t count, off64_t offset)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    return Read("pread", next, fd, into, count, offset);
}

int close(int fd)
{
    static const auto next = Next<int (*)(int)>("close");
    if (!Fails("close", OfDescriptor(fd)))
        return next(fd);
    const int error = errno;
    next(fd);
    errno = error;
    return -1;
}

int fcntl(int fd, int command, ...)
{
    static const auto next = Next<int (*)(int, int, ...)>("fcntl");
    va_list arguments;
    va_start(arguments, command);
    void* const argument = va_arg(arguments, void*);
    va_end(arguments);
    return Control(next, fd, command, argument);
}

int fcntl64(int fd, int command, ...)
{
    static const auto next = Next<int (*)(int, int, ...)>("fcntl64");
    va_list arguments;
    va_start(arguments, command);
    void* const argument = va_arg(arguments, void*);
    va_end(arguments);
    return Control(next, fd, command, argument);
}

DIR* opendir(const char* path)
{
    static const auto next = Next<DIR* (*)(const char*)>("opendir");
    return Fails("opendir", OfPath(path)) ? nullptr : next(path);
}

DIR* fdopendir(int fd)
{
    static const auto next = Next<DIR* (*)(int)>("fdopendir");
    return Fails("fdopendir", OfDescriptor(fd)) ? nullptr : next(fd);
}

int closedir(DIR* folder)
{
    static const auto next = Next<int (*)(DIR*)>("closedir");
    if (!Fails("closedir", OfDescriptor(dirfd(folder))))
        return next(folder);
    const int error = errno;
    next(folder);
    errno = error;
    return -1;
}

char* realpath(const char* path, char* resolved) noexcept
{
    static const auto next = Next<char* (*)(const char*, char*)>("realpath");
    return Fails("realpath", OfPath(path)) ? nullptr : next(path, resolved);
}

ssize_t readlink(const char* path, char* into, size_t size) noexcept
{
    static const auto next = Next<ssize_t (*)(const char*, char*, size_t)>("readlink");
    return Fails("readlink", OfLink(path)) ? -1 : next(path, into, size);
}

ssize_t readlinkat(int folder, const char* name, char* into, size_t size) noexcept
{
    static const auto next = Next<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat");
    return Fails("readlinkat", OfName(folder, name)) ? -1 : next(folder, name, into, size);
}

int access(const char* path, int mode) noexcept
{
    static const auto next = Next<int (*)(const char*, int)>("access");
    return Fails("access", OfPath(path)) ? -1 : next(path, mode);
}

int faccessat(int folder, const char* name, int mode, int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char*, int, int)>("faccessat");
    return Fails("faccessat", OfName(folder, name)) ? -1 : next(folder, name, mode, flags);
}

FILE* fopen(const char* path, const char* mode)
{
    static const auto next = Next<FILE* (*)(const char*, const char*)>("fopen");
    return Fails("fopen", OfPath(path)) ? nullptr : next(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto next = Next<FILE* (*)(const char*, const char*)>("fopen64");
    return Fails("fopen", OfPath(path)) ? nullptr : next(path, mode);
}

void* dlopen(const char* path, int mode) noexcept
{
    static const auto next = Next<void* (*)(const char*, int)>("dlopen");
    if (!Fails("dlopen", OfPath(path ? path : "(the program)")))
        return next(path, mode);
    snprintf(tLoadError, sizeof tLoadError, "%s: %s", path ? path : "(the program)", std::strerror(errno));
    tLoadFailed = true;
    return nullptr;
}

char* dlerror() noexcept
{
    static const auto next = Next<char* (*)()>("dlerror");
    if (!tLoadFailed)
        return next();
    tLoadFailed = false;
    return tLoadError;
}

} // extern "C"

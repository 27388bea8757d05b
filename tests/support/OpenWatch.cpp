// The opens of the C library, defined by the program, counted and passed on.
// Fortified builds make open() an inline wrapper of the headers' own, which
// would clash with the definitions here.
#undef _FORTIFY_SOURCE
#include "tests/support/OpenWatch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "KelSorn/platform/ApiMacros.h"

namespace {

std::atomic<bool> gWatching{false};
std::atomic<unsigned long long> gDevice{0};
std::atomic<unsigned long long> gInode{0};
std::atomic<int> gOpens{0};

// An open of path, relative to folder, is counted when path names the watched file.
void Count(int folder, const char* path)
{
    struct stat status;
    if (gWatching.load() && path && ::fstatat(folder, path, &status, 0) == 0 &&
        static_cast<unsigned long long>(status.st_dev) == gDevice.load() &&
        static_cast<unsigned long long>(status.st_ino) == gInode.load())
        ++gOpens;
}

// The C library's own function of that name: the next definition after the program's.
template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Counts an open of path, relative to folder, then makes it with the C
// library's openat, which every open below comes to.
int OpenCounted(int folder, const char* path, int flags, mode_t mode)
{
    using OpenAt = int (*)(int, const char*, int, ...);
    static const OpenAt next = Next<OpenAt>("openat");
    Count(folder, path);
    return next(folder, path, flags, mode);
}

// The mode, an argument only of an open that may create a file.
mode_t ModeArgument(int flags, va_list arguments)
{
    const bool creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

using FileOpen = std::FILE* (*)(const char*, const char*);

} // namespace

extern "C" {

// Each reads the mode from its own list of arguments.
KEL_DLL_EXPORT int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenCounted(AT_FDCWD, path, flags, mode);
}

KEL_DLL_EXPORT int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenCounted(AT_FDCWD, path, flags | O_LARGEFILE, mode);
}

KEL_DLL_EXPORT int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenCounted(folder, path, flags, mode);
}

KEL_DLL_EXPORT int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenCounted(folder, path, flags | O_LARGEFILE, mode);
}

// What fortified callers call in place of the four above; they create no file.
KEL_DLL_EXPORT int __open_2(const char* path, int flags) { return OpenCounted(AT_FDCWD, path, flags, 0); }
KEL_DLL_EXPORT int __open64_2(const char* path, int flags) { return OpenCounted(AT_FDCWD, path, flags | O_LARGEFILE, 0); }
KEL_DLL_EXPORT int __openat_2(int folder, const char* path, int flags) { return OpenCounted(folder, path, flags, 0); }
KEL_DLL_EXPORT int __openat64_2(int folder, const char* path, int flags) { return OpenCounted(folder, path, flags | O_LARGEFILE, 0); }

KEL_DLL_EXPORT std::FILE* fopen(const char* path, const char* mode)
{
    static const FileOpen next = Next<FileOpen>("fopen");
    Count(AT_FDCWD, path);
    return next(path, mode);
}

KEL_DLL_EXPORT std::FILE* fopen64(const char* path, const char* mode)
{
    static const FileOpen next = Next<FileOpen>("fopen64");
    Count(AT_FDCWD, path);
    return next(path, mode);
}

} // extern "C"

namespace SornTest {

OpenWatch::OpenWatch(const std::string& path)
{
    struct stat status;
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return;
    gDevice = static_cast<unsigned long long>(status.st_dev);
    gInode = static_cast<unsigned long long>(status.st_ino);
    gOpens = 0;
    gWatching = true;
    mWatching = true;
}

OpenWatch::~OpenWatch()
{
    if (mWatching)
        gWatching = false;
}

int OpenWatch::Opens() const { return mWatching ? gOpens.load() : 0; }

} // namespace SornTest

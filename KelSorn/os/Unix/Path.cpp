#include "KelSorn/os/Path.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "KelSorn/os/Interrupted.h"

namespace Kel {
namespace Native {

const char kSeparator = '/';

bool IsAbsolutePath(std::string_view path) noexcept { return !path.empty() && path[0] == '/'; }

bool IsRegularFile(const std::string& path) noexcept
{
    struct stat status {};
    return Uninterrupted([&] { return stat(path.c_str(), &status); }) == 0 && S_ISREG(status.st_mode);
}

bool FolderOfBinary(const void* address, ByteSink& folder) noexcept
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return false;
    const char* const slash = std::strrchr(info.dli_fname, '/');
    return slash && folder.Take(info.dli_fname, static_cast<std::size_t>(slash - info.dli_fname));
}

#if defined(__linux__)

// The kernel names the executable in procfs, links resolved.
std::string ExecutablePath(SystemError* error)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = Uninterrupted([&] { return readlink("/proc/self/exe", buffer.data(), buffer.size()); });
        if (length < 0)
            Note(error, "readlink /proc/self/exe", errno);
        if (length <= 0)
            return std::string();
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

#else

// Elsewhere the executable's path is not told: argv[0] and dladdr give the
// name it was started by, which need not be a path.
std::string ExecutablePath(SystemError*) { return std::string(); }

#endif

} // namespace Native
} // namespace Kel

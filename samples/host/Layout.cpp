#include "KelSorn/samples/host/Layout.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#endif

namespace SornHost {

namespace {

namespace fs = std::filesystem;

// The folder of the running executable; empty when it cannot be told.
fs::path ExecutableFolder()
{
#if defined(_WIN32)
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return fs::path();
        if (length < buffer.size())
            return fs::path(std::wstring(buffer.data(), length)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable.parent_path();
#endif
}

std::string BesideExecutable(const char* relative)
{
    const fs::path folder = ExecutableFolder();
    if (folder.empty())
        return std::string();
    return (folder / fs::path(relative).make_preferred()).lexically_normal().u8string();
}

} // namespace

std::string DefaultLibraryFolder() { return BesideExecutable(SORN_HOST_ASSETS_FROM_BIN); }

std::string DefaultModuleFolder() { return BesideExecutable(SORN_HOST_MODULE_FROM_BIN); }

} // namespace SornHost

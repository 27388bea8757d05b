#include "samples/host/Layout.h"

#include <filesystem>

#include "KelSorn/os/Path.h"

namespace SornHost {

namespace {

namespace fs = std::filesystem;

// The folder of the running executable; empty when it cannot be told.
fs::path ExecutableFolder()
{
    const std::string executable = Kel::Native::ExecutablePath();
    return executable.empty() ? fs::path() : fs::u8path(executable).parent_path();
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

#include "samples/host/Layout.h"

#include <filesystem>

#include "KelSorn/os/Path.h"
#include "KelSorn/os/SystemError.h"

namespace SornHost {

namespace {

namespace fs = std::filesystem;

// The folder of the running executable; empty when it cannot be told, with
// failure set when a call failed.
fs::path ExecutableFolder(std::string& failure)
{
    Kel::Native::SystemError error;
    const std::string executable = Kel::Native::ExecutablePath(&error);
    if (executable.empty() && error.call)
        failure = Kel::Native::Describe(error);
    return executable.empty() ? fs::path() : fs::u8path(executable).parent_path();
}

std::string BesideExecutable(const char* relative, std::string& failure)
{
    const fs::path folder = ExecutableFolder(failure);
    if (folder.empty())
        return std::string();
    return (folder / fs::path(relative).make_preferred()).lexically_normal().u8string();
}

} // namespace

std::string DefaultLibraryFolder(std::string& failure) { return BesideExecutable(SORN_HOST_ASSETS_FROM_BIN, failure); }

std::string DefaultModuleFolder(std::string& failure) { return BesideExecutable(SORN_HOST_MODULE_FROM_BIN, failure); }

} // namespace SornHost

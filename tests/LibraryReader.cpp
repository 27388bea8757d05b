// Opens an asset library, keeping going, and prints what it read, for tests
// that run each hostile library in a process of its own.
//   LibraryReader [--recursive] <folder>
// Output: "asset <file>" per asset read (relative to the library), then
// "problem <file>:<line>: <message>" per fault, then "peak <kB>", the largest
// resident set of this program itself (none of it from the process that
// started it); on failure "error <reason>".
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "standins/assets/AssetFolder.h"

namespace Library = norvane::platform::assets::Library;

namespace {

// VmHWM: the peak of this program's memory since it was started, in kB; -1 when unknown.
long PeakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    Library::OpenSettings settings;
    int at = 1;
    if (at < argc && std::strcmp(argv[at], "--recursive") == 0) {
        settings.recursive = true;
        ++at;
    }
    if (at + 1 != argc)
        return 2;
    std::vector<std::unique_ptr<norvane::platform::assets::Asset>> assets;
    std::vector<Library::Problem> problems;
    std::string error;
    if (!Library::Open(argv[at], settings, assets, problems, error)) {
        std::printf("error %s\n", error.c_str());
        return std::fflush(stdout) == 0 ? 1 : 3;
    }
    const std::string root = std::string(Library::Root()) + "/";
    for (const auto& asset : assets) {
        const std::string file = asset->File().string();
        std::printf("asset %s\n", file.compare(0, root.size(), root) == 0 ? file.c_str() + root.size() : file.c_str());
    }
    for (const Library::Problem& problem : problems)
        std::printf("problem %s:%llu: %s\n", problem.file.c_str(), static_cast<unsigned long long>(problem.line),
                    problem.message.c_str());
    std::printf("peak %ld\n", PeakKb());
    return std::fflush(stdout) == 0 ? 0 : 3;
}

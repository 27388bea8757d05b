#include "samples/host/Selection.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <unordered_set>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "KelSorn/os/Interrupted.h"
#include "standins/assets/Asset.h"

namespace SornHost {

namespace {

namespace fs = std::filesystem;

// Which file path names, links followed, as a key; empty when it names none.
// POSIX: its device and inode, one stat. Windows: its canonical path.
std::string IdentityOf(const std::string& path)
{
#if defined(_WIN32)
    std::error_code failure;
    const fs::path canonical = fs::canonical(fs::u8path(path), failure);
    return failure ? std::string() : canonical.u8string();
#else
    struct stat status {};
    if (Kel::Native::Uninterrupted([&] { return stat(path.c_str(), &status); }) != 0)
        return std::string();
    const std::uint64_t key[2] = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return std::string(reinterpret_cast<const char*>(key), sizeof key);
#endif
}

// FNV-1a, 64 bits: stable across runs, builds and platforms, as a shard must be.
std::uint64_t PathHash(const std::string& path)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

bool Select(const CommandLine& line, const std::vector<std::string>& files, const std::string& root,
            Assets& assets, Problems& problems, std::string& error)
{
    // By identity, so that a name given through a link or with "./" finds its file.
    std::unordered_set<std::string> named;
    std::vector<std::string> names; // the identity of each entry of files, in order
    for (const std::string& file : files) {
        names.push_back(IdentityOf(file));
        named.insert(names.back());
    }
    std::unordered_set<std::string> found;
    const auto selected = [&](const std::string& path) {
        if (files.empty())
            return true;
        const std::string identity = IdentityOf(path);
        if (identity.empty() || named.count(identity) == 0)
            return false;
        found.insert(identity);
        return true;
    };
    const auto unselected = [&](const std::unique_ptr<norvane::platform::assets::Asset>& asset) {
        // Looked at whatever its kind: a named file of another kind is still one of the library's.
        const bool file = selected(asset->File().string());
        return !file || (!line.kinds.empty() &&
                         std::find(line.kinds.begin(), line.kinds.end(), asset->Kind().string()) == line.kinds.end());
    };
    assets.erase(std::remove_if(assets.begin(), assets.end(), unselected), assets.end());
    problems.erase(std::remove_if(problems.begin(), problems.end(),
                                  [&](const auto& problem) { return !selected(root + "/" + problem.rawFile); }),
                   problems.end());
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (names[index].empty() || found.count(names[index]) == 0) {
            error = "'" + files[index] + "' is not a description of the asset library";
            return false;
        }
    }
    return true;
}

bool ReadFileList(const std::string& list, std::vector<std::string>& files, std::string& error)
{
    std::ifstream file;
    if (list != "-")
        file.open(fs::u8path(list), std::ios::binary);
    std::istream& in = list == "-" ? std::cin : file;
    if (!in) {
        error = "cannot read the list of files '" + list + "'";
        return false;
    }
    for (std::string path; std::getline(in, path);) {
        if (!path.empty() && path.back() == '\r')
            path.pop_back();
        if (!path.empty())
            files.push_back(path);
    }
    if (in.bad()) {
        error = "cannot read the list of files '" + list + "' to its end";
        return false;
    }
    return true;
}

void KeepShard(unsigned k, unsigned n, const std::string& root, Assets& assets, Problems& problems)
{
    if (n <= 1)
        return;
    const auto elsewhere = [&](const std::string& relative) { return PathHash(relative) % n != k - 1; };
    const std::size_t prefix = root.size() + 1; // asset files are root + "/" + their path below it
    assets.erase(std::remove_if(assets.begin(), assets.end(),
                                [&](const auto& asset) { return elsewhere(asset->File().string().substr(prefix)); }),
                 assets.end());
    problems.erase(std::remove_if(problems.begin(), problems.end(),
                                  [&](const auto& problem) { return elsewhere(problem.rawFile); }),
                   problems.end());
}

} // namespace SornHost

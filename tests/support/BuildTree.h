// Where a test program finds the binaries of the build: beside itself, since
// every binary lands in bin/, and in the build's other folders (testplugins/,
// notoolkit/, plainsdk/), which lie beside the folder it runs from. Nothing is
// compiled in but file names, so the tree runs wherever it was built or copied,
// under Wine as well.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>

#include "KelSorn/os/Path.h"

namespace SornTest {

/// The folder this test program runs from, absolute, with forward slashes.
inline std::string OwnFolder()
{
    // Found once: a relative program path (as Linux reports it for the
    // executable) reads against the folder the program started in.
    static const std::string folder = [] {
        std::string found = std::filesystem::absolute(
                                Kel::Native::FolderOfBinary(reinterpret_cast<const void*>(&OwnFolder)))
                                .lexically_normal()
                                .string();
        std::replace(found.begin(), found.end(), '\\', '/');
        while (found.size() > 1 && found.back() == '/')
            found.pop_back();
        return found;
    }();
    return folder;
}

/// A file beside this test program.
inline std::string Beside(const std::string& fileName) { return OwnFolder() + "/" + fileName; }

/// A file in a folder of the build beside this program's own (bin, testplugins, notoolkit, plainsdk).
inline std::string InBuildFolder(const std::string& folder, const std::string& fileName)
{
    const std::string own = OwnFolder();
    return own.substr(0, own.rfind('/')) + "/" + folder + "/" + fileName;
}

/// A file in bin/, where the build puts every library and program.
inline std::string InBin(const std::string& fileName) { return InBuildFolder("bin", fileName); }

} // namespace SornTest

// Where the host finds what ships with it: the layout of an installation, which
// the build folder copies (bin/, lib/kelsorn/, share/kelsorn/ by default).
#pragma once
#include <string>

namespace SornHost {

/// The sample asset library, relative to the executable's folder as the build
/// put it (../share/kelsorn/sample-assets). Empty when the executable's folder
/// cannot be told, with failure set to the call that failed when one did
/// ("readlink /proc/self/exe: Input/output error").
std::string DefaultLibraryFolder(std::string& failure);
/// The sample module's folder, likewise (../lib/kelsorn/sample-module).
std::string DefaultModuleFolder(std::string& failure);

} // namespace SornHost

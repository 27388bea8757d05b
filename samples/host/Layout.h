// Where the host finds what ships with it: the layout of an installation, which
// the build folder copies (bin/, lib/kelsorn/, share/kelsorn/ by default).
#pragma once
#include <string>

namespace SornHost {

/// The sample asset library, relative to the executable's folder as the build
/// put it (../share/kelsorn/sample-assets). Empty when the executable's folder
/// cannot be told.
std::string DefaultLibraryFolder();
/// The sample module's folder, likewise (../lib/kelsorn/sample-module).
std::string DefaultModuleFolder();

} // namespace SornHost

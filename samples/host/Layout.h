// Where the host finds what ships with it: the layout of an installation, which
// the build folder copies (bin/, lib/kelsorn/, share/kelsorn/).
#pragma once
#include <string>

namespace SornHost {

/// The sample asset library: <prefix>/share/kelsorn/sample-assets, prefix being
/// the folder above the executable's. Empty when the executable's folder cannot
/// be told.
std::string DefaultLibraryFolder();
/// The sample module's folder: <prefix>/lib/kelsorn/sample-module.
std::string DefaultModuleFolder();

} // namespace SornHost

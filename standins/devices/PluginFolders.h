// Settings of the stand-in plug-in handler: where plug-in file names are looked
// for, and a way for tests to put a handler of their own in its place.
#pragma once
#include <string>
#include <vector>

#include "KelSorn/platform/devices/PluginHandler.h"

namespace Kel {
namespace Devices {
namespace Sys {

/// The folders searched, in order, for a plug-in's file name. Only absolute
/// folders are kept. Defaults to the folder of the device library.
KELDEVICES_API void KEL_CDECL SetPluginFolders(const std::vector<std::string>& folders);
KELDEVICES_API std::vector<std::string> KEL_CDECL PluginFolders();

/// Makes PluginHandler() answer handler (null: the built-in handler again) and
/// returns the handler it answered before.
KELDEVICES_API IPluginHandler* KEL_CDECL SetPluginHandler(IPluginHandler* handler);
/// The built-in handler, for handlers that wrap it.
KELDEVICES_API IPluginHandler* KEL_CDECL BuiltInPluginHandler();

/// The built-in handler's reason for its latest failed load (the loader's own
/// text: dlerror, the system's message for GetLastError); empty when no load
/// has failed or no file of that name was found.
KELDEVICES_API std::string KEL_CDECL LastPluginLoadFailure();

/// Whether the plug-in of that UTF-8 path is loaded in this process.
KELDEVICES_API bool KEL_CDECL IsPluginLoaded(const std::string& path);

} // namespace Sys
} // namespace Devices
} // namespace Kel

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
KELDEVICES_API void SetPluginFolders(const std::vector<std::string>& folders);
KELDEVICES_API std::vector<std::string> PluginFolders();

/// Makes PluginHandler() answer handler (null: the built-in handler again) and
/// returns the handler it answered before.
KELDEVICES_API IPluginHandler* SetPluginHandler(IPluginHandler* handler);
/// The built-in handler, for handlers that wrap it.
KELDEVICES_API IPluginHandler* BuiltInPluginHandler();

/// Why the built-in handler's latest load on the calling thread failed (the
/// loader's own text: dlerror, the system's message for GetLastError; or the
/// call that failed before the loader was asked); empty when that load
/// succeeded or found no file of that name in any folder.
KELDEVICES_API std::string LastPluginLoadFailure();

/// Whether the plug-in of that UTF-8 path is loaded in this process.
KELDEVICES_API bool IsPluginLoaded(const std::string& path);

} // namespace Sys
} // namespace Devices
} // namespace Kel

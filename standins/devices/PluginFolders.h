// Settings of the stand-in plug-in handler: where plug-in file names are looked
// for, and a way for tests to put a handler of their own in its place.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "KelSorn/platform/core/UTF8String.h"
#include "KelSorn/platform/devices/PluginHandler.h"

namespace Kel {
namespace Devices {
namespace Sys {

using norvane::platform::core::string::UTF8String;

/// The folders searched, in order, for a plug-in's file name: the count
/// folders from folders on (UTF-8). Only absolute folders are kept. Defaults to
/// the folder of the device library.
KELDEVICES_API void KEL_CDECL SetPluginFolders(const UTF8String* folders, std::size_t count);
/// How many folders are searched; the first capacity of them are copied to folders.
KELDEVICES_API std::size_t KEL_CDECL PluginFolders(UTF8String* folders, std::size_t capacity);

/// The same with the caller's standard strings.
inline void SetPluginFolders(const std::vector<std::string>& folders)
{
    const std::vector<UTF8String> texts(folders.begin(), folders.end());
    SetPluginFolders(texts.data(), texts.size());
}
inline std::vector<std::string> PluginFolders()
{
    // Another thread may set the folders in between: asked again until all fit.
    std::vector<UTF8String> texts(PluginFolders(nullptr, 0));
    for (std::size_t count; (count = PluginFolders(texts.data(), texts.size())) != texts.size();)
        texts.resize(count);
    std::vector<std::string> folders;
    for (const UTF8String& text : texts)
        folders.push_back(text.string());
    return folders;
}

/// Makes PluginHandler() answer handler (null: the built-in handler again) and
/// returns the handler it answered before.
KELDEVICES_API IPluginHandler* KEL_CDECL SetPluginHandler(IPluginHandler* handler);
/// The built-in handler, for handlers that wrap it.
KELDEVICES_API IPluginHandler* KEL_CDECL BuiltInPluginHandler();

/// Why the built-in handler's latest load on the calling thread failed (the
/// loader's own text: dlerror, the system's message for GetLastError; or the
/// call that failed before the loader was asked); empty when that load
/// succeeded or found no file of that name in any folder.
KELDEVICES_API UTF8String KEL_CDECL LastPluginLoadFailure();

/// Whether the plug-in of that UTF-8 path is loaded in this process.
KELDEVICES_API bool KEL_CDECL IsPluginLoaded(const UTF8String& path);

} // namespace Sys
} // namespace Devices
} // namespace Kel

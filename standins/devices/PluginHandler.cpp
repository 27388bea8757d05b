#include "KelSorn/platform/devices/PluginHandler.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/os/Path.h"
#include "KelSorn/os/Unicode.h"
#include "KelSorn/platform/objects/UString.h"
#include "standins/devices/PluginFolders.h"

namespace Kel {
namespace Devices {

IPluginHandler::~IPluginHandler() = default;

namespace {

// A plug-in name is a bare file name: no folder part, no parent reference, so
// that it can only ever name a file inside the configured folders.
bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Per thread: why the thread's latest load failed (Sys::LastPluginLoadFailure),
// cut to its size. A thread's own, so that what a thread is told is what its
// load came to; plain bytes, which a thread's end need not free (mingw-w64
// never destroys a DLL's thread_local objects).
thread_local char tFailure[1024];

std::mutex gFoldersMutex; // guards gFolders and gFoldersSet
std::vector<std::string> gFolders;
bool gFoldersSet = false;

// The folders set, or the device library's own until some are.
std::vector<std::string> SearchedFolders()
{
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    if (gFoldersSet)
        return gFolders;
    const std::string own = Native::FolderOfBinary(reinterpret_cast<const void*>(&Sys::PluginHandler));
    if (Native::IsAbsolutePath(own))
        return {own};
    return {};
}

// Loads path, keeping the loader's reason when it fails; isFile tells whether
// path names a regular file at all (or one that could not be looked at: the
// reason then says why).
PluginHandle Open(const std::string& path, bool& isFile)
{
    std::string reason;
    void* const library = Native::OpenLibrary(path, &reason, &isFile);
    if (!library && isFile)
        std::snprintf(tFailure, sizeof tFailure, "%s", reason.c_str());
    return library;
}

class BuiltInHandler final : public IPluginHandler {
public:
    PluginHandle LoadPlugin(const Objects::UString* fileName) override
    {
        tFailure[0] = '\0';
        if (!fileName)
            return nullptr;
        try {
            std::string name;
            if (!Native::Narrow(fileName->Text(), name) || !IsBareFileName(name))
                return nullptr;
            // The first folder that has the file decides, and so does one that
            // could not be looked at: a later folder's file would stand in for it.
            for (const std::string& folder : SearchedFolders()) {
                bool isFile = false;
                void* const library = Open(folder + Native::kSeparator + name, isFile);
                if (isFile)
                    return library;
            }
        } catch (...) {
        }
        return nullptr;
    }

    void* GetEntryPoint(PluginHandle plugin, const char* name) override { return Native::FindSymbol(plugin, name); }
};

BuiltInHandler gBuiltIn;
std::atomic<IPluginHandler*> gHandler{&gBuiltIn};

} // namespace

namespace Sys {

IPluginHandler* PluginHandler() { return gHandler.load(); }

IPluginHandler* SetPluginHandler(IPluginHandler* handler) { return gHandler.exchange(handler ? handler : &gBuiltIn); }

IPluginHandler* BuiltInPluginHandler() { return &gBuiltIn; }

void SetPluginFolders(const UTF8String* folders, std::size_t count)
{
    std::vector<std::string> kept;
    for (std::size_t index = 0; index < count; ++index)
        if (Native::IsAbsolutePath(folders[index].string()))
            kept.push_back(folders[index].string());
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    gFolders = std::move(kept);
    gFoldersSet = true;
}

std::size_t PluginFolders(UTF8String* folders, std::size_t capacity)
{
    const std::vector<std::string> searched = SearchedFolders();
    for (std::size_t index = 0; index < searched.size() && index < capacity; ++index)
        folders[index] = searched[index].c_str();
    return searched.size();
}

UTF8String LastPluginLoadFailure() { return UTF8String(tFailure); }

bool IsPluginLoaded(const UTF8String& path) { return Native::IsLibraryLoaded(path.string()); }

} // namespace Sys

} // namespace Devices
} // namespace Kel

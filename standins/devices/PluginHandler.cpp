#include "KelSorn/platform/devices/PluginHandler.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/platform/objects/UString.h"
#include "KelSorn/standins/devices/PluginFolders.h"

namespace Kel {
namespace Devices {

IPluginHandler::~IPluginHandler() = default;

namespace {

std::string ToUtf8(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text) {
        char32_t code = static_cast<char32_t>(*text);
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
            ++text;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// A plug-in name is a bare file name: no folder part, no parent reference, so
// that it can only ever name a file inside the configured folders.
bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

std::mutex gFailureMutex; // guards gFailure
std::string gFailure;

// Loads path, keeping the loader's reason when it fails; isFile tells whether
// path names a regular file at all.
PluginHandle Open(const std::string& path, bool& isFile)
{
    std::string reason;
    void* const library = Native::OpenLibrary(path, &reason, &isFile);
    if (!library && isFile) {
        std::lock_guard<std::mutex> lock(gFailureMutex);
        gFailure = reason;
    }
    return library;
}

class BuiltInHandler final : public IPluginHandler {
public:
    PluginHandle LoadPlugin(const Objects::UString* fileName) override
    {
        if (!fileName)
            return nullptr;
        try {
            const std::string name = ToUtf8(fileName->Text());
            if (!IsBareFileName(name))
                return nullptr;
            // The first folder that has the file decides.
            for (const std::string& folder : Sys::PluginFolders()) {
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

std::mutex gFoldersMutex; // guards gFolders and gFoldersSet
std::vector<std::string> gFolders;
bool gFoldersSet = false;

} // namespace

namespace Sys {

IPluginHandler* PluginHandler() { return gHandler.load(); }

IPluginHandler* SetPluginHandler(IPluginHandler* handler) { return gHandler.exchange(handler ? handler : &gBuiltIn); }

IPluginHandler* BuiltInPluginHandler() { return &gBuiltIn; }

void SetPluginFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string> kept;
    for (const std::string& folder : folders)
        if (Native::IsAbsolutePath(folder))
            kept.push_back(folder);
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    gFolders = std::move(kept);
    gFoldersSet = true;
}

std::vector<std::string> PluginFolders()
{
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    if (gFoldersSet)
        return gFolders;
    const std::string own = Native::FolderOfBinary(reinterpret_cast<const void*>(&PluginHandler));
    if (Native::IsAbsolutePath(own))
        return {own};
    return {};
}

std::string LastPluginLoadFailure()
{
    std::lock_guard<std::mutex> lock(gFailureMutex);
    return gFailure;
}

bool IsPluginLoaded(const std::string& path) { return Native::IsLibraryLoaded(path); }

} // namespace Sys

} // namespace Devices
} // namespace Kel

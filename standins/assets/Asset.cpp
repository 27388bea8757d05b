#include "KelSorn/standins/assets/Asset.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "KelSorn/os/Path.h"
#include "KelSorn/os/RegularFile.h"

namespace norvane {
namespace platform {
namespace assets {

IImplementationList::~IImplementationList() = default;
IAssetInstance::~IAssetInstance() = default;
IResolver::~IResolver() = default;
IAssetLibraryManager::~IAssetLibraryManager() = default;

// A list handed out by one query; it deletes itself when given back.
class Asset::List final : public IImplementationList {
public:
    explicit List(const Asset& asset) : mAsset(asset) {}

    std::int32_t GetCount() const override { return static_cast<std::int32_t>(mAsset.mEntries.size()); }

    void GetName(std::int64_t index, UTF8String& name) const override
    {
        if (index >= 0 && static_cast<std::size_t>(index) < mAsset.mEntries.size())
            name = mAsset.mEntries[static_cast<std::size_t>(index)].name.c_str();
    }

    void GetValue(std::int64_t index, UTF8String& value) const override
    {
        mAsset.mValueReads.fetch_add(1, std::memory_order_relaxed);
        if (index >= 0 && static_cast<std::size_t>(index) < mAsset.mEntries.size())
            value = mAsset.mEntries[static_cast<std::size_t>(index)].value.c_str();
    }

    void Release() const override
    {
        mAsset.mListReleases.fetch_add(1, std::memory_order_relaxed);
        delete this;
    }

private:
    const Asset& mAsset;
};

Asset::~Asset() = default;

void Asset::SetImplementations(std::vector<Entry> entries)
{
    mEntries = std::move(entries);
    mHasImplementations = true;
}

void Asset::ClearImplementations()
{
    mEntries.clear();
    mHasImplementations = false;
}

void Asset::SetTypeInfo(std::string type, std::string subtype)
{
    mType = std::move(type);
    mSubtype = std::move(subtype);
    mHasTypeInfo = true;
}

void Asset::SetKeywords(std::vector<Keyword> keywords) { mKeywords = std::move(keywords); }

void Asset::SetTextures(std::vector<std::shared_ptr<const Asset>> textures) { mTextures = std::move(textures); }

void Asset::SetDescription(std::string kind, std::string name, std::string file)
{
    mKind = std::move(kind);
    mName = std::move(name);
    mFile = std::move(file);
}

const IImplementationList* Asset::GetImplementationList() const
{
    mListQueries.fetch_add(1, std::memory_order_relaxed);
    if (!mHasImplementations)
        return nullptr;
    return new List(*this);
}

bool Asset::GetTypeInfo(UTF8String& type, UTF8String& subtype) const
{
    mTypeInfoQueries.fetch_add(1, std::memory_order_relaxed);
    if (!mHasTypeInfo)
        return false;
    type = mType.c_str();
    subtype = mSubtype.c_str();
    return true;
}

bool Asset::GetKeyword(std::int64_t index, UTF8String& keyword, UTF8String& value) const
{
    mKeywordQueries.fetch_add(1, std::memory_order_relaxed);
    if (index < 0 || static_cast<std::size_t>(index) >= mKeywords.size())
        return false;
    keyword = mKeywords[static_cast<std::size_t>(index)].keyword.c_str();
    value = mKeywords[static_cast<std::size_t>(index)].value.c_str();
    return true;
}

std::int32_t Asset::GetTextureCount() const { return static_cast<std::int32_t>(mTextures.size()); }

const IAssetInstance* Asset::GetTexture(std::int64_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mTextures.size())
        return nullptr;
    return mTextures[static_cast<std::size_t>(index)].get();
}

namespace {

// Every root once set stays, unchanged, until the process ends, so that the
// resolvers of many threads read the current one without a lock.
std::mutex gRootMutex; // guards gRoots
std::vector<std::unique_ptr<const std::string>> gRoots;
std::atomic<const std::string*> gRoot{nullptr};

// A value names a file below the root: relative, no empty, "." or ".." step.
bool IsContainedRelativePath(const std::string& value)
{
    if (value.empty() || value.find('\0') != std::string::npos || value.find(':') != std::string::npos)
        return false;
    if (value[0] == '/' || value[0] == '\\')
        return false;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = value.find_first_of("/\\", start);
        const std::string step = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// Per thread: what made the latest answer false, when a call did
// (Library::LastResolveFailure). Plain bytes, which a thread's end need not
// free (mingw-w64 never destroys a DLL's thread_local objects).
thread_local char tResolveFailure[256];

// Answers the file a value names as the OS resolves it, only when that lies
// below the root; a file that does not exist yet is answered in a folder that
// does and lies below the root, so that reading it fails as missing.

class RootResolver final : public IResolver {
public:
    bool Resolve(const UTF8String& value, UTF8String& fileName) const override
    {
        tResolveFailure[0] = '\0';
        Kel::Native::SystemError error;
        const bool resolved = ResolveBelowRoot(value, fileName, error);
        if (!resolved && error.call)
            std::snprintf(tResolveFailure, sizeof tResolveFailure, "%s", Kel::Native::Describe(error).c_str());
        return resolved;
    }

private:
    // As Resolve; error is left set only by a call that failed for another
    // reason than what the path names (no such file, a link that loops).
    static bool ResolveBelowRoot(const UTF8String& value, UTF8String& fileName, Kel::Native::SystemError& error)
    {
        using Kel::Native::FileFault;
        const std::string root = Library::Root();
        const std::string relative = value.string();
        if (root.empty() || !IsContainedRelativePath(relative))
            return false;
        std::string resolved;
        const FileFault fault = Kel::Native::ResolvePath(root + "/" + relative, resolved, &error);
        if (fault == FileFault::None) {
            if (!Kel::Native::LiesBelow(root, resolved))
                return false;
            fileName = resolved.c_str();
            return true;
        }
        if (fault != FileFault::Missing) {
            if (fault != FileFault::Unreadable)
                error = {};
            return false;
        }
        error = {};
        const std::size_t step = relative.find_last_of("/\\");
        if (step == std::string::npos) {
            fileName = (root + "/" + relative).c_str();
            return true;
        }
        std::string folder;
        const FileFault folderFault = Kel::Native::ResolvePath(root + "/" + relative.substr(0, step), folder, &error);
        if (folderFault != FileFault::Unreadable)
            error = {};
        if (folderFault != FileFault::None || !Kel::Native::LiesBelow(root, folder))
            return false;
        fileName = (folder + "/" + relative.substr(step + 1)).c_str();
        return true;
    }
};

RootResolver gBuiltInResolver;
std::atomic<IResolver*> gResolver{&gBuiltInResolver};
// Per thread: a count shared by all would be written by all at every request.
thread_local int tManagerRequests = 0;

class Manager final : public IAssetLibraryManager {
public:
    IResolver* GetResolver() override { return gResolver.load(); }
};

Manager gManager;

} // namespace

IAssetLibraryManager* GetIAssetLibraryManager()
{
    ++tManagerRequests;
    return &gManager;
}

namespace Library {

void SetRoot(const std::string& folder)
{
    if (!Kel::Native::IsAbsolutePath(folder))
        return;
    // Resolved once here; a folder that cannot be resolved is kept as given.
    std::string resolved;
    if (Kel::Native::ResolvePath(folder, resolved) != Kel::Native::FileFault::None)
        resolved = folder;
    std::lock_guard<std::mutex> lock(gRootMutex);
    gRoots.push_back(std::make_unique<const std::string>(std::move(resolved)));
    gRoot.store(gRoots.back().get(), std::memory_order_release);
}

std::string Root()
{
    const std::string* const root = gRoot.load(std::memory_order_acquire);
    return root ? *root : std::string();
}

IResolver* SetResolver(IResolver* resolver) { return gResolver.exchange(resolver ? resolver : &gBuiltInResolver); }

int ManagerRequests() { return tManagerRequests; }

std::string LastResolveFailure() { return tResolveFailure; }

} // namespace Library

} // namespace assets
} // namespace platform
} // namespace norvane

#include "standins/assets/Asset.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "KelSorn/os/Path.h"
#include "standins/files/FileReading.h"
#include "KelSorn/os/SystemError.h"

namespace norvane {
namespace platform {
namespace assets {

IImplementationList::~IImplementationList() = default;
IAssetInstance::~IAssetInstance() = default;
IResolver::~IResolver() = default;
IAssetLibraryManager::~IAssetLibraryManager() = default;

// Everything set on an asset, and the queries counted.
struct Asset::State {
    bool hasImplementations = false;
    std::vector<Entry> entries;
    UTF8String type;
    UTF8String subtype;
    bool hasTypeInfo = false;
    std::vector<Keyword> keywords;
    std::vector<const Asset*> textures; // not owned
    UTF8String kind;
    UTF8String name;
    UTF8String file;

    // Counted for tests; a texture asset shared by materials is queried from
    // the threads that translate them.
    std::atomic<int> listQueries{0};
    std::atomic<int> listReleases{0};
    std::atomic<int> typeInfoQueries{0};
    std::atomic<int> keywordQueries{0};
    std::atomic<int> valueReads{0};
};

// A list handed out by one query; it deletes itself when given back.
class Asset::List final : public IImplementationList {
public:
    explicit List(const Asset& asset) : mState(*asset.mState) {}

    std::int32_t GetCount() const override { return static_cast<std::int32_t>(mState.entries.size()); }

    void GetName(std::int64_t index, UTF8String& name) const override
    {
        if (index >= 0 && static_cast<std::size_t>(index) < mState.entries.size())
            name = mState.entries[static_cast<std::size_t>(index)].name;
    }

    void GetValue(std::int64_t index, UTF8String& value) const override
    {
        mState.valueReads.fetch_add(1, std::memory_order_relaxed);
        if (index >= 0 && static_cast<std::size_t>(index) < mState.entries.size())
            value = mState.entries[static_cast<std::size_t>(index)].value;
    }

    void Release() const override
    {
        mState.listReleases.fetch_add(1, std::memory_order_relaxed);
        delete this;
    }

private:
    State& mState;
};

Asset::Asset() : mState(new State) {}
Asset::~Asset() { delete mState; }

void* Asset::operator new(std::size_t size) { return ::operator new(size); }
void Asset::operator delete(void* block) noexcept { ::operator delete(block); }

void Asset::SetImplementations(const Entry* entries, std::size_t count)
{
    mState->entries.assign(entries, entries + count);
    mState->hasImplementations = true;
}

void Asset::ClearImplementations()
{
    mState->entries.clear();
    mState->hasImplementations = false;
}

void Asset::SetTypeInfo(const UTF8String& type, const UTF8String& subtype)
{
    mState->type = type;
    mState->subtype = subtype;
    mState->hasTypeInfo = true;
}

void Asset::SetKeywords(const Keyword* keywords, std::size_t count)
{
    mState->keywords.assign(keywords, keywords + count);
}

void Asset::SetTextures(const Asset* const* textures, std::size_t count)
{
    mState->textures.assign(textures, textures + count);
}

void Asset::SetDescription(const UTF8String& kind, const UTF8String& name, const UTF8String& file)
{
    mState->kind = kind;
    mState->name = name;
    mState->file = file;
}

const IImplementationList* Asset::GetImplementationList() const
{
    mState->listQueries.fetch_add(1, std::memory_order_relaxed);
    if (!mState->hasImplementations)
        return nullptr;
    return new List(*this);
}

bool Asset::GetTypeInfo(UTF8String& type, UTF8String& subtype) const
{
    mState->typeInfoQueries.fetch_add(1, std::memory_order_relaxed);
    if (!mState->hasTypeInfo)
        return false;
    type = mState->type;
    subtype = mState->subtype;
    return true;
}

bool Asset::GetKeyword(std::int64_t index, UTF8String& keyword, UTF8String& value) const
{
    mState->keywordQueries.fetch_add(1, std::memory_order_relaxed);
    if (index < 0 || static_cast<std::size_t>(index) >= mState->keywords.size())
        return false;
    keyword = mState->keywords[static_cast<std::size_t>(index)].keyword;
    value = mState->keywords[static_cast<std::size_t>(index)].value;
    return true;
}

std::int32_t Asset::GetTextureCount() const { return static_cast<std::int32_t>(mState->textures.size()); }

const IAssetInstance* Asset::GetTexture(std::int64_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mState->textures.size())
        return nullptr;
    return mState->textures[static_cast<std::size_t>(index)];
}

const UTF8String& Asset::Kind() const noexcept { return mState->kind; }
const UTF8String& Asset::Name() const noexcept { return mState->name; }
const UTF8String& Asset::File() const noexcept { return mState->file; }

Kel::Objects::PointerList<const Asset> Asset::Textures() const noexcept
{
    return {mState->textures.data(), mState->textures.size()};
}

int Asset::ListQueries() const noexcept { return mState->listQueries.load(std::memory_order_relaxed); }
int Asset::ListReleases() const noexcept { return mState->listReleases.load(std::memory_order_relaxed); }
int Asset::TypeInfoQueries() const noexcept { return mState->typeInfoQueries.load(std::memory_order_relaxed); }
int Asset::KeywordQueries() const noexcept { return mState->keywordQueries.load(std::memory_order_relaxed); }
int Asset::ValueReads() const noexcept { return mState->valueReads.load(std::memory_order_relaxed); }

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

// Per thread: what made the latest answer of the built-in resolver false,
// when a call did (Library::LastResolveFailure). Plain bytes, which a
// thread's end need not free (mingw-w64 never destroys a DLL's thread_local
// objects).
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
        if (!resolved && error.call) {
            try {
                std::snprintf(tResolveFailure, sizeof tResolveFailure, "%s", Kel::Native::Describe(error).c_str());
            } catch (...) {
                std::snprintf(tResolveFailure, sizeof tResolveFailure, "%s", error.call);
            }
        }
        return resolved;
    }

private:
    // As Resolve; error is set only by a call that failed for another reason
    // than what the path names (no such file, a link that loops).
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
        if (fault != FileFault::Missing)
            return false;
        const std::size_t step = relative.find_last_of("/\\");
        if (step == std::string::npos) {
            fileName = (root + "/" + relative).c_str();
            return true;
        }
        std::string folder;
        if (Kel::Native::ResolvePath(root + "/" + relative.substr(0, step), folder, &error) != FileFault::None ||
            !Kel::Native::LiesBelow(root, folder))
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

void SetRoot(const UTF8String& folder)
{
    const std::string given = folder.string();
    if (!Kel::Native::IsAbsolutePath(given))
        return;
    // Resolved once here; a folder that cannot be resolved is kept as given.
    std::string resolved;
    if (Kel::Native::ResolvePath(given, resolved) != Kel::Native::FileFault::None)
        resolved = given;
    std::lock_guard<std::mutex> lock(gRootMutex);
    gRoots.push_back(std::make_unique<const std::string>(std::move(resolved)));
    gRoot.store(gRoots.back().get(), std::memory_order_release);
}

const char* Root()
{
    const std::string* const root = gRoot.load(std::memory_order_acquire);
    return root ? root->c_str() : "";
}

IResolver* SetResolver(IResolver* resolver) { return gResolver.exchange(resolver ? resolver : &gBuiltInResolver); }

int ManagerRequests() { return tManagerRequests; }

const char* LastResolveFailure() { return tResolveFailure; }

} // namespace Library

} // namespace assets
} // namespace platform
} // namespace norvane

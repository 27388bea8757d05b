// The stand-in asset library: in-memory assets and a resolver that maps an
// implementation value to a file inside the library's root folder.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KelSorn/platform/assets/AssetInstance.h"

namespace norvane {
namespace platform {
namespace assets {

/// An asset held in memory. It counts the queries made of it, so that hosts and
/// tests can tell what a translation asked.
class NORVANEASSETS_API Asset : public IAssetInstance {
public:
    struct Entry {
        std::string name;
        std::string value;
    };
    struct Keyword {
        std::string keyword;
        std::string value;
    };

    Asset() = default;
    ~Asset() override;

    /// Gives the asset an implementation list (possibly empty).
    void SetImplementations(std::vector<Entry> entries);
    /// Removes the implementation list: the asset then answers null.
    void ClearImplementations();
    void SetTypeInfo(std::string type, std::string subtype);
    void SetKeywords(std::vector<Keyword> keywords);
    /// The texture assets the asset uses, in order; shared with other assets.
    void SetTextures(std::vector<std::shared_ptr<const Asset>> textures);
    /// What the asset is (material, environment, light, scene, texture), its
    /// name and the description file it was read from; only hosts read these.
    void SetDescription(std::string kind, std::string name, std::string file);

    const IImplementationList* GetImplementationList() const override;
    bool GetTypeInfo(UTF8String& type, UTF8String& subtype) const override;
    bool GetKeyword(std::int64_t index, UTF8String& keyword, UTF8String& value) const override;
    std::int32_t GetTextureCount() const override;
    const IAssetInstance* GetTexture(std::int64_t index) const override;

    const std::string& Kind() const noexcept { return mKind; }
    const std::string& Name() const noexcept { return mName; }
    const std::string& File() const noexcept { return mFile; }
    const std::vector<std::shared_ptr<const Asset>>& Textures() const noexcept { return mTextures; }

    int ListQueries() const noexcept { return mListQueries.load(std::memory_order_relaxed); }
    int ListReleases() const noexcept { return mListReleases.load(std::memory_order_relaxed); }
    int TypeInfoQueries() const noexcept { return mTypeInfoQueries.load(std::memory_order_relaxed); }
    int KeywordQueries() const noexcept { return mKeywordQueries.load(std::memory_order_relaxed); }
    /// Entry values read through the lists handed out.
    int ValueReads() const noexcept { return mValueReads.load(std::memory_order_relaxed); }

private:
    class List;
    friend class List;

    bool mHasImplementations = false;
    std::vector<Entry> mEntries;
    std::string mType;
    std::string mSubtype;
    bool mHasTypeInfo = false;
    std::vector<Keyword> mKeywords;
    std::vector<std::shared_ptr<const Asset>> mTextures;
    std::string mKind;
    std::string mName;
    std::string mFile;

    // Counted for tests; a texture asset shared by materials is queried from
    // the threads that translate them.
    mutable std::atomic<int> mListQueries{0};
    mutable std::atomic<int> mListReleases{0};
    mutable std::atomic<int> mTypeInfoQueries{0};
    mutable std::atomic<int> mKeywordQueries{0};
    mutable std::atomic<int> mValueReads{0};
};

/// The stand-in library manager's settings.
namespace Library {

/// The folder that implementation values are resolved in, taken as the OS
/// resolves it when set (as given when it cannot be resolved). Only an absolute
/// folder is taken; until one is set nothing resolves. A value resolves to a
/// file below the folder, every link followed, or not at all. Every folder set
/// stays allocated until the process ends, so that reading it takes no lock.
NORVANEASSETS_API void SetRoot(const std::string& folder);
NORVANEASSETS_API std::string Root();

/// Makes the manager answer resolver (null: the built-in one again); returns
/// the resolver it answered before.
NORVANEASSETS_API IResolver* SetResolver(IResolver* resolver);

/// How often the calling thread asked the manager for itself.
NORVANEASSETS_API int ManagerRequests();

/// Why the built-in resolver's latest answer on the calling thread was false
/// because a call failed ("realpath: Input/output error"); empty when that
/// answer was true, or false for a value that names nothing inside the root.
NORVANEASSETS_API std::string LastResolveFailure();

} // namespace Library

} // namespace assets
} // namespace platform
} // namespace norvane

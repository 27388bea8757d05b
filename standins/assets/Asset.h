// The stand-in asset library: in-memory assets and a resolver that maps an
// implementation value to a file inside the library's root folder.
#pragma once
#include <cstddef>

#include "KelSorn/platform/assets/AssetInstance.h"
#include "standins/objects/PointerList.h"

KEL_BEGIN_PACKING

namespace norvane {
namespace platform {
namespace assets {

/// An asset held in memory. It counts the queries made of it, so that hosts and
/// tests can tell what a translation asked.
// The setters that take a braced list or a container of the caller's (a
// std::vector) are member templates: compiled in the caller, never exported.
class NORVANEASSETS_API Asset : public IAssetInstance {
public:
    struct Entry {
        UTF8String name;
        UTF8String value;
    };
    struct Keyword {
        UTF8String keyword;
        UTF8String value;
    };

    Asset();
    ~Asset() override;
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    // An asset a host makes with new is allocated and freed in this library
    // (whose destructor the deleting call runs), whatever the host's heap.
    static void* KEL_CDECL operator new(std::size_t size);
    static void KEL_CDECL operator delete(void* block) noexcept;

    /// Gives the asset an implementation list of count entries (possibly none).
    void SetImplementations(const Entry* entries, std::size_t count);
    template <std::size_t N>
    void SetImplementations(const Entry (&entries)[N])
    {
        SetImplementations(entries, N);
    }
    template <class List>
    void SetImplementations(const List& entries)
    {
        SetImplementations(entries.data(), entries.size());
    }
    /// Removes the implementation list: the asset then answers null.
    void ClearImplementations();
    void SetTypeInfo(const UTF8String& type, const UTF8String& subtype);
    void SetKeywords(const Keyword* keywords, std::size_t count);
    template <std::size_t N>
    void SetKeywords(const Keyword (&keywords)[N])
    {
        SetKeywords(keywords, N);
    }
    template <class List>
    void SetKeywords(const List& keywords)
    {
        SetKeywords(keywords.data(), keywords.size());
    }
    /// The texture assets the asset uses, in order; each must outlive this asset.
    void SetTextures(const Asset* const* textures, std::size_t count);
    /// What the asset is (material, environment, light, scene, texture), its
    /// name and the description file it was read from; only hosts read these.
    void SetDescription(const UTF8String& kind, const UTF8String& name, const UTF8String& file);

    const IImplementationList* GetImplementationList() const override;
    bool GetTypeInfo(UTF8String& type, UTF8String& subtype) const override;
    bool GetKeyword(std::int64_t index, UTF8String& keyword, UTF8String& value) const override;
    std::int32_t GetTextureCount() const override;
    const IAssetInstance* GetTexture(std::int64_t index) const override;

    const UTF8String& Kind() const noexcept;
    const UTF8String& Name() const noexcept;
    const UTF8String& File() const noexcept;
    /// The texture assets, as set; valid until they are set again.
    Kel::Objects::PointerList<const Asset> Textures() const noexcept;

    int ListQueries() const noexcept;
    int ListReleases() const noexcept;
    int TypeInfoQueries() const noexcept;
    int KeywordQueries() const noexcept;
    /// Entry values read through the lists handed out.
    int ValueReads() const noexcept;

private:
    class List;
    struct State;
    friend class List;

    State* mState; // owned: everything set and counted

    friend struct AssetLayout;
};

/// Pins the layout hosts compile against.
struct AssetLayout {
    KEL_BEGIN_OFFSET_CHECKS
    static_assert(offsetof(Asset, mState) == 8 && sizeof(Asset) == 16, "Asset layout");
    KEL_END_OFFSET_CHECKS
};

/// The stand-in library manager's settings.
namespace Library {

/// The folder that implementation values are resolved in, taken as the OS
/// resolves it when set (as given when it cannot be resolved). Only an absolute
/// folder is taken; until one is set nothing resolves. A value resolves to a
/// file below the folder, every link followed, or not at all. Every folder set
/// stays allocated until the process ends, so that reading it takes no lock.
NORVANEASSETS_API void KEL_CDECL SetRoot(const UTF8String& folder);
/// The root; never null, empty until one is set, and valid until the process ends.
NORVANEASSETS_API const char* KEL_CDECL Root();

/// Makes the manager answer resolver (null: the built-in one again); returns
/// the resolver it answered before.
NORVANEASSETS_API IResolver* KEL_CDECL SetResolver(IResolver* resolver);

/// How often the calling thread asked the manager for itself.
NORVANEASSETS_API int KEL_CDECL ManagerRequests();

/// Why the built-in resolver's latest answer on the calling thread was false
/// because a call failed ("realpath: Input/output error"); empty when that
/// answer was true, or false for a value that names nothing inside the root.
/// Never null; valid until the thread resolves again.
NORVANEASSETS_API const char* KEL_CDECL LastResolveFailure();

} // namespace Library

} // namespace assets
} // namespace platform
} // namespace norvane

KEL_END_PACKING

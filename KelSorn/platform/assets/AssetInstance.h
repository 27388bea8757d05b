// The asset library: asset instances and the library manager with its resolver.
#pragma once
#include <cstdint>

#include "KelSorn/platform/assets/Export.h"
#include "KelSorn/platform/core/UTF8String.h"

KEL_BEGIN_PACKING

namespace norvane {
namespace platform {
namespace assets {

using core::string::UTF8String;

/// The named implementation entries of an asset. Obtained from the asset and
/// given back with Release; not used afterwards.
class NORVANEASSETS_API IImplementationList {
public:
    virtual std::int32_t GetCount() const = 0;
    /// The name of entry index into name.
    virtual void GetName(std::int64_t index, UTF8String& name) const = 0;
    /// The value of entry index into value; the resolver turns it into a file name.
    virtual void GetValue(std::int64_t index, UTF8String& value) const = 0;
    virtual void Release() const = 0;

protected:
    virtual ~IImplementationList();
};

/// One asset of the library. Translators only query it.
class NORVANEASSETS_API IAssetInstance {
public:
    virtual ~IAssetInstance();

    /// The implementation list, or null when the asset has none. The caller
    /// gives a list back with its Release.
    virtual const IImplementationList* GetImplementationList() const = 0;
    /// The asset's type and subtype (for environments: the kind, then the
    /// variant). True when the asset has them.
    virtual bool GetTypeInfo(UTF8String& type, UTF8String& subtype) const = 0;
    /// The keyword of index with its value (for scenes: keyword 0 names the
    /// scene effect). True when there is such a keyword.
    virtual bool GetKeyword(std::int64_t index, UTF8String& keyword, UTF8String& value) const = 0;
    /// The number of texture assets the asset uses (materials). None unless the
    /// asset library says otherwise.
    virtual std::int32_t GetTextureCount() const { return 0; }
    /// The texture asset of index, or null; it lives as long as this asset.
    virtual const IAssetInstance* GetTexture(std::int64_t /*index*/) const { return nullptr; }
};

/// Turns an implementation entry's value into the file name of its bindings
/// document.
class NORVANEASSETS_API IResolver {
public:
    virtual bool Resolve(const UTF8String& value, UTF8String& fileName) const = 0;

protected:
    virtual ~IResolver();
};

/// The process-wide manager of asset libraries.
class NORVANEASSETS_API IAssetLibraryManager {
public:
    /// The resolver; owned by the manager and never given back.
    virtual IResolver* GetResolver() = 0;

protected:
    virtual ~IAssetLibraryManager();
};

static_assert(sizeof(IImplementationList) == 8 && sizeof(IAssetInstance) == 8 && sizeof(IResolver) == 8 &&
                  sizeof(IAssetLibraryManager) == 8,
              "interfaces are their vtable pointer");

/// The process-wide manager; never null.
NORVANEASSETS_API IAssetLibraryManager* KEL_CDECL GetIAssetLibraryManager();

} // namespace assets
} // namespace platform
} // namespace norvane

KEL_END_PACKING

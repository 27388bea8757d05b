// What one GetImplementation call answered for an asset's "ImplementationKel"
// entry, with both out-parameters starting as "unset" so that untouched ones show.
#pragma once
#include <ostream>
#include <string>

#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/core/UTF8String.h"
#include "KelSorn/translator/Implementation.h"

namespace SornTest {

struct ImplementationAnswer {
    bool found;
    std::string description;
    std::string tag;

    bool operator==(const ImplementationAnswer& other) const
    {
        return found == other.found && description == other.description && tag == other.tag;
    }
};

inline void PrintTo(const ImplementationAnswer& answer, std::ostream* out)
{
    *out << (answer.found ? "true" : "false") << " \"" << answer.description.substr(0, 60) << "\" \""
         << answer.tag.substr(0, 60) << "\" (" << answer.tag.size() << " bytes)";
}

/// The answer of a call that found nothing: the out-parameters untouched.
inline const ImplementationAnswer kNotFound{false, "unset", "unset"};

inline ImplementationAnswer LookUpImplementation(const norvane::platform::assets::IAssetInstance& asset)
{
    using norvane::platform::core::string::UTF8String;
    UTF8String description("unset");
    UTF8String tag("unset");
    const bool found = Kel::Sorn::GetImplementation(asset, UTF8String("ImplementationKel"), description, tag);
    return {found, description.string(), tag.string()};
}

} // namespace SornTest

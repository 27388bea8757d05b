// Reading an asset's implementation binding.
#pragma once
#include "KelSorn/platform/Forward.h"
#include "KelSorn/translator/Export.h"

namespace Kel {
namespace Sorn {

/// Finds the asset's implementation entry named name, reads the bindings
/// document its value resolves to, and answers the `val` and `tag` attributes of
/// its `desc` element (empty when absent). On false neither out-parameter is
/// touched. The document is read afresh at every call.
SORN_API bool GetImplementation(const norvane::platform::assets::IAssetInstance& asset,
                                const norvane::platform::core::string::UTF8String& name,
                                norvane::platform::core::string::UTF8String& description,
                                norvane::platform::core::string::UTF8String& tag);

} // namespace Sorn
} // namespace Kel

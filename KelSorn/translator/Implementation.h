// Reading an asset's implementation binding.
#pragma once
#include "KelSorn/platform/Forward.h"
#include "KelSorn/Export.h"

namespace Kel {
namespace Sorn {

/// Finds the asset's implementation entry named name, has the asset library
/// resolve its value to the bindings document's file name, and answers the
/// `val` and `tag` attributes of the document's `desc` element as the SDK reads
/// them (empty when it has none). Before the SDK is handed the name, the file
/// is looked at: only a regular file of at most 4 MiB with no NUL byte that is
/// no gzip stream is read; a document whose attributes expand beyond that size
/// or reach outside it is refused. On false neither out-parameter is touched.
/// Nothing is kept between calls: the document is read afresh every time.
SORN_API bool KEL_CDECL GetImplementation(const norvane::platform::assets::IAssetInstance& asset,
                                          const norvane::platform::core::string::UTF8String& name,
                                          norvane::platform::core::string::UTF8String& description,
                                          norvane::platform::core::string::UTF8String& tag);

} // namespace Sorn
} // namespace Kel

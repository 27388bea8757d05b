// An asset library kept as a folder of asset description files, one small text
// file per asset (samples/assets/README.md describes the format).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "standins/assets/Asset.h"

namespace norvane {
namespace platform {
namespace assets {
namespace Library {

/// Makes folder the resolver's root, then reads every asset description
/// (*.asset) at its top level, in file-name order, into assets. A material's
/// texture assets are read from the description files its `texture` lines name,
/// through the resolver, each file once. False, with a one-line reason in error
/// and assets left as they were, when the folder or a description cannot be read.
NORVANEASSETS_API bool Open(const std::string& folder, std::vector<std::unique_ptr<Asset>>& assets,
                            std::string& error);

} // namespace Library
} // namespace assets
} // namespace platform
} // namespace norvane

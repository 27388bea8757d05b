// What the stand-in object model counts, for tests.
#pragma once
#include "KelSorn/platform/objects/Export.h"

namespace Kel {
namespace Objects {

/// How many blocks have been asked of operator new(size, IMemoryAllocator*),
/// both forms, in this process.
KELOBJECTS_API long PlacementAllocations() noexcept;

} // namespace Objects
} // namespace Kel

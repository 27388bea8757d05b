// Bindings files this process has already found plain, by stamp, so that a
// file unchanged since then is not read a second time for the same check. Fixed
// storage, no lock and no heap: any thread may ask and remember.
#pragma once
#include "KelSorn/os/RegularFile.h"

namespace Kel {
namespace Sorn {
namespace PlainFiles {

/// Whether a file of exactly this stamp was found plain, and settled then.
bool Known(const Native::FileStamp& stamp) noexcept;
/// Records the stamp of a file just found plain, when it is settled; a stamp of
/// a file changed moments ago proves nothing about its bytes and is not kept.
void Remember(const Native::FileStamp& stamp) noexcept;

} // namespace PlainFiles
} // namespace Sorn
} // namespace Kel

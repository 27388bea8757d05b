// UTF-8 paths as the Windows parts hand them to the OS. Includes nothing from
// the OS.
#pragma once
#include <string_view>

#include "KelSorn/os/Scratch.h"

namespace Kel {
namespace Native {

/// The UTF-16 form of a UTF-8 path into wide; false, with wide left alone,
/// when path is ill-formed or holds a NUL, which would make the OS open a
/// shorter name. Throws std::bad_alloc.
bool WidePath(std::string_view path, ScratchWide& wide);

} // namespace Native
} // namespace Kel

// A failed system call in words, for the stand-ins' and the sample host's
// messages. Includes nothing from the OS.
#pragma once
#include <string>

#include "KelSorn/os/SystemError.h"

namespace Kel {
namespace Native {

/// "open: Input/output error": the call and the system's words for its error;
/// empty when no call failed. Throws std::bad_alloc.
std::string Describe(const SystemError& error);

} // namespace Native
} // namespace Kel

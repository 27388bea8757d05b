// Which system call failed and the error it gave, kept by the OS parts for
// the callers that say so in words (the loader part's reason, the stand-ins,
// the sample host); the translator library only ever answers false or null.
// Includes nothing from the OS; only Describe takes a heap block.
#pragma once
#include <string>

namespace Kel {
namespace Native {

/// A system call that failed: its name (with what it was made on where the
/// caller cannot tell: "readlink /proc/self/exe") and the error number it gave
/// (errno on POSIX, GetLastError on Windows). call is null while none failed.
struct SystemError {
    const char* call = nullptr;
    int number = 0;
};

/// Records that call failed with number into error, when error is given.
inline void Note(SystemError* error, const char* call, int number) noexcept
{
    if (error)
        *error = {call, number};
}

/// "open: Input/output error": the call and the system's words for its error;
/// empty when no call failed. Throws std::bad_alloc.
std::string Describe(const SystemError& error);

} // namespace Native
} // namespace Kel

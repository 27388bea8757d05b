// Which system call failed and the error it gave, kept by the OS parts for
// the callers that say so in words (the stand-ins, the sample host); the
// translator library only ever answers false or null. Includes nothing from
// the OS and takes no heap block.
#pragma once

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

} // namespace Native
} // namespace Kel

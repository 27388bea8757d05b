// The look the POSIX loader part takes at a library before the system loader
// maps it. Includes nothing from the OS.
#pragma once
#include <string>

#include "KelSorn/os/SystemError.h"

namespace Kel {
namespace Native {

/// What a look at a library's path, without opening it, found.
struct LibraryLook {
    bool isFile = false;         // path names a regular file
    unsigned long long size = 0; // its size then
    SystemError failed;          // the look's call, when it failed for another reason than that nothing is there
};

/// Looks at path (a stat: opening a device can act on it).
LibraryLook LookAtLibrary(const char* path) noexcept;

/// Whether path, looked at as look, names a 64-bit ELF file each of whose load
/// segments lies inside the file; false with error set when a call that reads
/// it failed. Where libraries are not 64-bit ELF files (no <elf.h>, not an ELF
/// target, not 64 bits), the answer is look.isFile: the loader's own checks are
/// then all there is.
bool LoadSegmentsLieInFile(const char* path, const LibraryLook& look, SystemError* error = nullptr) noexcept;

} // namespace Native
} // namespace Kel

// The look the POSIX loader part takes at a library before the system loader
// maps it. Includes nothing from the OS.
#pragma once
#include <string>

namespace Kel {
namespace Native {

/// Whether path names a 64-bit ELF file each of whose load segments lies
/// inside the file; isFile is set to whether path names a regular file. Where
/// libraries are not 64-bit ELF files (no <elf.h>, not an ELF target, not 64
/// bits), only isFile is found and the answer is isFile: the loader's own
/// checks are then all there is.
bool LoadSegmentsLieInFile(const std::string& path, bool& isFile) noexcept;

} // namespace Native
} // namespace Kel

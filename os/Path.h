// Paths and the files they name, behind a header that includes nothing from
// the OS. Paths are UTF-8. Linked into the translator library, the device and
// asset library stand-ins and the sample host.
#pragma once
#include <string>

namespace Kel {
namespace Native {

/// The platform's folder separator.
extern const char kSeparator;

/// Whether path is absolute on this platform: it starts with '/' on POSIX; on
/// Windows it starts with a drive letter and a separator, or with two
/// separators (a share; the \\.\ and \\?\ namespaces start so too).
bool IsAbsolutePath(const std::string& path) noexcept;

/// Whether path names an existing regular file, links followed.
bool IsRegularFile(const std::string& path) noexcept;

/// The folder (no trailing separator) of the loaded binary that holds address;
/// empty when it cannot be told. Throws std::bad_alloc.
std::string FolderOfBinary(const void* address);

/// The absolute path of the running executable; empty when it cannot be told.
/// Throws std::bad_alloc.
std::string ExecutablePath();

} // namespace Native
} // namespace Kel

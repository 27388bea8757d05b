// Paths and the files they name, behind a header that includes nothing from
// the OS. Paths are UTF-8. Linked into the translator library, the device and
// asset library stand-ins and the sample host.
#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "KelSorn/os/ByteSink.h"
#include "KelSorn/os/SystemError.h"

namespace Kel {
namespace Native {

/// The platform's folder separator.
extern const char kSeparator;

/// Whether path is absolute on this platform: it starts with '/' on POSIX; on
/// Windows it starts with a drive letter and a separator, or with two
/// separators (a share; the \\.\ and \\?\ namespaces start so too).
bool IsAbsolutePath(std::string_view path) noexcept;

/// Whether path names an existing regular file, links followed.
bool IsRegularFile(const std::string& path) noexcept;

/// Hands the folder (no trailing separator) of the loaded binary that holds
/// address to folder; false when it cannot be told or folder refuses it. Takes
/// no heap block on POSIX.
bool FolderOfBinary(const void* address, ByteSink& folder) noexcept;

/// As above, as a string; empty when it cannot be told or no memory is left.
inline std::string FolderOfBinary(const void* address)
{
    struct Text final : ByteSink {
        std::string text;
        bool Take(const char* bytes, std::size_t count) noexcept override
        {
            try {
                text.append(bytes, count);
                return true;
            } catch (...) {
                return false;
            }
        }
    } folder;
    return FolderOfBinary(address, folder) ? std::move(folder.text) : std::string();
}

/// The absolute path of the running executable; empty when it cannot be told,
/// with error, when given, set when a call that would tell failed. Throws
/// std::bad_alloc.
std::string ExecutablePath(SystemError* error = nullptr);

} // namespace Native
} // namespace Kel

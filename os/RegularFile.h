// Reading a whole regular file, and reading only inside one folder, behind a
// header that includes nothing from the OS. Linked into the translator library
// and the stand-ins that read files (the SDK and the asset library), never
// exported.
#pragma once
#include <cstddef>
#include <string>

namespace Kel {
namespace Native {

/// Why a file was not read.
enum class FileFault {
    None,       ///< it was read
    Missing,    ///< nothing of that name
    Loop,       ///< a link on the way leads back to itself
    Outside,    ///< it resolves to a file outside the folder it must stay in
    NotRegular, ///< a directory, a pipe, a device, a socket
    TooLarge,   ///< more bytes than allowed
    Unreadable, ///< anything else (permissions, a name the OS refuses)
};

/// Reads the file at the UTF-8 path into bytes when it is a regular file of at
/// most maxBytes; false for anything else (missing, a directory, a pipe, a
/// device, larger, unreadable). Never blocks on opening. Throws std::bad_alloc.
bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes);

/// The absolute form of the UTF-8 path with every link followed and no "." or
/// ".." step, as the OS resolves it now; resolved is only set on success.
FileFault ResolvePath(const std::string& path, std::string& resolved);

/// Whether the resolved path lies below root (resolved as well, never root
/// itself); sets relative, with '/' between folders, when it does.
bool LiesBelow(const std::string& root, const std::string& resolved, std::string* relative = nullptr);

/// As ReadRegularFile for a path that must resolve below root (a resolved
/// folder): nothing outside it is opened, and what was opened is checked to be
/// the file that was resolved. Throws std::bad_alloc.
FileFault ReadRegularFileBelow(const std::string& root, const std::string& path, std::size_t maxBytes,
                               std::string& bytes);

} // namespace Native
} // namespace Kel

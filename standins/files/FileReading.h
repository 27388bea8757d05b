// How the stand-ins read files: a whole regular file into a string, paths as
// the OS resolves them, and reads that stay inside one folder. Over the OS
// layer's RegularFile, whose look before opening and checks after hold here
// too; includes nothing from the OS.
#pragma once
#include <cstddef>
#include <string>

#include "KelSorn/os/RegularFile.h"

namespace Kel {
namespace Native {

/// Reads the file at the UTF-8 path into bytes when it is a regular file of at
/// most maxBytes; false for anything else (missing, a directory, a pipe, a
/// device, larger, unreadable). Never blocks on opening. Throws std::bad_alloc.
bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes);

/// The absolute form of the UTF-8 path with every link followed and no "." or
/// ".." step, as the OS resolves it now; resolved is only set on success, and
/// error, when given, only when the call failed for another reason than what
/// the path names.
FileFault ResolvePath(const std::string& path, std::string& resolved, SystemError* error = nullptr);

/// Whether the resolved path lies below root (resolved as well, never root
/// itself); sets relative, with '/' between folders, when it does.
bool LiesBelow(const std::string& root, const std::string& resolved, std::string* relative = nullptr);

/// As ReadRegularFile for a path that must resolve below root (a resolved
/// folder): nothing outside it is opened, and what was opened is checked to be
/// the file that was resolved. error, when given, is set to the call that
/// made it Unreadable, if one did. Throws std::bad_alloc.
FileFault ReadRegularFileBelow(const std::string& root, const std::string& path, std::size_t maxBytes,
                               std::string& bytes, SystemError* error = nullptr);

} // namespace Native
} // namespace Kel

// What each OS part of the stand-ins' file readers supplies to the part that
// all platforms share, and what they share. Includes nothing from the OS; not
// for use outside standins/files/.
#pragma once
#include <cstddef>
#include <string>

#include "KelSorn/os/RegularFile.h"

namespace Kel {
namespace Native {

/// Reads the open file from its start into bytes, at most maxBytes of it; a
/// read that fails is noted into error, when given. Throws std::bad_alloc.
FileFault ReadOpened(const RegularFile& file, std::size_t maxBytes, std::string& bytes,
                     SystemError* error = nullptr);

/// Reads the regular file at the UTF-8 path into bytes, at most maxBytes of
/// it; with expected, the file opened must resolve to that path (Outside
/// otherwise). error, when given, is set to the call that made it Unreadable,
/// if one did. Throws std::bad_alloc.
FileFault ReadFileFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected,
                        SystemError* error = nullptr);

/// Reads path, a path below a resolved folder with no link, "." or ".." step
/// in it as far as its text shows, without resolving it first; true only when
/// the OS shows that the file opened is the one path names, links not
/// followed. False tells nothing (bytes may hold anything): the caller then
/// resolves and reads. Throws std::bad_alloc.
bool ReadAsResolved(const std::string& path, std::size_t maxBytes, std::string& bytes);

} // namespace Native
} // namespace Kel

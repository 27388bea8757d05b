// Reading a whole regular file, behind a header that includes nothing from the OS.
#pragma once
#include <cstddef>
#include <string>

namespace Kel {
namespace Native {

/// Reads the file at the UTF-8 path into bytes when it is a regular file of at
/// most maxBytes; false for anything else (missing, a directory, a pipe, a
/// device, larger, unreadable). Never blocks on opening. Throws std::bad_alloc.
bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes);

} // namespace Native
} // namespace Kel

// What each OS part of the regular-file reader supplies to the part that all
// platforms share. Includes nothing from the OS; not for use outside os/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelSorn/os/RegularFile.h"

namespace Kel {
namespace Native {

/// Bytes read per call.
constexpr std::size_t kChunkBytes = 16 * 1024;

/// Bytes to ask for with left bytes still allowed: one past them at most,
/// enough to tell that the file grew beyond its cap.
constexpr std::size_t ChunkToRead(std::size_t left) { return left < kChunkBytes ? left + 1 : kChunkBytes; }

/// Reads an open regular file whose size was size bytes when it was looked at,
/// from its start, at most maxBytes of it, and hands each chunk to take.
/// read(into, count) answers the bytes it put into into (at most count), 0 at
/// the end of the file, or a negative number on failure; take(bytes, count)
/// answers false to stop, which is then Unreadable. The chunk is on the stack.
template <class Read, class Take>
FileFault ForEachChunk(std::uint64_t size, std::size_t maxBytes, Read read, Take take)
{
    if (size > maxBytes)
        return FileFault::TooLarge;
    char chunk[kChunkBytes];
    for (std::size_t total = 0;;) {
        const std::ptrdiff_t got = read(chunk, ChunkToRead(maxBytes - total));
        if (got < 0)
            return FileFault::Unreadable;
        if (got == 0)
            return FileFault::None;
        const auto count = static_cast<std::size_t>(got);
        // The file may have grown since its size was taken.
        if (count > maxBytes - total)
            return FileFault::TooLarge;
        if (!take(static_cast<const char*>(chunk), count))
            return FileFault::Unreadable;
        total += count;
        // A short read of a regular file that gave all its size stands at the
        // end: no second call is needed to see it.
        if (count < sizeof chunk && total >= size)
            return FileFault::None;
    }
}

/// As ForEachChunk, the bytes gathered into bytes. Throws std::bad_alloc.
template <class Read>
FileFault ReadChunks(std::uint64_t size, std::size_t maxBytes, std::string& bytes, Read read)
{
    if (size > maxBytes)
        return FileFault::TooLarge;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(size));
    return ForEachChunk(size, maxBytes, read, [&bytes](const char* chunk, std::size_t count) {
        bytes.append(chunk, count);
        return true;
    });
}

/// Reads the regular file at the UTF-8 path into bytes, at most maxBytes of
/// it; with expected, the file opened must resolve to that path (Outside
/// otherwise). error, when given, is set to the call that failed, if one did.
/// Throws std::bad_alloc.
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

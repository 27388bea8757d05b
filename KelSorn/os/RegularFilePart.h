// What the OS parts of the regular-file reader share, and what they supply to
// the part that all platforms share. Includes nothing from the OS; not for use
// outside os/.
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

/// Reads an open regular file whose size was size bytes when it was opened,
/// from its start, at most maxBytes of it, and hands each chunk to sink.
/// read(into, count) answers the bytes it put into into (at most count), 0 at
/// the end of the file, or a negative number on failure; sink refusing a chunk
/// is Unreadable. The chunk is on the stack.
template <class Read>
FileFault ForEachChunk(std::uint64_t size, std::size_t maxBytes, Read read, ByteSink& sink) noexcept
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
        if (!sink.Take(static_cast<const char*>(chunk), count))
            return FileFault::Unreadable;
        total += count;
        // A short read of a regular file that gave all its size stands at the
        // end: no second call is needed to see it.
        if (count < sizeof chunk && total >= size)
            return FileFault::None;
    }
}

/// Reads the open file from its start into bytes, at most maxBytes of it.
/// Throws std::bad_alloc.
FileFault ReadOpened(const RegularFile& file, std::size_t maxBytes, std::string& bytes);

/// Reads the regular file at the UTF-8 path into bytes, at most maxBytes of
/// it; with expected, the file opened must resolve to that path (Outside
/// otherwise). Throws std::bad_alloc.
FileFault ReadFileFault(const char* path, std::size_t maxBytes, std::string& bytes, const std::string* expected);

/// Reads path, a path below a resolved folder with no link, "." or ".." step
/// in it as far as its text shows, without resolving it first; true only when
/// the OS shows that the file opened is the one path names, links not
/// followed. False tells nothing (bytes may hold anything): the caller then
/// resolves and reads. Throws std::bad_alloc.
bool ReadAsResolved(const std::string& path, std::size_t maxBytes, std::string& bytes);

} // namespace Native
} // namespace Kel

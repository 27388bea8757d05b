// What the OS parts of RegularFile share. Includes nothing from the OS; not
// for use outside os/.
#pragma once
#include <cstddef>
#include <cstdint>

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

} // namespace Native
} // namespace Kel

#include "KelSorn/os/Unix/ElfSegments.h"

// The check reads the file's ELF and program headers with the types of
// <elf.h>, and only 64-bit ones.
#if defined(__ELF__) && __has_include(<elf.h>) && __SIZEOF_POINTER__ == 8
#define KEL_NATIVE_ELF64 1
#endif

#if defined(KEL_NATIVE_ELF64)
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "KelSorn/os/Interrupted.h"
#include "KelSorn/os/RegularFile.h"
#else
#include "KelSorn/os/Path.h"
#endif

namespace Kel {
namespace Native {

#if defined(KEL_NATIVE_ELF64)

namespace {

// Up to size bytes from offset, fewer only at the end of the file; a short
// read or an interrupted one is read on from where it stopped. -1 on failure,
// noted into error.
ssize_t ReadUpTo(int fd, void* into, std::size_t size, off_t offset, SystemError* error) noexcept
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = Uninterrupted(
            [&] { return pread(fd, static_cast<char*>(into) + done, size - done, offset + static_cast<off_t>(done)); });
        if (got < 0) {
            Note(error, "pread", errno);
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool ReadAt(int fd, void* into, std::size_t size, off_t offset, SystemError* error) noexcept
{
    return ReadUpTo(fd, into, size, offset, error) == static_cast<ssize_t>(size);
}

/// Bytes read from the start of a library at once: its ELF header and, in
/// every library a linker writes, its program headers right behind it.
constexpr std::size_t kHeadBytes = 4096;

// Whether each load segment among count program headers at table lies within size bytes.
bool SegmentsFit(const unsigned char* table, std::size_t count, std::uint64_t size) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, table + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return false;
    }
    return true;
}

} // namespace

// The loader maps a library's load segments straight from the file and faults
// (SIGBUS) on the first page a segment has beyond the end of the file, as in a
// copy cut short. Such a file, and anything but a 64-bit ELF file, is refused
// before the loader sees it. This guards against truncation, not against a
// crafted file. The size is the look's, taken before the file was opened.
LibraryLook LookAtLibrary(const char* path) noexcept
{
    struct stat status {};
    LibraryLook look;
    const bool looked = Uninterrupted([&] { return stat(path, &status); }) == 0;
    if (!looked && RegularFile::LastFault() != FileFault::Missing)
        look.failed = {"stat", errno};
    look.isFile = looked && S_ISREG(status.st_mode);
    look.size = look.isFile ? static_cast<unsigned long long>(status.st_size) : 0;
    return look;
}

bool LoadSegmentsLieInFile(const char* path, const LibraryLook& look, SystemError* error) noexcept
{
    if (!look.isFile)
        return false;
    const int fd = Uninterrupted([&] { return open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); });
    if (fd < 0) {
        Note(error, "open", errno);
        return false;
    }
    unsigned char head[kHeadBytes];
    const ssize_t got = ReadUpTo(fd, head, sizeof head, 0, error);
    const auto size = static_cast<std::uint64_t>(look.size);
    Elf64_Ehdr header{};
    bool fit = got >= static_cast<ssize_t>(sizeof header);
    if (fit)
        std::memcpy(&header, head, sizeof header);
    fit = fit && header.e_ident[EI_MAG0] == ELFMAG0 && header.e_ident[EI_MAG1] == ELFMAG1 &&
          header.e_ident[EI_MAG2] == ELFMAG2 && header.e_ident[EI_MAG3] == ELFMAG3 &&
          header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof(Elf64_Phdr) &&
          header.e_phoff <= size && header.e_phnum <= (size - header.e_phoff) / sizeof(Elf64_Phdr);
    // The program headers from the bytes at hand; those beyond them, if any,
    // read in pieces of at most kHeadBytes.
    std::uint64_t offset = header.e_phoff;
    std::size_t left = fit ? header.e_phnum : 0;
    const auto held = static_cast<std::uint64_t>(got > 0 ? got : 0);
    while (fit && left > 0) {
        unsigned char piece[kHeadBytes];
        std::size_t count = offset < held ? static_cast<std::size_t>((held - offset) / sizeof(Elf64_Phdr)) : 0;
        const unsigned char* const table = count > 0 ? head + offset : piece;
        count = std::min(count > 0 ? count : sizeof piece / sizeof(Elf64_Phdr), left);
        fit = (table != piece || ReadAt(fd, piece, count * sizeof(Elf64_Phdr), static_cast<off_t>(offset), error)) &&
              SegmentsFit(table, count, size);
        offset += count * sizeof(Elf64_Phdr);
        left -= count;
    }
    close(fd);
    return fit;
}

#else

LibraryLook LookAtLibrary(const char* path) noexcept
{
    LibraryLook look;
    look.isFile = path && IsRegularFile(path);
    return look;
}

bool LoadSegmentsLieInFile(const char*, const LibraryLook& look, SystemError*) noexcept { return look.isFile; }

#endif

} // namespace Native
} // namespace Kel

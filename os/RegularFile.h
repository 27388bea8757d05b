// Reading a whole regular file, and reading only inside one folder, behind a
// header that includes nothing from the OS. Linked into the translator library
// and the stand-ins that read files (the SDK and the asset library), never
// exported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelSorn/os/ByteSink.h"
#include "KelSorn/os/SystemError.h"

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

/// Hands the regular file at the UTF-8 path to sink from its start to its end,
/// a chunk at a time from a buffer on the stack; true when it is a regular file
/// of at most maxBytes, read to its end, and sink took every chunk. What is not
/// a regular file is refused before it is opened and again on the descriptor;
/// opening never blocks. Takes no heap block on POSIX.
bool ScanRegularFile(const char* path, std::size_t maxBytes, ByteSink& sink) noexcept;

/// What tells one state of a file from another: which file it is, its size and
/// the times of its last changes (nanoseconds since the epoch).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool operator==(const FileStamp& other) const noexcept
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified == other.modified && changed == other.changed;
    }
};

/// A regular file kept open after a read, so that reading the same file again
/// opens and closes no descriptor: on POSIX both take a lock that all threads
/// of the process share. Each read still looks at the name first and reads the
/// kept file afresh only while the name stands for it with its stamp unchanged
/// (the same file, not written, renamed over, or given other permissions since
/// it was opened); otherwise it closes it and reads the name as
/// ReadRegularFile does, keeping what it opened. One file at most, kept until
/// a read fails, Close() or destruction. Where the OS gives no stamps
/// (Windows), every read opens the name and nothing is kept. One object serves
/// one thread at a time.
class KeptFile {
public:
    KeptFile() noexcept = default;
    ~KeptFile() { Close(); }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    /// As ReadRegularFile. Throws std::bad_alloc, keeping nothing then.
    bool Read(const char* path, std::size_t maxBytes, std::string& bytes);
    /// Closes the kept file, if any.
    void Close() noexcept;
    /// Whether a file is kept open.
    bool Keeps() const noexcept { return mDescriptor >= 0; }

private:
    int mDescriptor = -1;
    FileStamp mStamp; // the kept file's, when it was opened
};

/// The absolute form of the UTF-8 path with every link followed and no "." or
/// ".." step, as the OS resolves it now; resolved is only set on success, and
/// error, when given, only on a failed call.
FileFault ResolvePath(const std::string& path, std::string& resolved, SystemError* error = nullptr);

/// Whether the resolved path lies below root (resolved as well, never root
/// itself); sets relative, with '/' between folders, when it does.
bool LiesBelow(const std::string& root, const std::string& resolved, std::string* relative = nullptr);

/// As ReadRegularFile for a path that must resolve below root (a resolved
/// folder): nothing outside it is opened, and what was opened is checked to be
/// the file that was resolved. error, when given, is set to the call that
/// failed, if one did. Throws std::bad_alloc.
FileFault ReadRegularFileBelow(const std::string& root, const std::string& path, std::size_t maxBytes,
                               std::string& bytes, SystemError* error = nullptr);

} // namespace Native
} // namespace Kel

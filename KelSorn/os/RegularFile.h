// Reading regular files without blocking, behind a header that includes
// nothing from the OS: a file opened only after a look at its name, and the
// scan the library makes of a bindings file over it. Linked into the
// translator library and the stand-ins that read files (the SDK and the asset
// library), never exported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelSorn/os/ByteSink.h"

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

/// Whether a link that a name ends in is followed.
enum class FileLinks { Follow, Refuse };

/// A regular file opened for reading after a look at its name that refuses
/// what is not a regular file of at most maxBytes (a directory, a pipe, a
/// device, a socket), and checked again on what was opened: opening never
/// blocks and never acts on a device or a FIFO. On Windows only the files of a
/// drive or a share are opened, by the form OpenableForm gives. Closed on
/// destruction; takes no heap block on POSIX. One object serves one thread at
/// a time.
class RegularFile {
public:
    /// No file: Fault() answers Missing.
    RegularFile() noexcept = default;
    /// Opens the regular file at the UTF-8 path, links followed; Fault() tells
    /// why not when it does not. Throws std::bad_alloc on Windows only, where
    /// the path's wide form takes memory.
    RegularFile(const char* path, std::size_t maxBytes);
    ~RegularFile() { Close(); }
    RegularFile(RegularFile&& other) noexcept { Take(other); }
    RegularFile& operator=(RegularFile&& other) noexcept
    {
        if (this != &other) {
            Close();
            Take(other);
        }
        return *this;
    }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    /// None while a file is open; otherwise why none is (Missing once closed).
    FileFault Fault() const noexcept { return mFault; }
    bool IsOpen() const noexcept { return mFault == FileFault::None; }
    /// The file's size when it was opened.
    std::uint64_t Size() const noexcept { return mSize; }
    /// The descriptor (POSIX) or HANDLE (Windows), for asking the OS about what
    /// was opened; it stays this object's to close.
    std::intptr_t NativeHandle() const noexcept { return mHandle; }
    /// Hands the file to sink from its start, at most maxBytes of it, a chunk
    /// at a time from a buffer on the stack: None when it was read to its end
    /// and sink took every chunk; TooLarge when it holds more than maxBytes;
    /// Unreadable when a read failed or sink refused a chunk. Each call reads
    /// from the start again.
    FileFault Read(std::size_t maxBytes, ByteSink& sink) const noexcept;
    /// Closes the file, if one is open.
    void Close() noexcept;

    /// What the OS's last error (errno, GetLastError) says of a call that
    /// failed on a name.
    static FileFault LastFault() noexcept;

#if defined(_WIN32)
    /// The form of the UTF-8 path that every open of a name here hands the OS:
    /// its full path on a drive (C:\..., \\?\C:\...) or a share
    /// (\\server\share\...). Empty for an ill-formed path and for what opening
    /// acts on: the device namespace (\\.\..., \\?\GLOBALROOT\..., raw volumes;
    /// device names such as NUL or COM1.xml in any folder come back in it) and
    /// the pipe and mailslot shares. Throws std::bad_alloc.
    static std::wstring OpenableForm(const std::string& path);
#else
    /// Looks at path, links followed unless links is Refuse, without opening
    /// it; stamp is set, to what the look saw, only when it names a regular
    /// file.
    static FileFault Look(const char* path, FileLinks links, FileStamp& stamp) noexcept;
    /// Opens path, which a look just stamped as looked: the open must find
    /// that very file. TooLarge, without opening, when looked is above
    /// maxBytes.
    RegularFile(const char* path, const FileStamp& looked, std::size_t maxBytes, FileLinks links) noexcept;
    /// What the open descriptor showed when it was opened.
    const FileStamp& Stamp() const noexcept { return mStamp; }
#endif

private:
    void Take(RegularFile& other) noexcept
    {
        mHandle = other.mHandle;
        mSize = other.mSize;
        mFault = other.mFault;
#if !defined(_WIN32)
        mStamp = other.mStamp;
#endif
        other.mHandle = -1;
        other.mFault = FileFault::Missing;
    }

    std::intptr_t mHandle = -1; // the descriptor or the HANDLE, while mFault is None
    std::uint64_t mSize = 0;
    FileFault mFault = FileFault::Missing;
#if !defined(_WIN32)
    FileStamp mStamp;
#endif
};

/// Hands the regular file at the UTF-8 path to sink from its start to its end,
/// a chunk at a time from a buffer on the stack; true when it is a regular file
/// of at most maxBytes, read to its end, and sink took every chunk. What is not
/// a regular file is refused before it is opened and again on the descriptor;
/// opening never blocks. Takes no heap block on POSIX.
inline bool ScanRegularFile(const char* path, std::size_t maxBytes, ByteSink& sink) noexcept
{
    try {
        return RegularFile(path, maxBytes).Read(maxBytes, sink) == FileFault::None;
    } catch (...) {
        return false; // only the wide path's memory (Windows) can run out
    }
}

/// Reads the file at the UTF-8 path into bytes when it is a regular file of at
/// most maxBytes; false for anything else (missing, a directory, a pipe, a
/// device, larger, unreadable). Never blocks on opening. Throws std::bad_alloc.
bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes);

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
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    /// As ReadRegularFile. Throws std::bad_alloc, keeping nothing then.
    bool Read(const char* path, std::size_t maxBytes, std::string& bytes);
    /// Closes the kept file, if any.
    void Close() noexcept { mFile.Close(); }
    /// Whether a file is kept open.
    bool Keeps() const noexcept { return mFile.IsOpen(); }

private:
    RegularFile mFile; // the kept file, with its stamp when it was opened
};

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

// Reading regular files without blocking, behind a header that includes
// nothing from the OS: a file opened only after a look at its name, and the
// scan the library makes of a bindings file over it. Linked into the
// translator library and the stand-ins' file readers (standins/files/), never
// exported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "KelSorn/os/ByteSink.h"
#include "KelSorn/os/Scratch.h"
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
    /// a long path's wide form takes scratch memory (Scratch.h).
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
    /// The call whose failure is Fault(), when one failed for another reason
    /// than what the name names (nothing there, a loop, no regular file).
    const SystemError& Failed() const noexcept { return mFailed; }
    bool IsOpen() const noexcept { return mFault == FileFault::None; }
    /// The file's size when it was opened.
    std::uint64_t Size() const noexcept { return mSize; }
    /// The descriptor (POSIX) or HANDLE (Windows), for asking the OS about what
    /// was opened; it stays this object's to close.
    std::intptr_t NativeHandle() const noexcept { return mHandle; }
    /// Hands the file to sink from its start, at most maxBytes of it, a chunk
    /// at a time from a buffer on the stack: None when it was read to its end
    /// and sink took every chunk; TooLarge when it holds more than maxBytes;
    /// Unreadable when a read failed (noted into error, when given) or sink
    /// refused a chunk. Each call reads from the start again.
    FileFault Read(std::size_t maxBytes, ByteSink& sink, SystemError* error = nullptr) const noexcept;
    /// Closes the file, if one is open.
    void Close() noexcept;

    /// What the OS's last error (errno, GetLastError) says of a call that
    /// failed on a name; a failure that is not about the name is noted into
    /// error, when given, as call's.
    static FileFault LastFault(const char* call = nullptr, SystemError* error = nullptr) noexcept;

#if defined(_WIN32)
    /// The form of the UTF-8 path that every open of a name here hands the OS:
    /// its full path on a drive (C:\..., \\?\C:\...) or a share
    /// (\\server\share\...). Empty for an ill-formed path and for what opening
    /// acts on: the device namespace (\\.\..., \\?\GLOBALROOT\..., raw volumes;
    /// device names such as NUL or COM1.xml in any folder come back in it) and
    /// the pipe and mailslot shares. Throws std::bad_alloc.
    static ScratchWide OpenableForm(std::string_view path);
#else
    /// Looks at path, links followed unless links is Refuse, without opening
    /// it; stamp is set, to what the look saw, only when it names a regular
    /// file, and error, when given, only when the look's call failed for
    /// another reason than that nothing is there.
    static FileFault Look(const char* path, FileLinks links, FileStamp& stamp, SystemError* error = nullptr) noexcept;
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
        mFailed = other.mFailed;
#if !defined(_WIN32)
        mStamp = other.mStamp;
#endif
        other.mHandle = -1;
        other.mFault = FileFault::Missing;
        other.mFailed = SystemError();
    }

    std::intptr_t mHandle = -1; // the descriptor or the HANDLE, while mFault is None
    std::uint64_t mSize = 0;
    FileFault mFault = FileFault::Missing;
    SystemError mFailed; // the call behind mFault, when one failed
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

} // namespace Native
} // namespace Kel

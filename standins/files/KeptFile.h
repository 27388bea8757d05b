// A file the SDK stand-in keeps open between the reads of one thread.
// Includes nothing from the OS.
#pragma once
#include <cstddef>
#include <string>

#include "KelSorn/os/RegularFile.h"

namespace Kel {
namespace Native {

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

} // namespace Native
} // namespace Kel

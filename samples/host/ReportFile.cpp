/*
 * Reserves an empty file beside the destination, lets the caller fill it through the stream, then
 * swaps it in by rename. mTemporary carries the state between the methods: Open sets it, Commit
 * clears it after the rename, and the destructor deletes whatever it still names. Open has to
 * succeed before anything is streamed or committed.
 */
#include "samples/host/ReportFile.h"

#include <filesystem>
#include <random>

#include "KelSorn/os/Interrupted.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace SornHost {

namespace {

namespace fs = std::filesystem;

// Makes path as a new, empty file, never through a link nor over one that is
// there; false when it cannot.
bool MakeNew(const std::string& path)
{
#if defined(_WIN32)
    const int fd = _wopen(fs::u8path(path).wstring().c_str(), _O_CREAT | _O_EXCL | _O_WRONLY, _S_IREAD | _S_IWRITE);
    return fd >= 0 && _close(fd) == 0;
#else
    const int fd = Kel::Native::Uninterrupted(
        [&] { return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644); });
    return fd >= 0 && close(fd) == 0;
#endif
}

} // namespace

ReportFile::~ReportFile()
{
    if (mTemporary.empty())
        return;
    // Closed before the removal, because Windows can refuse to delete a file that is still open.
    mStream.close();
    std::error_code ignored;
    fs::remove(fs::u8path(mTemporary), ignored);
}

bool ReportFile::Open(std::string& error)
{
    std::random_device random;
    // A name already taken costs one attempt and a new random number is drawn; a folder that
    // cannot be written to uses up all 16 and ends in the error below.
    for (int attempt = 0; attempt < 16 && mTemporary.empty(); ++attempt) {
        const std::string candidate = mPath + ".sorn-host-" + std::to_string(random()) + ".tmp";
        if (MakeNew(candidate))
            mTemporary = candidate;
    }
    if (!mTemporary.empty())
        mStream.open(fs::u8path(mTemporary), std::ios::binary | std::ios::trunc);
    if (mTemporary.empty() || !mStream) {
        error = "cannot make a file beside '" + mPath + "' to write the report to";
        return false;
    }
    return true;
}

bool ReportFile::Commit(std::string& error)
{
    // Closing flushes the buffered text, so a full disk may only show here, in the stream's fail
    // state; it is tested before the rename so that a short report never replaces the old one.
    mStream.close();
    std::error_code failure;
    if (!mStream.fail())
        fs::rename(fs::u8path(mTemporary), fs::u8path(mPath), failure);
    if (mStream.fail() || failure) {
        error = "cannot write the report to '" + mPath + "'" + (failure ? ": " + failure.message() : std::string());
        return false; // the destructor removes the temporary file
    }
    mTemporary.clear();
    return true;
}

} // namespace SornHost

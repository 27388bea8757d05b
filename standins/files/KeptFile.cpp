#include "standins/files/KeptFile.h"

#include "standins/files/FileReading.h"
#include "standins/files/FileReadingPart.h"

namespace Kel {
namespace Native {

#if defined(_WIN32)
// Nothing is kept: without stamps, a kept handle could not be told to still
// stand for the name.
bool KeptFile::Read(const char* path, std::size_t maxBytes, std::string& bytes)
{
    return ReadRegularFile(path, maxBytes, bytes);
}
#else
bool KeptFile::Read(const char* path, std::size_t maxBytes, std::string& bytes)
{
    FileStamp named;
    if (RegularFile::Look(path, FileLinks::Follow, named) != FileFault::None) {
        Close();
        return false;
    }
    if (!mFile.IsOpen() || !(named == mFile.Stamp())) {
        Close();
        mFile = RegularFile(path, named, maxBytes, FileLinks::Follow);
        if (!mFile.IsOpen())
            return false;
    }
    FileFault fault = FileFault::Unreadable;
    try {
        fault = ReadOpened(mFile, maxBytes, bytes);
    } catch (...) {
        Close();
        throw;
    }
    if (fault != FileFault::None)
        Close();
    return fault == FileFault::None;
}
#endif

} // namespace Native
} // namespace Kel

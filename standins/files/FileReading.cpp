#include "standins/files/FileReading.h"

#include <algorithm>
#include <new>

#include "KelSorn/os/Path.h"
#include "standins/files/FileReadingPart.h"

namespace Kel {
namespace Native {

namespace {

// Gathers the chunks of a read into a string; running out of memory stops the
// read, to be thrown once the read is over.
class StringSink final : public ByteSink {
public:
    explicit StringSink(std::string& bytes) noexcept : mBytes(bytes) {}

    bool Take(const char* bytes, std::size_t count) noexcept override
    {
        try {
            mBytes.append(bytes, count);
            return true;
        } catch (...) {
            mOutOfMemory = true; // appending within the cap can only run out of memory
            return false;
        }
    }

    bool OutOfMemory() const noexcept { return mOutOfMemory; }

private:
    std::string& mBytes;
    bool mOutOfMemory = false;
};

} // namespace

FileFault ReadOpened(const RegularFile& file, std::size_t maxBytes, std::string& bytes, SystemError* error)
{
    if (file.Size() > maxBytes)
        return FileFault::TooLarge;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(file.Size()));
    StringSink sink(bytes);
    const FileFault fault = file.Read(maxBytes, sink, error);
    if (sink.OutOfMemory())
        throw std::bad_alloc();
    return fault;
}

bool ReadRegularFile(const char* path, std::size_t maxBytes, std::string& bytes)
{
    return ReadFileFault(path, maxBytes, bytes, nullptr) == FileFault::None;
}

bool LiesBelow(const std::string& root, const std::string& resolved, std::string* relative)
{
    if (root.empty() || resolved.size() <= root.size() || resolved.compare(0, root.size(), root) != 0)
        return false;
    // "/" and "C:\" end with the separator; every other root is followed by one.
    const std::size_t start = root.back() == kSeparator ? root.size() : root.size() + 1;
    if (root.back() != kSeparator && resolved[root.size()] != kSeparator)
        return false;
    if (relative) {
        *relative = resolved.substr(start);
        if (kSeparator != '/')
            std::replace(relative->begin(), relative->end(), kSeparator, '/');
    }
    return true;
}

// Whether path lies below root with no empty, "." or ".." step, as a path that
// the OS resolved or a folder listing gave does.
bool LiesPlainlyBelow(const std::string& root, const std::string& path)
{
    std::string relative;
    if (!LiesBelow(root, path, &relative))
        return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = relative.find('/', start);
        const std::string step = relative.substr(start, end == std::string::npos ? end : end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

FileFault ReadRegularFileBelow(const std::string& root, const std::string& path, std::size_t maxBytes,
                               std::string& bytes, SystemError* error)
{
    // Most files are read as named, with no link on the way: where the OS
    // tells the name of what was opened, that proves it lies below root,
    // without resolving first. Whatever stops that read is read again below.
    if (LiesPlainlyBelow(root, path) && ReadAsResolved(path, maxBytes, bytes))
        return FileFault::None;
    std::string resolved;
    const FileFault fault = ResolvePath(path, resolved, error);
    if (fault != FileFault::None)
        return fault;
    if (!LiesBelow(root, resolved))
        return resolved == root ? FileFault::NotRegular : FileFault::Outside;
    return ReadFileFault(resolved.c_str(), maxBytes, bytes, &resolved, error);
}

} // namespace Native
} // namespace Kel

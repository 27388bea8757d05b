// An asset library kept as a folder of asset description files, one small text
// file per asset (samples/assets/README.md describes the format).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standins/assets/Asset.h"

KEL_BEGIN_PACKING

namespace norvane {
namespace platform {
namespace assets {
namespace Library {

/// The largest description file read; a larger one is a fault of its own.
constexpr std::size_t kMaxDescriptionBytes = std::size_t(1) << 20;

/// How a library is opened.
struct OpenSettings {
    /// Also reads the descriptions in subfolders, never through a link to a folder. Defaults to false.
    bool recursive = false;
    /// Threads that read descriptions, the calling thread one of them; 0 counts as 1. Defaults to 1.
    unsigned threads = 1;
};

/// A description that could not be read.
struct Problem {
    std::string file;    ///< relative to the library root, '/' between folders; control bytes and broken UTF-8 as \xNN
    std::uint64_t line;  ///< from 1; 0 when the problem is the file's as a whole
    std::string message; ///< one line; quotes names only (a field, a kind, a path), escaped as file is
    std::string rawFile; ///< file as its bytes, unescaped
};

/// What opening a library came to besides its assets and faults.
struct OpenStats {
    /// Reading threads that could not start (a thread limit); the others did their share.
    unsigned threadsNotStarted = 0;
    /// Whether OpenInto failed because memory ran out: the reader's failure, not the library's.
    bool outOfMemory = false;
};

/// Receives what OpenInto reads, on the calling thread, once all is read: the
/// faults, then the assets, each in the order Open gives them.
class LibraryContents {
public:
    /// Takes an asset read: the receiver owns it from then on (delete destroys it).
    virtual void AddAsset(Asset* asset) = 0;
    /// A fault, with the texts of a Problem, valid during the call.
    virtual void AddProblem(const char* file, std::uint64_t line, const char* message, const char* rawFile) = 0;

protected:
    ~LibraryContents() = default;
};

/// The second Open below, with nothing of a standard library at the boundary:
/// reads the library at folder (UTF-8) and hands what it read to contents on
/// success; on false contents gets nothing and error the reason.
NORVANEASSETS_API bool KEL_CDECL OpenInto(const UTF8String& folder, const OpenSettings& settings,
                                          LibraryContents& contents, UTF8String& error, OpenStats* stats = nullptr);
/// The first Open below, likewise: a description that cannot be read fails the
/// whole open, with error naming the first fault.
NORVANEASSETS_API bool KEL_CDECL OpenInto(const UTF8String& folder, LibraryContents& contents, UTF8String& error);

// The two Open forms are compiled in the caller, over OpenInto, with the
// caller's own standard library: they only collect what it hands over.

/// What OpenInto handed over, in standard containers of the caller's.
struct CollectedContents final : LibraryContents {
    std::vector<std::unique_ptr<Asset>> assets;
    std::vector<Problem> problems;

    void AddAsset(Asset* asset) override
    {
        std::unique_ptr<Asset> owned(asset);
        assets.push_back(std::move(owned));
    }
    void AddProblem(const char* file, std::uint64_t line, const char* message, const char* rawFile) override
    {
        problems.push_back({file, line, message, rawFile});
    }
};

/// Makes folder, as the OS resolves it when called, the resolver's root (that
/// resolution is the one every check and open uses), then reads every asset
/// description (*.asset, a regular file of at most kMaxDescriptionBytes that
/// resolves inside the root) at its top level, in file-name order, into assets. A material's
/// texture assets are read from the description files its `texture` lines name,
/// through the resolver, each file once. False, with a one-line reason in error
/// and assets left as they were, when the folder or a description cannot be read.
inline bool Open(const std::string& folder, std::vector<std::unique_ptr<Asset>>& assets, std::string& error)
{
    CollectedContents collected;
    UTF8String reason;
    if (!OpenInto(folder, collected, reason)) {
        error = reason.string();
        return false;
    }
    assets = std::move(collected.assets);
    return true;
}

/// Makes folder the resolver's root and reads every description it can into
/// assets, ordered by relative path (file-name order at the top level); each
/// one that cannot be read is skipped, and every fault found in it is added to
/// problems in reading order (a texture's own faults just before the first line
/// that names it), the same however many threads read. False, with a one-line
/// reason in error and assets and problems left as they were, only when the
/// folder cannot be opened. Subfolders are opened relative to the folder
/// that listed them, never through a link; a folder met again (a loop) is a
/// fault, and so is one nested deeper than 255 levels. stats, when given, is
/// set on success, and says on failure whether memory ran out.
inline bool Open(const std::string& folder, const OpenSettings& settings,
                 std::vector<std::unique_ptr<Asset>>& assets, std::vector<Problem>& problems, std::string& error,
                 OpenStats* stats = nullptr)
{
    CollectedContents collected;
    UTF8String reason;
    if (!OpenInto(folder, settings, collected, reason, stats)) {
        error = reason.string();
        return false;
    }
    assets = std::move(collected.assets);
    problems = std::move(collected.problems);
    return true;
}

} // namespace Library
} // namespace assets
} // namespace platform
} // namespace norvane

KEL_END_PACKING

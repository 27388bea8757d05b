#include "standins/assets/AssetFolder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>

#include "KelSorn/os/Interrupted.h"
#include "standins/files/FileReading.h"
#include "KelSorn/os/SystemError.h"
#include "standins/files/UninterruptedFs.h"

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace norvane {
namespace platform {
namespace assets {
namespace Library {

namespace {

namespace fs = std::filesystem;
using Kel::Native::FileFault;

const char* const kKinds[] = {"material", "environment", "light", "scene", "texture"};

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "left <separator> right" with both sides trimmed; right is empty without a separator.
std::pair<std::string, std::string> SplitAt(const std::string& text, char separator)
{
    const std::size_t at = text.find(separator);
    if (at == std::string::npos)
        return {Trim(text), std::string()};
    return {Trim(text.substr(0, at)), Trim(text.substr(at + 1))};
}

// The length of the UTF-8 sequence at text[at] when it is valid and prints (no
// C1 control, no surrogate, no overlong form); 0 otherwise.
std::size_t PrintableSequence(const std::string& text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead >= 0x20 && lead < 0x7f)
        return 1;
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                             : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
    unsigned long code = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length == 0 || code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code < 0xa0)
        return 0;
    return length;
}

// Text from a description or a file name, made safe to print on one line:
// control bytes, C1 controls and broken UTF-8 become \xNN; cut after maxBytes.
std::string Escaped(const std::string& text, std::size_t maxBytes = 80)
{
    static const char kHex[] = "0123456789abcdef";
    std::string escaped;
    for (std::size_t at = 0; at < text.size();) {
        if (at >= maxBytes) {
            escaped += "...";
            break;
        }
        const std::size_t length = PrintableSequence(text, at);
        if (length) {
            escaped.append(text, at, length);
            at += length;
        } else {
            const unsigned char c = static_cast<unsigned char>(text[at++]);
            escaped += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return escaped;
}

// Whether a word from a description reads as a name (a field, a kind) and so
// may be quoted back: letters, digits, '_', '-', '.', at most 32 of them.
bool IsName(const std::string& word)
{
    return !word.empty() && word.size() <= 32 && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

const char* FaultText(FileFault fault)
{
    switch (fault) {
    case FileFault::Missing:
        return "no such file";
    case FileFault::Loop:
        return "a link that loops";
    case FileFault::Outside:
        return "leads out of the library";
    case FileFault::NotRegular:
        return "not a regular file";
    case FileFault::TooLarge:
        return "larger than 1 MiB";
    default:
        return "cannot be read";
    }
}

struct TextureReading;

// An asset read from the folder. It keeps the texture assets it uses alive,
// which other assets of the folder may share, for as long as it lives.
class FolderAsset final : public Asset {
public:
    void KeepTextures(std::vector<std::shared_ptr<const Asset>> textures)
    {
        std::vector<const Asset*> used;
        for (const std::shared_ptr<const Asset>& texture : textures)
            used.push_back(texture.get());
        SetTextures(used.data(), used.size());
        mTextures = std::move(textures);
    }

private:
    std::vector<std::shared_ptr<const Asset>> mTextures;
};

// A fault found in a description; at a line naming a texture that cannot be
// used, texture is that texture's own reading.
struct Finding {
    std::uint64_t line;
    std::string what;
    const TextureReading* texture = nullptr;
};

// What reading one description file came to: its asset, or null with its faults in line order.
struct Reading {
    std::unique_ptr<Asset> asset;
    std::vector<Finding> findings;
};

// A texture file as read once for every material naming it, by the first thread to need it.
struct TextureReading {
    std::string file;
    std::once_flag once;
    std::shared_ptr<const Asset> asset; // null when it could not be read
    Reading reading;                    // its own faults
};

// Reads description files, from any number of threads at once; texture assets
// are shared by every material naming the same file. Faults are kept per file
// and listed afterwards, in one pass in file order (List), so the list does
// not depend on which thread read what first.
class Reader {
public:
    explicit Reader(std::string root) : mRoot(std::move(root)) {}

    /// The asset described by file (relative to the root), or null with its faults found.
    Reading Read(const std::string& file, bool textureOnly) const
    {
        Reading reading;
        std::string bytes;
        Kel::Native::SystemError error;
        const FileFault fault =
            Kel::Native::ReadRegularFileBelow(mRoot, mRoot + "/" + file, kMaxDescriptionBytes, bytes, &error);
        if (fault == FileFault::Unreadable && error.call)
            reading.findings.push_back({0, std::string(FaultText(fault)) + ": " + Kel::Native::Describe(error)});
        else if (fault != FileFault::None)
            reading.findings.push_back({0, FaultText(fault)});
        else
            reading.asset = Parse(file, bytes, textureOnly, reading.findings);
        return reading;
    }

    /// Adds to problems the faults of file, as read, with a texture's own faults
    /// just before the first line naming it; each fault listed once.
    void List(const std::string& file, const Reading& reading, std::vector<Problem>& problems)
    {
        for (const Finding& finding : reading.findings) {
            if (finding.texture) {
                if (mAnnounced.insert(finding.texture).second)
                    List(finding.texture->file, finding.texture->reading, problems);
            }
            if (mListed.emplace(file, finding.line, finding.what).second)
                problems.push_back({Escaped(file, 4096), finding.line, finding.what, file});
        }
    }

private:
    std::unique_ptr<Asset> Parse(const std::string& file, const std::string& text, bool textureOnly,
                                 std::vector<Finding>& findings) const
    {
        const auto fail = [&](std::uint64_t line, const std::string& what) { findings.push_back({line, what}); };
        auto asset = std::make_unique<FolderAsset>();
        std::string kind, name;
        std::vector<Asset::Entry> entries;
        std::vector<Asset::Keyword> keywords;
        std::vector<std::shared_ptr<const Asset>> textures;
        bool hasType = false;
        static const char kByteOrderMark[] = "\xEF\xBB\xBF";
        std::size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
        for (std::uint64_t number = 1; start < text.size(); ++number) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = Trim(text.substr(start, end - start));
            start = end + 1;
            if (line.empty() || line[0] == '#')
                continue;
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) {
                fail(number, "expected 'field: value'");
                continue;
            }
            const std::string field = Trim(line.substr(0, colon));
            const std::string value = Trim(line.substr(colon + 1));
            if (field == "kind") {
                if (!kind.empty())
                    fail(number, "a second kind");
                else if (std::find(std::begin(kKinds), std::end(kKinds), value) == std::end(kKinds))
                    fail(number, IsName(value) ? "unknown kind '" + value + "'" : "an unknown kind");
                else
                    kind = value;
            } else if (field == "name") {
                if (!name.empty())
                    fail(number, "a second name");
                name = value;
            } else if (field == "implementation") {
                auto [entry, document] = SplitAt(value, '=');
                if (value.find('=') == std::string::npos)
                    fail(number, "expected 'implementation: <entry> = <bindings document>'");
                else if (entry.empty())
                    fail(number, "an implementation entry without a name");
                else
                    entries.push_back({entry, document});
            } else if (field == "type") {
                if (hasType)
                    fail(number, "a second type");
                auto [type, subtype] = SplitAt(value, '/');
                asset->SetTypeInfo(type, subtype);
                hasType = true;
            } else if (field == "keyword") {
                auto [keyword, keywordValue] = SplitAt(value, '=');
                keywords.push_back({keyword, keywordValue});
            } else if (field == "texture") {
                if (textureOnly) {
                    fail(number, "only materials use texture assets");
                } else if (std::shared_ptr<const Asset> texture = Texture(value, number, findings)) {
                    textures.push_back(std::move(texture));
                }
            } else {
                fail(number, IsName(field) ? "unknown field '" + field + "'" : "an unknown field");
            }
        }
        if (kind.empty())
            fail(0, "no kind");
        if (name.empty())
            fail(0, "no name");
        if (textureOnly && !kind.empty() && kind != "texture")
            fail(0, "not a texture asset");
        if (!textures.empty() && !kind.empty() && kind != "material")
            fail(0, "only materials use texture assets");
        if (!findings.empty())
            return nullptr;
        if (!entries.empty())
            asset->SetImplementations(std::move(entries));
        asset->SetKeywords(std::move(keywords));
        asset->KeepTextures(std::move(textures));
        asset->SetDescription(kind, name, mRoot + "/" + file);
        return asset;
    }

    // The texture asset a material's line names, through the resolver as any
    // other library path: relative, inside the root. A texture that cannot be
    // read is listed once, under its own file, and then at each line naming it.
    std::shared_ptr<const Asset> Texture(const std::string& value, std::uint64_t line,
                                         std::vector<Finding>& findings) const
    {
        UTF8String resolved;
        std::string file;
        if (!GetIAssetLibraryManager()->GetResolver()->Resolve(UTF8String(value.c_str()), resolved) ||
            !Kel::Native::LiesBelow(mRoot, resolved.string(), &file)) {
            // A resolver that could not look at the path says so; it names nothing else then.
            const std::string failure = LastResolveFailure();
            findings.push_back({line, "texture '" + Escaped(value) + "' " +
                                          (failure.empty() ? "is not a path inside the library"
                                                           : "cannot be resolved: " + failure)});
            return nullptr;
        }
        TextureReading* texture = nullptr;
        {
            std::lock_guard<std::mutex> lock(mTexturesMutex);
            std::unique_ptr<TextureReading>& known = mTexturesByFile[file];
            if (!known) {
                known = std::make_unique<TextureReading>();
                known->file = file;
            }
            texture = known.get();
        }
        // Read outside the lock, so that other textures are read meanwhile.
        std::call_once(texture->once, [&] {
            texture->reading = Read(file, true);
            texture->asset = std::move(texture->reading.asset);
        });
        if (!texture->asset)
            findings.push_back({line, "texture '" + Escaped(value) + "' cannot be used", texture});
        return texture->asset;
    }

    const std::string mRoot;
    mutable std::mutex mTexturesMutex; // guards the map, not the readings in it
    // By file relative to the root.
    mutable std::map<std::string, std::unique_ptr<TextureReading>> mTexturesByFile;
    std::set<const TextureReading*> mAnnounced; // textures whose own faults were listed
    std::set<std::tuple<std::string, std::uint64_t, std::string>> mListed;
};

// Calls work(i) for every i below count on threads threads (the calling
// thread one of them), each claiming runs of indices; the first exception
// stops the others at their next run and is thrown here. A thread that cannot
// start leaves its share to those that did: answers how many did not start.
unsigned ForEachIndex(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work)
{
    // Indices a thread claims at once: enough that threads seldom meet on the counter.
    constexpr std::size_t kRun = 32;
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto claim = [&] {
        try {
            for (std::size_t first = next.fetch_add(kRun); first < count; first = next.fetch_add(kRun))
                for (std::size_t index = first; index < std::min(count, first + kRun); ++index)
                    work(index);
        } catch (...) {
            next = count;
            std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    const std::size_t runs = (count + kRun - 1) / kRun;
    const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(runs, 1)) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        while (pool.size() < helpers)
            pool.emplace_back(claim);
    } catch (const std::system_error&) {
        // A thread limit: go on with the threads that started.
    }
    claim();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return static_cast<unsigned>(helpers - pool.size());
}

// Whether a file name has the extension ".asset" (a name that is only ".asset" has none).
bool IsDescriptionName(const std::string& name)
{
    static const std::string kExtension = ".asset";
    return name.size() > kExtension.size() &&
           name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

// An entry of a folder, as the listing names it; its type never that of what a link leads to.
enum class EntryType { Unknown, Folder, Other };
struct Entry {
    std::string name;
    EntryType type;
};

// Folders nested deeper than this are a fault: each level below the root
// holds a descriptor while it is read.
constexpr std::size_t kMaxDepth = 255;

#if defined(_WIN32)
// A folder being listed, by path: the Windows listing never follows a link.
struct Folder {
    std::string path;
    bool Open(const Folder& parent, const std::string& name, std::string& fault)
    {
        path = parent.path + "/" + name;
        std::error_code failure;
        const fs::file_type type = fs::symlink_status(fs::u8path(path), failure).type();
        if (!failure && type == fs::file_type::directory)
            return true;
        fault = failure ? "folder cannot be listed: " + failure.message() : std::string();
        return false;
    }
};

bool OpenRoot(const std::string& root, Folder& folder, std::string&)
{
    folder.path = root;
    return true;
}

bool ListFolder(Folder& folder, bool recursive, std::vector<Entry>& entries, std::string& why)
{
    std::error_code failure;
    fs::directory_iterator entry(fs::u8path(folder.path), failure), end;
    for (; !failure && entry != end; entry.increment(failure)) {
        std::string name = entry->path().filename().u8string();
        if (recursive || IsDescriptionName(name))
            entries.push_back({std::move(name), EntryType::Unknown});
    }
    if (failure)
        why = failure.message();
    return !failure;
}

EntryType TypeOf(const Folder& folder, const std::string& name, std::string& why)
{
    std::error_code failure;
    const fs::file_type type = fs::symlink_status(fs::u8path(folder.path + "/" + name), failure).type();
    if (failure)
        why = failure.message();
    return type == fs::file_type::directory ? EntryType::Folder : EntryType::Other;
}
#else
// "open: Input/output error" for the call that just failed.
std::string Failed(const char* call) { return Kel::Native::Describe({call, errno}); }

// A folder being listed, held open: its subfolders are opened relative to it,
// never by a path walked again, so a name swapped for a link after the
// listing cannot lead out of the library. Which folder it is (device and
// inode) tells a folder met again.
class Folder {
public:
    Folder() = default;
    ~Folder()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    int Descriptor() const { return mDescriptor; }
    /// Takes fd (closed with this), which the call opener answered; false when
    /// it is no open folder, with why saying which call failed, if one did.
    bool Take(int fd, const char* opener, std::string& why)
    {
        mDescriptor = fd;
        if (fd < 0) {
            why = Failed(opener);
            return false;
        }
        struct stat status {};
        if (Kel::Native::Uninterrupted([&] { return fstat(fd, &status); }) != 0) {
            why = Failed("fstat");
            return false;
        }
        if (!S_ISDIR(status.st_mode))
            return false;
        identity = {status.st_dev, status.st_ino};
        return true;
    }
    // False with fault empty when name is no folder now (a link, a file).
    bool Open(const Folder& parent, const std::string& name, std::string& fault)
    {
        const int fd = Kel::Native::Uninterrupted([&] {
            return openat(parent.Descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        });
        const bool noFolder = fd < 0 && (errno == ELOOP || errno == ENOTDIR);
        std::string why;
        if (Take(fd, "openat", why))
            return true;
        fault = noFolder ? std::string() : "folder cannot be listed" + (why.empty() ? std::string() : ": " + why);
        return false;
    }

    std::pair<std::uint64_t, std::uint64_t> identity; // device and inode

private:
    int mDescriptor = -1;
};

bool OpenRoot(const std::string& root, Folder& folder, std::string& why)
{
    const int fd = Kel::Native::Uninterrupted([&] { return open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    return folder.Take(fd, "open", why);
}

// The listing reads a duplicate of the folder's descriptor, which closedir
// closes; false with why saying which call failed.
bool ListFolder(const Folder& folder, bool recursive, std::vector<Entry>& entries, std::string& why)
{
    using Kel::Native::Uninterrupted;
    const int copy = Uninterrupted([&] { return fcntl(folder.Descriptor(), F_DUPFD_CLOEXEC, 0); });
    if (copy < 0) {
        why = Failed("fcntl");
        return false;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(Uninterrupted([copy] { return fdopendir(copy); }), closedir);
    if (!listing) {
        why = Failed("fdopendir");
        close(copy);
        return false;
    }
    for (;;) {
        const dirent* entry = Uninterrupted([&] { return readdir(listing.get()); });
        if (!entry && errno != 0)
            why = Failed("readdir");
        if (!entry)
            return errno == 0;
        std::string name = entry->d_name;
        if (name == "." || name == ".." || !(recursive || IsDescriptionName(name)))
            continue;
        const EntryType type = entry->d_type == DT_UNKNOWN ? EntryType::Unknown
                             : entry->d_type == DT_DIR   ? EntryType::Folder
                                                         : EntryType::Other;
        entries.push_back({std::move(name), type});
    }
}

EntryType TypeOf(const Folder& folder, const std::string& name, std::string& why)
{
    struct stat status {};
    if (Kel::Native::Uninterrupted(
            [&] { return fstatat(folder.Descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW); }) != 0)
        why = Failed("fstatat");
    return S_ISDIR(status.st_mode) ? EntryType::Folder : EntryType::Other;
}
#endif

// The descriptions below the root, relative to it; false when the root itself
// cannot be listed, with why saying which call failed, if one did. Entries
// whose type the listing did not tell are looked at (never through a link) on
// threads threads. Each folder is read once: one met again (a loop, a second
// mount) is a fault of its own.
bool ListDescriptions(const std::string& root, bool recursive, unsigned threads, std::vector<std::string>& files,
                      std::vector<Problem>& problems, unsigned& threadsShort, std::string& why)
{
    struct Pending {
        std::string path; // relative to the root; empty for the root
        std::size_t depth;
        std::shared_ptr<const Folder> parent;
    };
#if !defined(_WIN32)
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
#endif
    std::vector<Pending> pending{{std::string(), 0, nullptr}};
    while (!pending.empty()) {
        const Pending folder = std::move(pending.back());
        pending.pop_back();
        const auto fault = [&](const std::string& what) {
            problems.push_back({Escaped(folder.path, 4096), 0, what, folder.path});
        };
        auto open = std::make_shared<Folder>();
        if (!folder.parent) {
            if (!OpenRoot(root, *open, why))
                return false;
        } else {
            std::string opened;
            const std::size_t slash = folder.path.rfind('/');
            if (!open->Open(*folder.parent, folder.path.substr(slash == std::string::npos ? 0 : slash + 1), opened)) {
                if (!opened.empty())
                    fault(opened);
                continue;
            }
        }
#if !defined(_WIN32)
        if (!seen.emplace(open->identity.first, open->identity.second).second) {
            fault("the same folder as one read before (a loop)");
            continue;
        }
#endif
        std::vector<Entry> entries;
        std::string listed;
        bool failed = !ListFolder(*open, recursive, entries, listed);
        // What the listing did not tell is asked of each entry itself, on the reading threads.
        std::vector<std::string> faults(entries.size());
        std::vector<std::size_t> untold;
        for (std::size_t index = 0; index < entries.size(); ++index)
            if (entries[index].type == EntryType::Unknown)
                untold.push_back(index);
        threadsShort = std::max(threadsShort, ForEachIndex(untold.size(), threads, [&](std::size_t at) {
            Entry& entry = entries[untold[at]];
            entry.type = TypeOf(*open, entry.name, faults[untold[at]]);
        }));
        const std::string prefix = folder.path.empty() ? std::string() : folder.path + "/";
        for (std::size_t index = 0; !failed && index < entries.size(); ++index) {
            failed = !faults[index].empty();
            if (failed) {
                listed = faults[index];
                break;
            }
            const std::string& name = entries[index].name;
            if (entries[index].type == EntryType::Folder) {
                if (recursive && folder.depth < kMaxDepth)
                    pending.push_back({prefix + name, folder.depth + 1, open});
                else if (recursive)
                    problems.push_back({Escaped(prefix + name, 4096), 0, "folders nested deeper than 255 levels",
                                        prefix + name});
            } else if (IsDescriptionName(name)) {
                files.push_back(prefix + name);
            }
        }
        if (failed) {
            if (!folder.parent) {
                why = listed;
                return false;
            }
            fault("folder cannot be listed" + (listed.empty() ? std::string() : ": " + listed));
        }
    }
    // Folder by folder, so '/' sorts before every other byte ("a/b" before
    // "a-b", as the folder "a" comes before the file "a-b"): no name holds a
    // NUL, so while sorting each '/' stands as one.
    for (std::string& file : files)
        std::replace(file.begin(), file.end(), '/', '\0');
    std::sort(files.begin(), files.end());
    for (std::string& file : files)
        std::replace(file.begin(), file.end(), '\0', '/');
    return true;
}

// The folder as the OS resolves it now, once: every later check and open starts
// from this form. Empty when it is no folder, or when a call that would tell
// failed, with error saying which.
std::string RootOf(const std::string& folder, std::string& error)
{
    std::string root;
    Kel::Native::SystemError failed;
    const FileFault fault = Kel::Native::ResolvePath(folder, root, &failed);
    if (failed.call) {
        error = "asset library folder '" + folder + "' cannot be resolved: " + Kel::Native::Describe(failed);
        return std::string();
    }
    std::error_code failure;
    const bool isFolder = fault == FileFault::None && Kel::Native::UninterruptedFs(failure, [&](std::error_code& e) {
        return fs::is_directory(fs::u8path(root), e);
    });
    if (Kel::Native::CallFailed(failure)) {
        error = "asset library folder '" + folder + "' cannot be looked at: " + failure.message();
        return std::string();
    }
    if (!isFolder) {
        error = "no asset library folder '" + folder + "'";
        return std::string();
    }
    return root;
}

} // namespace

bool OpenInto(const UTF8String& folderText, const OpenSettings& settings, LibraryContents& contents,
              UTF8String& error, OpenStats* stats)
{
    const std::string folder = folderText.string();
    try {
        std::string why;
        const std::string root = RootOf(folder, why);
        if (root.empty()) {
            error = why;
            return false;
        }
        std::vector<std::string> files;
        std::vector<Problem> found;
        unsigned threadsShort = 0;
        if (!ListDescriptions(root, settings.recursive, settings.threads, files, found, threadsShort, why)) {
            error = "asset library folder '" + folder + "' cannot be listed" + (why.empty() ? "" : ": " + why);
            return false;
        }
        SetRoot(root);

        Reader reader(root);
        std::vector<Reading> readings(files.size());
        threadsShort = std::max(threadsShort, ForEachIndex(files.size(), settings.threads, [&](std::size_t index) {
            readings[index] = reader.Read(files[index], false);
        }));
        for (std::size_t index = 0; index < files.size(); ++index)
            reader.List(files[index], readings[index], found);
        for (const Problem& problem : found)
            contents.AddProblem(problem.file.c_str(), problem.line, problem.message.c_str(), problem.rawFile.c_str());
        for (Reading& reading : readings)
            if (reading.asset)
                contents.AddAsset(reading.asset.release());
        if (stats)
            stats->threadsNotStarted = threadsShort;
        return true;
    } catch (const std::exception& exception) {
        if (stats && dynamic_cast<const std::bad_alloc*>(&exception))
            stats->outOfMemory = true;
        error = "asset library folder '" + folder + "': " + exception.what();
        return false;
    }
}

bool OpenInto(const UTF8String& folder, LibraryContents& contents, UTF8String& error)
{
    CollectedContents collected;
    if (!OpenInto(folder, OpenSettings(), collected, error))
        return false;
    if (!collected.problems.empty()) {
        const Problem& first = collected.problems.front();
        error = Root() + ("/" + first.file) + (first.line ? ":" + std::to_string(first.line) : std::string()) + ": " +
                first.message;
        return false;
    }
    for (std::unique_ptr<Asset>& asset : collected.assets)
        contents.AddAsset(asset.release());
    return true;
}

} // namespace Library
} // namespace assets
} // namespace platform
} // namespace norvane

#include "KelSorn/standins/assets/AssetFolder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "KelSorn/os/RegularFile.h"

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

// Relative paths in listing order: folder by folder, so '/' sorts before every
// other byte ("a/b" before "a-b", as the folder "a" comes before the file "a-b").
bool ListedBefore(const std::string& a, const std::string& b)
{
    const auto key = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&key](char x, char y) { return key(x) < key(y); });
}

// Reads description files; texture assets are shared by every material naming the same file.
class Reader {
public:
    Reader(std::string root, std::vector<Problem>& problems) : mRoot(std::move(root)), mProblems(problems) {}

    /// The asset described by file (relative to the root), or null with its problems listed.
    std::unique_ptr<Asset> Read(const std::string& file, bool textureOnly)
    {
        std::string bytes;
        const FileFault fault =
            Kel::Native::ReadRegularFileBelow(mRoot, mRoot + "/" + file, kMaxDescriptionBytes, bytes);
        if (fault != FileFault::None) {
            Add(file, 0, FaultText(fault));
            return nullptr;
        }
        return Parse(file, bytes, textureOnly);
    }

private:
    std::unique_ptr<Asset> Parse(const std::string& file, const std::string& text, bool textureOnly)
    {
        const std::uint64_t faultsBefore = mFaults;
        const auto fail = [&](std::uint64_t line, const std::string& what) { Add(file, line, what); };
        auto asset = std::make_unique<Asset>();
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
                } else if (std::shared_ptr<const Asset> texture = Texture(value, file, number)) {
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
        if (mFaults != faultsBefore)
            return nullptr;
        if (!entries.empty())
            asset->SetImplementations(std::move(entries));
        asset->SetKeywords(std::move(keywords));
        asset->SetTextures(std::move(textures));
        asset->SetDescription(kind, name, mRoot + "/" + file);
        return asset;
    }

    // Listed once: read recursively, a texture is read both as a texture and as a description.
    void Add(const std::string& file, std::uint64_t line, const std::string& what)
    {
        ++mFaults;
        if (mListed.emplace(file, line, what).second)
            mProblems.push_back({Escaped(file, 4096), line, what});
    }

    // The texture asset a material's line names, through the resolver as any
    // other library path: relative, inside the root. A texture that cannot be
    // read is listed once, under its own file, and then at each line naming it.
    std::shared_ptr<const Asset> Texture(const std::string& value, const std::string& file, std::uint64_t line)
    {
        UTF8String resolved;
        std::string texture;
        if (!GetIAssetLibraryManager()->GetResolver()->Resolve(UTF8String(value.c_str()), resolved) ||
            !Kel::Native::LiesBelow(mRoot, resolved.string(), &texture)) {
            Add(file, line, "texture '" + Escaped(value) + "' is not a path inside the library");
            return nullptr;
        }
        auto known = mTextures.find(texture);
        if (known == mTextures.end())
            known = mTextures.emplace(texture, Read(texture, true)).first;
        if (!known->second)
            Add(file, line, "texture '" + Escaped(value) + "' cannot be used");
        return known->second;
    }

    const std::string mRoot;
    std::vector<Problem>& mProblems;
    std::uint64_t mFaults = 0; // found, listed or not
    std::set<std::tuple<std::string, std::uint64_t, std::string>> mListed;
    // By file relative to the root; null for one that could not be read.
    std::map<std::string, std::shared_ptr<const Asset>> mTextures;
};

// The descriptions below the root, relative to it; false when the root itself cannot be listed.
bool ListDescriptions(const std::string& root, bool recursive, std::vector<std::string>& files,
                      std::vector<Problem>& problems)
{
    std::vector<std::string> folders{std::string()};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        const std::string prefix = folder.empty() ? std::string() : folder + "/";
        std::error_code failure;
        fs::directory_iterator entry(fs::u8path(root + "/" + folder), failure), end;
        for (; !failure && entry != end; entry.increment(failure)) {
            const std::string name = entry->path().filename().u8string();
            const fs::file_type type = entry->symlink_status(failure).type();
            if (failure)
                break;
            if (type == fs::file_type::directory) {
                if (recursive)
                    folders.push_back(prefix + name);
            } else if (entry->path().extension() == ".asset") {
                files.push_back(prefix + name);
            }
        }
        if (failure) {
            if (folder.empty())
                return false;
            problems.push_back({Escaped(folder, 4096), 0, "folder cannot be listed"});
        }
    }
    std::sort(files.begin(), files.end(), ListedBefore);
    return true;
}

// The folder as the OS resolves it now, once: every later check and open starts
// from this form. Empty when it is no folder.
std::string RootOf(const std::string& folder)
{
    std::string root;
    std::error_code failure;
    if (Kel::Native::ResolvePath(folder, root) != FileFault::None ||
        !fs::is_directory(fs::u8path(root), failure))
        return std::string();
    return root;
}

} // namespace

bool Open(const std::string& folder, const OpenSettings& settings, std::vector<std::unique_ptr<Asset>>& assets,
          std::vector<Problem>& problems, std::string& error)
{
    try {
        const std::string root = RootOf(folder);
        if (root.empty()) {
            error = "no asset library folder '" + folder + "'";
            return false;
        }
        std::vector<std::string> files;
        std::vector<Problem> found;
        if (!ListDescriptions(root, settings.recursive, files, found)) {
            error = "asset library folder '" + folder + "' cannot be listed";
            return false;
        }
        SetRoot(root);

        std::vector<std::unique_ptr<Asset>> read;
        read.reserve(files.size());
        Reader reader(root, found);
        for (const std::string& file : files)
            if (std::unique_ptr<Asset> asset = reader.Read(file, false))
                read.push_back(std::move(asset));
        assets = std::move(read);
        problems = std::move(found);
        return true;
    } catch (const std::exception& exception) {
        error = "asset library folder '" + folder + "': " + exception.what();
        return false;
    }
}

bool Open(const std::string& folder, std::vector<std::unique_ptr<Asset>>& assets, std::string& error)
{
    std::vector<std::unique_ptr<Asset>> read;
    std::vector<Problem> problems;
    if (!Open(folder, OpenSettings(), read, problems, error))
        return false;
    if (!problems.empty()) {
        const Problem& first = problems.front();
        error = Root() + "/" + first.file + (first.line ? ":" + std::to_string(first.line) : std::string()) +
                ": " + first.message;
        return false;
    }
    assets = std::move(read);
    return true;
}

} // namespace Library
} // namespace assets
} // namespace platform
} // namespace norvane

#include "standins/assets/AssetFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace norvane {
namespace platform {
namespace assets {
namespace Library {

namespace {

namespace fs = std::filesystem;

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

// Reads description files; texture assets are shared by every material naming the same file.
class Reader {
public:
    explicit Reader(std::string& error) : mError(error) {}

    std::unique_ptr<Asset> Read(const fs::path& file, bool textureOnly)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        if (!in || !(text << in.rdbuf())) {
            mError = file.u8string() + ": cannot be read";
            return nullptr;
        }
        mFile = file.u8string();

        auto asset = std::make_unique<Asset>();
        std::string kind, name;
        std::vector<Asset::Entry> entries;
        std::vector<Asset::Keyword> keywords;
        std::vector<std::shared_ptr<const Asset>> textures;
        bool hasType = false;
        std::string line;
        for (mLine = 1; std::getline(text, line); ++mLine) {
            line = Trim(line);
            if (line.empty() || line[0] == '#')
                continue;
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                return Fail("expected 'field: value'");
            const std::string field = Trim(line.substr(0, colon));
            const std::string value = Trim(line.substr(colon + 1));
            if (field == "kind") {
                if (!kind.empty())
                    return Fail("a second kind");
                if (std::find(std::begin(kKinds), std::end(kKinds), value) == std::end(kKinds))
                    return Fail("unknown kind '" + value + "'");
                kind = value;
            } else if (field == "name") {
                if (!name.empty())
                    return Fail("a second name");
                name = value;
            } else if (field == "implementation") {
                if (value.find('=') == std::string::npos)
                    return Fail("expected 'implementation: <entry> = <bindings document>'");
                auto [entry, document] = SplitAt(value, '=');
                if (entry.empty())
                    return Fail("an implementation entry without a name");
                entries.push_back({entry, document});
            } else if (field == "type") {
                if (hasType)
                    return Fail("a second type");
                auto [type, subtype] = SplitAt(value, '/');
                asset->SetTypeInfo(type, subtype);
                hasType = true;
            } else if (field == "keyword") {
                auto [keyword, keywordValue] = SplitAt(value, '=');
                keywords.push_back({keyword, keywordValue});
            } else if (field == "texture") {
                if (textureOnly)
                    return Fail("only materials use texture assets");
                std::shared_ptr<const Asset> texture = Texture(value);
                if (!texture)
                    return nullptr;
                textures.push_back(std::move(texture));
            } else {
                return Fail("unknown field '" + field + "'");
            }
        }
        mLine = 0;
        if (kind.empty())
            return Fail("no kind");
        if (name.empty())
            return Fail("no name");
        if (textureOnly && kind != "texture")
            return Fail("not a texture asset");
        if (!textures.empty() && kind != "material")
            return Fail("only materials use texture assets");
        if (!entries.empty())
            asset->SetImplementations(std::move(entries));
        asset->SetKeywords(std::move(keywords));
        asset->SetTextures(std::move(textures));
        asset->SetDescription(kind, name, mFile);
        return asset;
    }

private:
    std::unique_ptr<Asset> Fail(const std::string& what)
    {
        mError = mFile + (mLine ? ":" + std::to_string(mLine) : std::string()) + ": " + what;
        return nullptr;
    }

    // The texture asset a material's line names, through the resolver as any
    // other library path: relative, inside the root.
    std::shared_ptr<const Asset> Texture(const std::string& value)
    {
        UTF8String resolved;
        if (!GetIAssetLibraryManager()->GetResolver()->Resolve(UTF8String(value.c_str()), resolved)) {
            Fail("texture '" + value + "' is not a path inside the library");
            return nullptr;
        }
        const std::string path = resolved.string();
        const auto known = mTextures.find(path);
        if (known != mTextures.end())
            return known->second;

        const std::string file = mFile;
        const int line = mLine;
        std::shared_ptr<const Asset> texture = Read(fs::u8path(path), true);
        mFile = file;
        mLine = line;
        if (texture)
            mTextures.emplace(path, texture);
        return texture;
    }

    std::string& mError;
    std::string mFile;
    int mLine = 0;
    std::map<std::string, std::shared_ptr<const Asset>> mTextures; // by resolved file name
};

} // namespace

bool Open(const std::string& folder, std::vector<std::unique_ptr<Asset>>& assets, std::string& error)
{
    try {
        std::error_code failure;
        if (folder.empty() || !fs::is_directory(fs::u8path(folder), failure)) {
            error = "no asset library folder '" + folder + "'";
            return false;
        }
        fs::path root = fs::absolute(fs::u8path(folder), failure).lexically_normal();
        if (failure) {
            error = "no asset library folder '" + folder + "'";
            return false;
        }
        if (!root.has_filename() && root.has_parent_path() && root != root.root_path())
            root = root.parent_path(); // no trailing separator
        SetRoot(root.u8string());

        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(root, failure))
            if (entry.is_regular_file(failure) && entry.path().extension() == ".asset")
                files.push_back(entry.path());
        if (failure) {
            error = "asset library folder '" + folder + "' cannot be listed";
            return false;
        }
        std::sort(files.begin(), files.end());

        std::vector<std::unique_ptr<Asset>> read;
        Reader reader(error);
        for (const fs::path& file : files) {
            std::unique_ptr<Asset> asset = reader.Read(file, false);
            if (!asset)
                return false;
            read.push_back(std::move(asset));
        }
        assets = std::move(read);
        return true;
    } catch (const std::exception& exception) {
        error = "asset library folder '" + folder + "': " + exception.what();
        return false;
    }
}

} // namespace Library
} // namespace assets
} // namespace platform
} // namespace norvane

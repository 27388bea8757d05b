#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/core/UTF8String.h"
#include "standins/assets/AssetFolder.h"

namespace {

namespace fs = std::filesystem;
using norvane::platform::assets::Asset;
using norvane::platform::assets::IAssetInstance;
using norvane::platform::core::string::UTF8String;
namespace Library = norvane::platform::assets::Library;

const Asset* Find(const std::vector<std::unique_ptr<Asset>>& assets, const std::string& file)
{
    for (const auto& asset : assets)
        if (fs::path(asset->File()).filename() == file)
            return asset.get();
    return nullptr;
}

std::string Type(const IAssetInstance& asset)
{
    UTF8String type, subtype;
    asset.GetTypeInfo(type, subtype);
    return type.string() + "/" + subtype.string();
}

TEST(AssetFolderTest, ReadsTheSampleLibrary)
{
    std::vector<std::unique_ptr<Asset>> assets;
    std::string error;
    ASSERT_TRUE(Library::Open(SORN_SAMPLE_ASSETS_SOURCE, assets, error)) << error;
    EXPECT_EQ(assets.size(), 13u);
    EXPECT_TRUE(std::is_sorted(assets.begin(), assets.end(),
                               [](const auto& a, const auto& b) { return a->File() < b->File(); }));

    const Asset* brick = Find(assets, "brick_wall.asset");
    const Asset* plaster = Find(assets, "plaster_unbound.asset");
    ASSERT_TRUE(brick && plaster);
    EXPECT_EQ(brick->Kind(), "material");
    EXPECT_EQ(brick->Name(), "Brick wall");
    ASSERT_EQ(brick->GetTextureCount(), 2);
    EXPECT_EQ(brick->GetTexture(2), nullptr);
    EXPECT_EQ(brick->GetTexture(1), plaster->GetTexture(0)) << "a texture file is read once and shared";
    EXPECT_EQ(plaster->GetImplementationList(), nullptr) << "no implementation line: no list at all";

    const IAssetInstance& color = *brick->GetTexture(0);
    UTF8String keyword, value;
    ASSERT_TRUE(color.GetKeyword(2, keyword, value));
    EXPECT_EQ(keyword.string() + "=" + value.string(), "size=2048 x 1024");

    const auto* glassList = Find(assets, "window_glass.asset")->GetImplementationList();
    ASSERT_NE(glassList, nullptr);
    ASSERT_EQ(glassList->GetCount(), 2);
    UTF8String name, document;
    glassList->GetName(1, name);
    glassList->GetValue(1, document);
    glassList->Release();
    EXPECT_EQ(name.string() + "=" + document.string(), "ImplementationKel=bindings/glass.xml") << "file order kept";

    EXPECT_EQ(Type(*Find(assets, "sky_day.asset")), "Sky/Day");
    EXPECT_EQ(Type(*Find(assets, "key_spot.asset")), "Spot/");
    ASSERT_TRUE(Find(assets, "fog.asset")->GetKeyword(0, keyword, value));
    EXPECT_EQ(keyword.string(), "Fog");
    EXPECT_EQ(value.string(), "");
}

class AssetFolderErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests run in parallel processes: each takes a folder of its own.
        root = fs::path(::testing::TempDir()) / ("sorn-assets-" + std::to_string(std::random_device()()));
        fs::remove_all(root);
        fs::create_directories(root / "textures");
        Write("textures/ok.asset", "kind: texture\nname: Fine\n");
        Write("textures/material.asset", "kind: material\nname: Not a texture\n");
        Write("textures/loop.asset", "kind: texture\nname: Loop\ntexture: textures/loop.asset\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& file, const std::string& text) { std::ofstream(root / file) << text; }

    fs::path root;
};

TEST_F(AssetFolderErrorTest, ABrokenDescriptionFailsTheWholeLibraryWithFileAndLine)
{
    struct Case {
        const char* text;
        const char* error; // the end of the message, after the file name
    };
    const Case cases[] = {
        {"kind: material\nname: A\ncolour: red\n", ":3: unknown field 'colour'"},
        {"kind: material\nkind: light\n", ":2: a second kind"},
        {"kind: shader\n", ":1: unknown kind 'shader'"},
        {"name: A\n", ": no kind"},
        {"kind: scene\n# a comment\n\n", ": no name"},
        {"kind: material\njust words\n", ":2: expected 'field: value'"},
        {"kind: material\nimplementation: ImplementationKel\n", ":2: expected 'implementation: <entry> = <bindings document>'"},
        // Texture paths go through the resolver: only relative paths inside the library.
        {"kind: material\ntexture: /etc/passwd\n", ":2: texture '/etc/passwd' is not a path inside the library"},
        {"kind: material\ntexture: ../outside.asset\n", ":2: texture '../outside.asset' is not a path inside the library"},
        {"kind: material\ntexture: textures/./ok.asset\n", ":2: texture 'textures/./ok.asset' is not a path inside the library"},
        {"kind: material\ntexture: textures/none.asset\n", "none.asset: cannot be read"},
        {"kind: material\ntexture: textures/material.asset\n", "material.asset: not a texture asset"},
        {"kind: material\ntexture: textures/loop.asset\n", "loop.asset:3: only materials use texture assets"},
        {"kind: light\nname: L\ntexture: textures/ok.asset\n", ": only materials use texture assets"},
    };
    for (const Case& c : cases) {
        Write("broken.asset", c.text);
        std::vector<std::unique_ptr<Asset>> assets(1);
        std::string error;
        EXPECT_FALSE(Library::Open(root.string(), assets, error)) << c.text;
        const std::string expected = c.error;
        EXPECT_TRUE(error.size() >= expected.size() && error.compare(error.size() - expected.size(), expected.size(),
                                                                     expected) == 0)
            << error << "\nexpected the end: " << expected;
        EXPECT_EQ(assets.size(), 1u) << "assets untouched on failure";
    }
}

TEST_F(AssetFolderErrorTest, AMissingFolderIsNamed)
{
    std::vector<std::unique_ptr<Asset>> assets;
    std::string error;
    EXPECT_FALSE(Library::Open((root / "nowhere").string(), assets, error));
    EXPECT_NE(error.find("no asset library folder"), std::string::npos) << error;
}

} // namespace

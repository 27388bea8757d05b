/*
 * Runs the asset library's folder reader against real files and checks which assets it returns, in
 * which order, and with which messages. One test reads the sample library; the others write small
 * descriptions into a temporary folder of their own, open it through Library::Open and compare the
 * results as text. Small helpers turn assets and problems into strings, so a whole result is
 * compared at once and a failure shows all of it. The tests cover stopping at a fault as well as
 * listing faults and going on, reading with several threads, and symbolic links that lead inside,
 * outside or round in a loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "KelSorn/platform/core/UTF8String.h"
#include "standins/assets/AssetFolder.h"

namespace {

namespace fs = std::filesystem;
using norvane::platform::assets::Asset;
using norvane::platform::assets::IAssetInstance;
using norvane::platform::core::string::UTF8String;
namespace Library = norvane::platform::assets::Library;

// Matches the file name without its folder and answers the first hit, or null. The vector still
// owns the asset, so the pointer is good only until the vector is refilled or destroyed.
const Asset* Find(const std::vector<std::unique_ptr<Asset>>& assets, const std::string& file)
{
    for (const auto& asset : assets)
        if (fs::path(asset->File().string()).filename() == file)
            return asset.get();
    return nullptr;
}

// The slash is added even when the subtype is empty, so a type "Spot" without a subtype reads
// "Spot/".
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
    // Stops the test here when either is missing, since both are dereferenced below.
    ASSERT_TRUE(brick && plaster);
    EXPECT_EQ(brick->Kind(), "material");
    EXPECT_EQ(brick->Name(), "Brick wall");
    ASSERT_EQ(brick->GetTextureCount(), 2);
    // Two textures have the indexes 0 and 1; index 2 is the first one past the end and must answer
    // null.
    EXPECT_EQ(brick->GetTexture(2), nullptr);
    EXPECT_EQ(brick->GetTexture(1), plaster->GetTexture(0)) << "a texture file is read once and shared";
    EXPECT_EQ(plaster->GetImplementationList(), nullptr) << "no implementation line: no list at all";

    const IAssetInstance& color = *brick->GetTexture(0);
    UTF8String keyword, value;
    // Index 2 is the third keyword. Name and value are joined below so that one comparison covers
    // both.
    ASSERT_TRUE(color.GetKeyword(2, keyword, value));
    EXPECT_EQ(keyword.string() + "=" + value.string(), "size=2048 x 1024");

    const auto* glassList = Find(assets, "window_glass.asset")->GetImplementationList();
    ASSERT_NE(glassList, nullptr);
    ASSERT_EQ(glassList->GetCount(), 2);
    UTF8String name, document;
    glassList->GetName(1, name);
    glassList->GetValue(1, document);
    // Released after the last read from the list; name and document are objects of the test's own
    // and are still read afterwards.
    glassList->Release();
    EXPECT_EQ(name.string() + "=" + document.string(), "ImplementationKel=bindings/glass.xml") << "file order kept";

    EXPECT_EQ(Type(*Find(assets, "sky_day.asset")), "Sky/Day");
    EXPECT_EQ(Type(*Find(assets, "key_spot.asset")), "Spot/");
    // Both strings still hold the texture's "size" and "2048 x 1024", so the empty value expected
    // below also shows that a keyword without a value overwrites what the caller passed in.
    ASSERT_TRUE(Find(assets, "fog.asset")->GetKeyword(0, keyword, value));
    EXPECT_EQ(keyword.string(), "Fog");
    EXPECT_EQ(value.string(), "");
}

// Gives each test a fresh root holding three texture files: one good, one of the wrong kind, and
// one that names itself as its texture. Tests add their own files with Write, and the folder is
// deleted afterwards.
class AssetFolderErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests run in parallel processes: each takes a folder of its own.
        root = fs::path(::testing::TempDir()) / ("sorn-assets-" + std::to_string(std::random_device()()));
        // Clears anything left under the same random number, so a test starts from exactly the
        // files written below.
        fs::remove_all(root);
        fs::create_directories(root / "textures");
        Write("textures/ok.asset", "kind: texture\nname: Fine\n");
        Write("textures/material.asset", "kind: material\nname: Not a texture\n");
        // The texture line is the third, which is where the messages about this file point:
        // "loop.asset:3".
        Write("textures/loop.asset", "kind: texture\nname: Loop\ntexture: textures/loop.asset\n");
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& file, const std::string& text)
    {
        // Lets a test name a file in folders that do not exist yet, such as sub/deeper/f.asset.
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file, std::ios::binary) << text; // sizes as written, on Windows too
    }

    fs::path root;
};

TEST_F(AssetFolderErrorTest, ABrokenDescriptionFailsTheWholeLibraryWithFileAndLine)
{
    struct Case {
        const char* text;
        const char* error; // the end of the message, after the file name
    };
    // Where a case gives a line number, it is the line of the faulty field, counted from 1. A
    // fault in a texture file is reported under that file's name instead of broken.asset, as with
    // none.asset and loop.asset.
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
        {"kind: material\ntexture: textures/none.asset\n", "none.asset: no such file"},
        {"kind: material\ntexture: textures/material.asset\n", "material.asset: not a texture asset"},
        {"kind: material\ntexture: textures/loop.asset\n", "loop.asset:3: only materials use texture assets"},
        {"kind: light\nname: L\ntexture: textures/ok.asset\n", ": only materials use texture assets"},
    };
    for (const Case& c : cases) {
        // Overwrites the same file each time, so the fault of one case is gone before the next is
        // read.
        Write("broken.asset", c.text);
        // Starts with one null entry: a size of 1 afterwards means untouched, where an empty
        // vector could not be told from a cleared one.
        std::vector<std::unique_ptr<Asset>> assets(1);
        std::string error;
        EXPECT_FALSE(Library::Open(root.string(), assets, error)) << c.text;
        const std::string expected = c.error;
        // The size is compared first because the subtraction is unsigned: a message shorter than
        // the expected end would wrap to a huge position and make compare throw. Only the end is
        // matched, so a case such as ": no kind" accepts a message with or without a line number
        // before it.
        EXPECT_TRUE(error.size() >= expected.size() && error.compare(error.size() - expected.size(), expected.size(),
                                                                     expected) == 0)
            << error << "\nexpected the end: " << expected;
        EXPECT_EQ(assets.size(), 1u) << "assets untouched on failure";
    }
}

std::string Listed(const std::vector<Library::Problem>& problems)
{
    std::string text;
    for (const Library::Problem& problem : problems)
        text += problem.file + ":" + std::to_string(problem.line) + ": " + problem.message + "\n";
    return text;
}

std::string Files(const std::vector<std::unique_ptr<Asset>>& assets, const fs::path& root)
{
    // Paths are taken relative to the canonical root because assets carry resolved paths; with a
    // temporary folder reached through a link, the plain root would give paths full of "..".
    // Forward slashes on every platform and a space after each name keep the expected text the
    // same everywhere.
    std::string text;
    for (const auto& asset : assets)
        text += fs::relative(fs::u8path(asset->File().string()), fs::canonical(root)).generic_string() + " ";
    return text;
}

TEST_F(AssetFolderErrorTest, KeepingGoingListsEveryFaultAndReadsTheRest)
{
    Write("a.asset", "kind: light\nname: A\n");
    // Four faults in one file: the unknown kind, the unknown field, the missing texture and, as an
    // unknown kind does not count as one, no kind at all.
    Write("b.asset", "kind: shader\nname: B\ncolour: red\ntexture: textures/none.asset\n");
    // Names the same missing texture as b.asset, so the texture's own fault must appear once while
    // each user still gets a line. The good second texture does not save the asset.
    Write("c.asset", "kind: material\nname: C\ntexture: textures/none.asset\ntexture: textures/ok.asset\n");
    Write("d.asset", "kind: material\nname: D\ntexture: textures/ok.asset\n");
    Write("sub/e.asset", "kind: scene\nname: E\n");
    Write("sub/deeper/f.asset", "name: F\n");
    // Tells two orders apart: as plain text "sub-g.asset" sorts before "sub/e.asset", because '-'
    // comes before '/', but by path parts the folder "sub" comes first.
    Write("sub-g.asset", "kind: scene\nname: G\n");
    fs::create_directories(root / "folder.asset");

    std::vector<std::unique_ptr<Asset>> assets;
    std::vector<Library::Problem> problems;
    std::string error;
    ASSERT_TRUE(Library::Open(root.string(), Library::OpenSettings(), assets, problems, error)) << error;
    // Without the recursive setting nothing below sub or textures is listed, and b.asset and
    // c.asset drop out for their faults.
    EXPECT_EQ(Files(assets, root), "a.asset d.asset sub-g.asset ") << "a folder is never a description";
    EXPECT_EQ(Listed(problems), "b.asset:1: unknown kind 'shader'\n"
                                "b.asset:3: unknown field 'colour'\n"
                                "textures/none.asset:0: no such file\n"
                                "b.asset:4: texture 'textures/none.asset' cannot be used\n"
                                "b.asset:0: no kind\n"
                                "c.asset:3: texture 'textures/none.asset' cannot be used\n")
        << "every fault of every file, a texture's own once";
    ASSERT_EQ(Find(assets, "d.asset")->GetTextureCount(), 1);

    Library::OpenSettings recursive;
    recursive.recursive = true;
    // Passes the filled vectors again; the exact list below shows that a successful read replaces
    // their contents rather than adding to them.
    ASSERT_TRUE(Library::Open(root.string(), recursive, assets, problems, error)) << error;
    EXPECT_EQ(Files(assets, root), "a.asset d.asset sub/e.asset sub-g.asset textures/material.asset "
                                   "textures/ok.asset ")
        << "ordered by relative path, folder by folder";
    // Only searched for, unlike the full list above, so this check does not depend on the other
    // problems found.
    EXPECT_NE(Listed(problems).find("sub/deeper/f.asset:0: no kind\n"), std::string::npos) << Listed(problems);
    EXPECT_NE(Listed(problems).find("textures/loop.asset:3: only materials use texture assets\n"), std::string::npos)
        << "read as a texture by none, it is still checked as a description";

    // This file is now reached in two ways: through d.asset's texture line and through the
    // recursive listing.
    Write("textures/nameless.asset", "kind: texture\n");
    Write("d.asset", "kind: material\nname: D\ntexture: textures/nameless.asset\n");
    ASSERT_TRUE(Library::Open(root.string(), recursive, assets, problems, error)) << error;
    const std::string listed = Listed(problems);
    const std::string nameless = "textures/nameless.asset:0: no name\n";
    ASSERT_NE(listed.find(nameless), std::string::npos) << listed;
    // The first and the last place it is found are the same, so the line occurs exactly once.
    EXPECT_EQ(listed.find(nameless), listed.rfind(nameless)) << "read as a texture and as a description, listed once";

    // Different sizes, 1 and 2, so that clearing or refilling either vector would show.
    std::vector<std::unique_ptr<Asset>> kept(1);
    std::vector<Library::Problem> keptProblems(2);
    EXPECT_FALSE(Library::Open((root / "nowhere").string(), recursive, kept, keptProblems, error));
    EXPECT_NE(error.find("no asset library folder"), std::string::npos) << error;
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(keptProblems.size(), 2u) << "untouched when the root cannot be opened";
}

// Each asset as file, name and the texture files it uses, in order.
std::string Described(const std::vector<std::unique_ptr<Asset>>& assets)
{
    // Gives lines such as "a1.asset=M ok.asset shared.asset". Two reads create different objects,
    // so they are compared by names and not by pointers.
    std::string text;
    for (const auto& asset : assets) {
        text += fs::path(asset->File().string()).filename().string() + "=" + asset->Name().string();
        for (const auto& texture : asset->Textures())
            text += " " + fs::path(texture->File().string()).filename().string();
        text += "\n";
    }
    return text;
}

TEST_F(AssetFolderErrorTest, ManyThreadsReadWhatOneThreadReads)
{
    // Faults of every sort, and bad textures first named late in the listing,
    // so that a thread reading ahead meets them before the files named first.
    const char* const kinds[] = {
        "kind: light\nname: L\n",
        "kind: material\nname: M\ntexture: textures/ok.asset\ntexture: textures/shared.asset\n",
        "kind: shader\nname: S\ncolour: red\n",
        "kind: material\nname: N\ntexture: textures/none.asset\ntexture: textures/nameless.asset\n",
        "kind: material\nname: W\ntexture: textures/material.asset\ntexture: ../outside.asset\n",
        "name: Kindless\n",
    };
    Write("textures/shared.asset", "kind: texture\nname: Shared\n");
    Write("textures/nameless.asset", "kind: texture\n");
    const int count = 600;
    for (int i = 0; i < count; ++i) {
        // Up to i = 299 only the first three texts are used; from 300 on all six are, so i = 303
        // is the first to name none.asset. Its file is sub/2/a303.asset, as 303 % 7 is 2.
        const int kind = i < count / 2 ? i % 3 : i % 6; // the bad textures only in the later half
        Write("sub/" + std::to_string(i % 7) + "/a" + std::to_string(i) + ".asset", kinds[kind]);
    }

    Library::OpenSettings settings;
    settings.recursive = true;
    std::vector<std::unique_ptr<Asset>> oneAssets;
    std::vector<Library::Problem> oneProblems;
    std::string error;
    // The first read leaves settings.threads at its default and is the yardstick for the threaded
    // reads below.
    ASSERT_TRUE(Library::Open(root.string(), settings, oneAssets, oneProblems, error)) << error;
    const std::string listed = Listed(oneProblems);
    const std::string missing = "textures/none.asset:0: no such file\n";
    ASSERT_NE(listed.find(missing), std::string::npos) << listed;
    EXPECT_EQ(listed.find(missing), listed.rfind(missing));
    // A texture's own fault must come before the first line that says it cannot be used, whoever
    // read it.
    EXPECT_LT(listed.find(missing), listed.find("none.asset' cannot be used"));

    // Eight threads run three times because their timing differs from run to run, which gives an
    // order-dependent result more chances to show.
    for (const unsigned threads : {2u, 8u, 8u, 8u}) {
        settings.threads = threads;
        std::vector<std::unique_ptr<Asset>> assets;
        std::vector<Library::Problem> problems;
        ASSERT_TRUE(Library::Open(root.string(), settings, assets, problems, error)) << error;
        EXPECT_EQ(Described(assets), Described(oneAssets)) << threads << " threads";
        EXPECT_EQ(Listed(problems), listed) << threads << " threads";
        // Only the good materials have two textures: 100 in the first half and 50 in the second.
        // All 150 name shared.asset second, so their pointers must collapse into one set entry.
        std::set<const Asset*> shared;
        for (const auto& asset : assets)
            if (asset->Textures().size() == 2)
                shared.insert(asset->Textures()[1]);
        EXPECT_EQ(shared.size(), 1u) << "a texture file is read once, whichever thread reads it";
    }
}

// Links may need rights that a Windows account lacks.
bool Linked(const fs::path& target, const fs::path& link)
{
    // With an error code nothing is thrown where links are refused, and the caller can skip its
    // test. The check below looks at the link itself, not at its target, so a link that loops
    // still counts as made.
    std::error_code failure;
    fs::create_symlink(target, link, failure);
    // A platform may answer success and make no link.
    return !failure && fs::is_symlink(fs::symlink_status(link, failure));
}

TEST_F(AssetFolderErrorTest, TheResolverAnswersOnlyFilesThatResolveBelowTheRoot)
{
    // A neighbour whose path begins with the root's whole path: comparing the two as plain text
    // would take it for a folder inside the root.
    const fs::path outside = root.string() + "-outside";
    fs::create_directories(outside / "bindings");
    std::ofstream(outside / "bindings" / "secret.xml") << "<bindings/>";
    Write("bindings/plain.xml", "<bindings/>");
    // Makes four links: a file outside, a file inside, a whole folder outside, and one that leads
    // to itself. The relative targets count from the link's own folder, so "plain.xml" means
    // bindings/plain.xml.
    if (!Linked(outside / "bindings" / "secret.xml", root / "bindings" / "out.xml") ||
        !Linked("plain.xml", root / "bindings" / "in.xml") || !Linked(outside / "bindings", root / "linked") ||
        !Linked("loop.xml", root / "bindings" / "loop.xml"))
        GTEST_SKIP() << "no symbolic links here";
    // The resolver is reached through the library manager and is given no root in the call, so the
    // root has to be set beforehand.
    Library::SetRoot(root.string());

    struct Case {
        const char* value;
        const char* file; // relative to the resolved root; null: refused
    };
    const Case cases[] = {
        {"bindings/plain.xml", "bindings/plain.xml"},
        {"bindings/in.xml", "bindings/plain.xml"}, // a link inside the root answers what it leads to
        {"bindings/missing.xml", "bindings/missing.xml"}, // so that reading it fails as missing
        {"bindings/out.xml", nullptr},
        {"linked/secret.xml", nullptr},
        {"linked/missing.xml", nullptr}, // a missing file in a folder outside
        {"bindings/loop.xml", nullptr},
        {"../bindings/plain.xml", nullptr},
    };
    // Answers are resolved paths, so the expected ones must start from the resolved root too; they
    // are compared as paths, not as text.
    const std::string resolvedRoot = fs::canonical(root).string();
    for (const Case& c : cases) {
        UTF8String file;
        const bool resolved =
            norvane::platform::assets::GetIAssetLibraryManager()->GetResolver()->Resolve(UTF8String(c.value), file);
        EXPECT_EQ(resolved, c.file != nullptr) << c.value << " -> " << file.string();
        // Both are checked because a mismatch above does not end the test, and a null file cannot
        // be made into a path.
        if (resolved && c.file) {
            EXPECT_EQ(fs::path(file.string()), fs::path(resolvedRoot) / c.file) << c.value;
        }
    }
    // Lies beside the root, where TearDown does not reach.
    fs::remove_all(outside);
}

TEST_F(AssetFolderErrorTest, TheFolderIsReadAsTheOsResolvesIt)
{
    // root/link/../x names the x beside the link's target, not root/x.
    const fs::path outside = root.string() + "-outside";
    // The link will lead to outside/deep, so ".." after it means outside, and link/../x is
    // outside/x with there.asset. Shortening the path as text would drop "link/.." and find
    // here.asset in root/x instead.
    fs::create_directories(outside / "deep");
    fs::create_directories(outside / "x");
    std::ofstream(outside / "x" / "there.asset") << "kind: light\nname: There\n";
    Write("x/here.asset", "kind: light\nname: Here\n");
    if (!Linked(outside / "deep", root / "link"))
        GTEST_SKIP() << "no symbolic links here";

    std::vector<std::unique_ptr<Asset>> assets;
    std::string error;
    ASSERT_TRUE(Library::Open((root / "link" / ".." / "x").string(), assets, error)) << error;
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0]->Name(), "There");
    EXPECT_EQ(fs::path(Library::Root()), fs::canonical(outside / "x")) << "the root is the resolved folder";
    fs::remove_all(outside);
}

TEST_F(AssetFolderErrorTest, ALoopingLinkFailsTheWholeLibraryWhereverItIsListed)
{
    // Good files on both sides of the looping m.asset, so the failure can depend neither on its
    // being listed first nor on its being listed last.
    Write("a.asset", "kind: light\nname: A\n");
    Write("z.asset", "kind: light\nname: Z\n");
    if (!Linked("m.asset", root / "m.asset"))
        GTEST_SKIP() << "no symbolic links here";
    std::vector<std::unique_ptr<Asset>> assets;
    std::string error;
    EXPECT_FALSE(Library::Open(root.string(), assets, error));
    EXPECT_EQ(error, fs::canonical(root).string() + "/m.asset: a link that loops");
}

#if defined(_WIN32)
// Makes the file size bytes long, zeros after its text. Not fs::resize_file:
// one C++ library passes the size through a 32-bit offset on Windows.
void Grow(const fs::path& file, std::uint64_t size)
{
    // Opens existing files only, so the text must have been written before.
    const HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends the file at the current position, so the pointer has to be
    // moved first; if that fails, the size is left alone.
    EXPECT_TRUE(SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle));
    CloseHandle(handle);
}

// Elsewhere the hostile-library table holds these, in child processes.
TEST_F(AssetFolderErrorTest, OnlyRegularFilesWithinTheCapAreRead)
{
    const std::size_t cap = Library::kMaxDescriptionBytes;
    const std::string light = "kind: light\nname: L\n";
    // The light text takes 20 bytes, and '#', cap - 22 dashes and the line end bring the file to
    // exactly cap bytes. The next file has one dash more and so lies one byte over.
    Write("at-cap.asset", light + "#" + std::string(cap - light.size() - 2, '-') + "\n");
    Write("over-cap.asset", light + "#" + std::string(cap - light.size() - 1, '-') + "\n");
    // A UTF-8 byte order mark before the first field must not spoil it; the file is expected among
    // the good ones.
    Write("bom.asset", "\xEF\xBB\xBF" + light);
    Write("huge.asset", light);
    // 4 GiB is 2 to the power 32, whose low 32 bits are all zero: a size cut to 32 bits would look
    // like an empty file and pass the cap. The shift is done in 64 bits because it would overflow
    // an int.
    Grow(root / "huge.asset", std::uint64_t(4) << 30);
    Write("m.asset", "kind: material\nname: M\ntexture: textures/folder.asset\n");
    // A folder where a texture file is expected: it gets a problem of its own, listed just before
    // the line of m.asset that names it.
    fs::create_directories(root / "textures" / "folder.asset");

    std::vector<std::unique_ptr<Asset>> assets;
    std::vector<Library::Problem> problems;
    std::string error;
    ASSERT_TRUE(Library::Open(root.string(), Library::OpenSettings(), assets, problems, error)) << error;
    EXPECT_EQ(Files(assets, root), "at-cap.asset bom.asset ");
    EXPECT_EQ(Listed(problems), "huge.asset:0: larger than 1 MiB\n"
                                "textures/folder.asset:0: not a regular file\n"
                                "m.asset:3: texture 'textures/folder.asset' cannot be used\n"
                                "over-cap.asset:0: larger than 1 MiB\n");
}
#endif

TEST_F(AssetFolderErrorTest, AMissingFolderIsNamed)
{
    std::vector<std::unique_ptr<Asset>> assets;
    std::string error;
    EXPECT_FALSE(Library::Open((root / "nowhere").string(), assets, error));
    // Only part of the message is matched, so the wording around it may change.
    EXPECT_NE(error.find("no asset library folder"), std::string::npos) << error;
}

} // namespace

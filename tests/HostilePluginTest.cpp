// Files named like the translation module that are no usable module. Each is
// refused with null at every attempt, leaves nothing cached, and the same
// translator goes on to load a good module afterwards.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "KelSorn/modules/ModuleContract.h"
#include "standins/assets/Asset.h"
#include "standins/devices/VirtualDevice.h"
#include "tests/support/PluginEnvironment.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

namespace fs = std::filesystem;
using Kel::Devices::VirtualDevice;
using Kel::Sorn::Kind;
using Kel::Sorn::SornAssetTranslator;
using norvane::platform::assets::Asset;
using SornTest::Probe;
using SornTest::RecordingPluginHandler;

int TranslateAllKinds(SornAssetTranslator& translator, Asset& asset)
{
    return (translator.TranslateMaterial(asset) != nullptr) +
           (translator.TranslateEnvironmentScene(asset, false) != nullptr) +
           (translator.TranslateEnvironmentReflection(asset) != nullptr) +
           (translator.TranslateLight(asset) != nullptr) + (translator.TranslateSceneEffect(asset) != nullptr);
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Where the good module's last load segment ends in its file; debug sections may follow.
std::size_t LoadSegmentsEnd()
{
    const std::string image = ReadFile(SornTest::PluginPath("complete"));
    Elf64_Ehdr header{};
    std::memcpy(&header, image.data(), sizeof header);
    std::size_t end = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD)
            end = std::max<std::size_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

/// The first bytes of the good module, as a copy cut short would leave it.
std::function<void(const fs::path&)> Truncated(std::size_t bytes)
{
    return [bytes](const fs::path& module) {
        const std::string whole = ReadFile(SornTest::PluginPath("complete"));
        ASSERT_GT(whole.size(), bytes);
        WriteFile(module, whole.substr(0, bytes));
    };
}

/// The good module with its program headers moved behind the end of its file,
/// beyond the loader's first read; with cut, its last load segment then claims
/// one byte more than the file holds.
std::string HeadersMovedBehindTheEnd(bool cut)
{
    std::string image = ReadFile(SornTest::PluginPath("complete"));
    Elf64_Ehdr header{};
    std::memcpy(&header, image.data(), sizeof header);
    std::string table = image.substr(header.e_phoff, header.e_phnum * sizeof(Elf64_Phdr));
    image.resize((image.size() + 7) / 8 * 8, '\0');
    header.e_phoff = image.size();
    const std::size_t end = image.size() + table.size();
    for (std::size_t at = table.size(); cut && at >= sizeof(Elf64_Phdr); at -= sizeof(Elf64_Phdr)) {
        Elf64_Phdr segment{};
        std::memcpy(&segment, &table[at - sizeof segment], sizeof segment);
        if (segment.p_type != PT_LOAD)
            continue;
        segment.p_filesz = end - segment.p_offset + 1;
        std::memcpy(&table[at - sizeof segment], &segment, sizeof segment);
        break;
    }
    std::memcpy(&image[0], &header, sizeof header);
    return image + table;
}

class HostilePluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sorn-hostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }

    fs::path mFolder;
};

TEST_F(HostilePluginTest, EveryUnusableModuleIsRefusedAndAGoodOneLoadsAfterwards)
{
    struct Case {
        const char* what;
        // Lays out the module file in a folder of its own; null: a built variant's folder.
        std::function<void(const fs::path& module)> make;
        const char* variant;
        std::size_t entryPointsPerAttempt; // asked for before the attempt gives up
        int initializePerAttempt;
    };
    const std::size_t loaded = LoadSegmentsEnd();
    const Case cases[] = {
        {"no file", [](const fs::path&) {}, nullptr, 0, 0},
        {"empty file", [](const fs::path& m) { WriteFile(m, ""); }, nullptr, 0, 0},
        {"text file", [](const fs::path& m) { WriteFile(m, "Not a library.\n"); }, nullptr, 0, 0},
        {"cut inside the ELF header", Truncated(40), nullptr, 0, 0},
        {"cut after the first page", Truncated(4096), nullptr, 0, 0},
        {"cut one byte short of its last load segment", Truncated(loaded - 1), nullptr, 0, 0},
        {"an executable, not a library",
         [](const fs::path& m) { fs::copy_file(SornTest::Beside(SORN_TEST_AN_EXECUTABLE_NAME), m); }, nullptr, 0, 0},
        {"directory", [](const fs::path& m) { fs::create_directory(m); }, nullptr, 0, 0},
        // Opening a FIFO without a writer would block for ever.
        {"FIFO without a writer", [](const fs::path& m) { ASSERT_EQ(mkfifo(m.c_str(), 0600), 0); }, nullptr, 0, 0},
        {"link to /dev/zero", [](const fs::path& m) { fs::create_symlink("/dev/zero", m); }, nullptr, 0, 0},
        {"link that loops", [](const fs::path& m) { fs::create_symlink(m, m); }, nullptr, 0, 0},
        {"symbol no library defines", nullptr, "unresolved", 0, 0},
        {"dependency missing from the folder", nullptr, "missingdep", 0, 0},
        {"no KelInitialize", nullptr, "noinit", 1, 0},
        {"KelInitialize answers false", nullptr, "initfails", 1, 1},
        {"no material getter", nullptr, "nomaterial", 2, 1},
        {"no environment-scene getter", nullptr, "noscene", 3, 1},
        {"no environment-reflection getter", nullptr, "noreflection", 4, 1},
        {"no light getter", nullptr, "nolight", 5, 1},
        {"no scene-effect getter", nullptr, "nosceneeffect", 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder;
        if (c.make) {
            const fs::path own = mFolder / std::to_string(&c - cases);
            fs::create_directory(own);
            c.make(own / Kel::Sorn::kMirelModuleName);
            folder = own.string();
        } else {
            folder = SornTest::PluginFolder(c.variant);
        }
        Kel::Devices::Sys::SetPluginFolders({folder});
        Probe::Get().Reset();

        RecordingPluginHandler handler;
        VirtualDevice device;
        Asset asset;
        asset.SetImplementations({{"ImplementationKel", "unused.xml"}});
        SornAssetTranslator translator(device);

        EXPECT_EQ(TranslateAllKinds(translator, asset), 0);
        EXPECT_EQ(TranslateAllKinds(translator, asset), 0);
        EXPECT_EQ(handler.loads.size(), 8u) << "every translation that reaches the module tries the load again";
        EXPECT_EQ(handler.entryPoints.size(), 8 * c.entryPointsPerAttempt);
        EXPECT_EQ(Probe::Get().initializeCalls, 8 * c.initializePerAttempt);
        for (Kind kind : Kel::Sorn::kKinds)
            EXPECT_EQ(Probe::Get().GetterCalls(kind), 0) << "no getter asked: " << Kel::Sorn::KindName(kind);

        SornTest::UseModule("complete");
        asset.SetTypeInfo("Sky", "");
        EXPECT_EQ(TranslateAllKinds(translator, asset), 4) << "all but the material, whose binding is absent";
        EXPECT_EQ(handler.loads.size(), 9u);
        EXPECT_EQ(Probe::Get().initializeCalls, 1);
    }
}

// A module the process has loaded from a path is answered from the loader's
// list, which maps nothing of the file again: what lies at the path now is
// looked at (only a regular file decides the folder), not read. The module
// file is removed before anything takes its place, so the loaded one's pages
// stay as they were.
TEST_F(HostilePluginTest, AModuleLoadedFromThePathIsLookedAtNotReadAgain)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& module)> make; // after the loaded file is removed
        bool answers;
    };
    const Case cases[] = {
        {"a copy cut short", Truncated(4096), true},
        {"a text file", [](const fs::path& m) { WriteFile(m, "Not a library.\n"); }, true},
        {"nothing", [](const fs::path&) {}, false},
        {"directory", [](const fs::path& m) { fs::create_directory(m); }, false},
        {"FIFO without a writer", [](const fs::path& m) { ASSERT_EQ(mkfifo(m.c_str(), 0600), 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path own = mFolder / ("loaded" + std::to_string(&c - cases));
        fs::create_directory(own);
        const fs::path module = own / Kel::Sorn::kMirelModuleName;
        fs::copy_file(SornTest::PluginPath("complete"), module);
        Kel::Devices::Sys::SetPluginFolders({own.string()});
        VirtualDevice device;
        Asset light;
        {
            SornAssetTranslator first(device);
            ASSERT_NE(first.TranslateLight(light), nullptr) << "loaded from the folder";
        }
        fs::remove(module);
        c.make(module);
        SornAssetTranslator next(device);
        EXPECT_EQ(next.TranslateLight(light) != nullptr, c.answers);
    }
}

// Program headers the loader's first read does not reach are read and checked all the same.
TEST_F(HostilePluginTest, ProgramHeadersBeyondTheFirstReadAreCheckedToo)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "last load segment cut short" : "intact");
        const std::string image = HeadersMovedBehindTheEnd(cut);
        Elf64_Ehdr header{};
        std::memcpy(&header, image.data(), sizeof header);
        ASSERT_GT(header.e_phoff, 4096u) << "behind what is read at once";
        const fs::path own = mFolder / (cut ? "cut" : "intact");
        fs::create_directory(own);
        WriteFile(own / Kel::Sorn::kMirelModuleName, image);
        Kel::Devices::Sys::SetPluginFolders({own.string()});
        Probe::Get().Reset();

        VirtualDevice device;
        Asset light;
        SornAssetTranslator translator(device);
        EXPECT_EQ(translator.TranslateLight(light) != nullptr, !cut);
    }
}

} // namespace

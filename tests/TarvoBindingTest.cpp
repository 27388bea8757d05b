// The lazy toolkit binding, on bindings of its own over chosen folders: what it
// forwards, how it behaves without a usable toolkit, and its first bind under
// concurrent calls.
#include "KelSorn/translator/TarvoBinding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "KelSorn/containers/ProceduralTextureMapLayout.h"
#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/os/Path.h"
#include "KelSorn/platform/devices/Device.h"
#include "standins/assets/Asset.h"
#include "standins/tarvo/Recorder.h"
#include "tests/support/BuildTree.h"
#include "tests/support/ToolkitRecord.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/ChildProcess.h"
#endif

namespace {

namespace fs = std::filesystem;
using Kel::Sorn::TarvoBinding;
using norvane::platform::core::string::UTF8String;
using Unit = qor::IDesignPropertyUnits;
namespace Recorder = Kel::Tarvo::Recorder;
using SornTest::RecordOf;

// The folder a binding under test looks in; its folder source reads it.
std::string gFolder;
bool TestFolder(Kel::Native::ByteSink& folder) { return folder.Take(gFolder.data(), gFolder.size()); }

// The toolkit stand-in and its variants, built beside this program.
std::string ToolkitFile() { return SornTest::Beside(SORN_TEST_TOOLKIT_NAME); }

std::string ToolkitFolder() { return SornTest::OwnFolder(); }

// A file name for the toolkit that no other binding in this process uses, so
// that a library loaded under it by one test is no other test's loaded toolkit.
std::string UniqueFileName()
{
    static std::atomic<int> counter{0};
#if defined(_WIN32)
    return "SornTarvoTest-" + std::to_string(counter++) + ".dll";
#else
    return "libSornTarvoTest-" + std::to_string(counter++) + ".so";
#endif
}

// An empty folder of its own, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        static std::atomic<int> counter{0};
        mPath = fs::temp_directory_path() /
                ("sorn-tarvo-" + std::to_string(std::random_device()()) + "-" + std::to_string(counter++));
        fs::create_directories(mPath);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    std::string Path() const { return mPath.string(); }
    std::string Path(const std::string& name) const { return (mPath / name).string(); }
    void CopyIn(const std::string& file, const std::string& name) const
    {
        fs::copy_file(file, mPath / name, fs::copy_options::overwrite_existing);
    }

private:
    fs::path mPath;
};

class TarvoBindingTest : public ::testing::Test {
protected:
    void SetUp() override { Recorder::Reset(); }
    void TearDown() override { Recorder::Reset(); }

    norvane::platform::assets::Asset mAsset;
    Kel::Sorn::PeerCalls mPeer;
};

TEST_F(TarvoBindingTest, BindsOnFirstCallAndForwardsEveryArgument)
{
    gFolder = ToolkitFolder();
    TarvoBinding binding(&TestFolder);
    EXPECT_FALSE(binding.IsBound());
    EXPECT_EQ(binding.Attempts(), 0);

    // The first call takes a float: a binding that mangles floats on its first
    // call (as a delay-load stub may) shows here.
    Kel::Devices::LightInstance light(nullptr);
    UTF8String key("Light");
    binding.TranslateMirelLight(mPeer, mAsset, &light, key, Unit::eFeet, 0.7f, true);
    EXPECT_TRUE(binding.IsBound());
    Recorder::Record record = Recorder::Recorded();
    ASSERT_EQ(record.lightCalls, 1);
    EXPECT_EQ(record.light.asset, &mAsset);
    EXPECT_EQ(record.light.light, &light);
    EXPECT_EQ(record.light.key, "Light");
    EXPECT_EQ(record.light.unit, Unit::eFeet);
    EXPECT_EQ(record.light.photometricScale, 0.7f);
    EXPECT_TRUE(record.light.fallback);

    EXPECT_EQ(binding.Device(mPeer), Recorder::RenderDeviceAnswer());
    UTF8String tag("Tag/Glass");
    // A real map: the toolkit reads it.
    Kel::Tarvo::ProceduralTextureMap map(41);
    auto* const textures = &map;
    EXPECT_EQ(binding.TranslateMirelMaterial(mPeer, mAsset, tag, Unit::eCentimeters, 2.5e-3f, textures),
              Recorder::MaterialAnswer());
    Kel::Devices::Effect effect(nullptr);
    Kel::Devices::EffectInstance instance(effect);
    binding.RegisterMirelEffect(mPeer, &instance, Recorder::MaterialAnswer());

    record = Recorder::Recorded();
    EXPECT_EQ(record.deviceCalls, 1);
    ASSERT_EQ(record.materialCalls, 1);
    EXPECT_EQ(record.material.asset, &mAsset);
    EXPECT_EQ(record.material.tag, "Tag/Glass");
    EXPECT_EQ(record.material.unit, Unit::eCentimeters);
    EXPECT_EQ(record.material.photometricScale, 2.5e-3f);
    EXPECT_EQ(record.material.textures, textures);
    ASSERT_EQ(record.registerCalls, 1);
    EXPECT_EQ(record.registration.effect, &instance);
    EXPECT_EQ(record.registration.material, Recorder::MaterialAnswer());

    // Null answers come back as null; the toolkit is not bound again.
    Recorder::AnswerDevice(false);
    Recorder::AnswerMaterial(false);
    EXPECT_EQ(binding.Device(mPeer), nullptr);
    EXPECT_EQ(binding.TranslateMirelMaterial(mPeer, mAsset, tag, Unit::eMeters, 1.0f, nullptr), nullptr);
    EXPECT_EQ(binding.Attempts(), 1);
}

TEST_F(TarvoBindingTest, UnusableToolkitActsAsIfNoRayTracerRan)
{
    const ScratchFolder empty;
    const ScratchFolder impostor;
    const ScratchFolder holder;
    struct Case {
        const char* why;
        std::string folder;
        std::string fileName;
    };
    const std::string impostorName = UniqueFileName();
    impostor.CopyIn(SornTest::Beside(SORN_TEST_NOT_A_TOOLKIT_NAME), impostorName);
    const std::string heldName = UniqueFileName();
    holder.CopyIn(ToolkitFile(), heldName);
    const Case cases[] = {
        {"the binary's folder is unknown", "", UniqueFileName()},
        {"a relative folder is never used, even one that holds the toolkit",
         fs::relative(holder.Path(), fs::current_path()).string(), heldName},
        {"no toolkit file in the folder", empty.Path(), UniqueFileName()},
        {"a file of that name without the toolkit's functions", impostor.Path(), impostorName},
        {"nor is one loaded: a library of that name that serves nothing", impostor.Path(), impostorName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        gFolder = c.folder;
        TarvoBinding binding(&TestFolder, c.fileName.c_str());
        Kel::Devices::LightInstance light(nullptr);
        UTF8String text("Light");
        EXPECT_EQ(binding.Device(mPeer), nullptr);
        EXPECT_EQ(binding.TranslateMirelMaterial(mPeer, mAsset, text, Unit::eMeters, 1.0f, nullptr), nullptr);
        binding.RegisterMirelEffect(mPeer, nullptr, Recorder::MaterialAnswer());
        binding.TranslateMirelLight(mPeer, mAsset, &light, text, Unit::eMeters, 1.0f, false);
        EXPECT_FALSE(binding.IsBound());
        EXPECT_GE(binding.Attempts(), 1);
        const Recorder::Record record = Recorder::Recorded();
        EXPECT_EQ(record.deviceCalls + record.materialCalls + record.registerCalls + record.lightCalls, 0);
    }
    EXPECT_FALSE(Kel::Native::IsLibraryLoaded(holder.Path(heldName)));
}

TEST_F(TarvoBindingTest, FailedBindIsRetriedAtThinningIntervalsUntilItSucceeds)
{
    const ScratchFolder folder;
    const std::string fileName = UniqueFileName();
    gFolder = folder.Path();
    TarvoBinding binding(&TestFolder, fileName.c_str());

    EXPECT_EQ(binding.Device(mPeer), nullptr);
    EXPECT_EQ(binding.Device(mPeer), nullptr);
    EXPECT_EQ(binding.Attempts(), 2) << "the call after the first failure tries again";

    constexpr int kCalls = 2000;
    for (int i = 0; i < kCalls; ++i)
        EXPECT_EQ(binding.Device(mPeer), nullptr);
    // Attempts at calls 1, 2, 4, 8, ..., 256, then at every 256th call: 15 in all.
    EXPECT_GT(binding.Attempts(), 2);
    EXPECT_LT(binding.Attempts(), 20);

    // A toolkit that appears later is bound within one full back-off.
    folder.CopyIn(ToolkitFile(), fileName);
    int calls = 0;
    while (!binding.Device(mPeer) && calls <= static_cast<int>(TarvoBinding::kMaxSkippedCalls))
        ++calls;
    EXPECT_TRUE(binding.IsBound());
    EXPECT_TRUE(Kel::Native::IsLibraryLoaded(folder.Path(fileName)));
    const int attempts = binding.Attempts();
    for (int i = 0; i < 100; ++i)
        binding.Device(mPeer);
    EXPECT_EQ(binding.Attempts(), attempts);
}

// A host that loaded the toolkit from a folder of its own gets that one, as a
// library bound by name would, whether or not the folder holds another copy.
TEST_F(TarvoBindingTest, ToolkitTheHostLoadedComesBeforeTheFolder)
{
    for (const bool folderHoldsOne : {true, false}) {
        SCOPED_TRACE(folderHoldsOne ? "the folder holds another copy" : "the folder holds none");
        const ScratchFolder hosts;
        const ScratchFolder folder;
        const std::string fileName = UniqueFileName();
        hosts.CopyIn(ToolkitFile(), fileName);
        if (folderHoldsOne)
            folder.CopyIn(ToolkitFile(), fileName);
        void* const loaded = Kel::Native::OpenLibrary(hosts.Path(fileName));
        ASSERT_NE(loaded, nullptr);
        gFolder = folder.Path();
        TarvoBinding binding(&TestFolder, fileName.c_str());

        UTF8String key("Light");
        binding.TranslateMirelLight(mPeer, mAsset, nullptr, key, Unit::eMeters, 1.0f, false);
        EXPECT_NE(binding.Device(mPeer), nullptr);
        EXPECT_EQ(binding.Attempts(), 1);
        const Recorder::Record record = RecordOf(loaded);
        EXPECT_EQ(record.lightCalls, 1);
        EXPECT_EQ(record.deviceCalls, 1);
        EXPECT_FALSE(Kel::Native::IsLibraryLoaded(folder.Path(fileName))) << "the folder's copy is not loaded";
        EXPECT_EQ(Recorder::Recorded().lightCalls, 0) << "nor is the toolkit this test links";
    }
}

// The material functions and the light function are bound each on their own;
// the three material functions together or not at all.
TEST_F(TarvoBindingTest, ToolkitThatLacksOneKindStillServesTheOther)
{
    struct Case {
        const char* why;
        std::string file;
        bool materials;
        bool light;
    };
    const Case cases[] = {
        {"without the light function", SornTest::Beside(SORN_TEST_TOOLKIT_WITHOUT_LIGHT_NAME), true, false},
        {"without the material functions", SornTest::Beside(SORN_TEST_TOOLKIT_WITHOUT_MATERIALS_NAME), false, true},
        // A material it translated could not be registered against its effect instance.
        {"without the material registration only", SornTest::Beside(SORN_TEST_TOOLKIT_WITHOUT_REGISTRATION_NAME), false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ScratchFolder folder;
        const std::string fileName = UniqueFileName();
        folder.CopyIn(c.file, fileName);
        gFolder = folder.Path();
        TarvoBinding binding(&TestFolder, fileName.c_str());

        UTF8String text("Light");
        binding.TranslateMirelLight(mPeer, mAsset, nullptr, text, Unit::eMeters, 1.0f, false);
        EXPECT_TRUE(binding.IsBound());
        EXPECT_EQ(binding.Device(mPeer) != nullptr, c.materials);
        EXPECT_EQ(binding.TranslateMirelMaterial(mPeer, mAsset, text, Unit::eMeters, 1.0f, nullptr) != nullptr,
                  c.materials);
        binding.RegisterMirelEffect(mPeer, nullptr, nullptr);
        EXPECT_EQ(binding.Attempts(), 1);

        const Recorder::Record record = RecordOf(Kel::Native::OpenLibrary(folder.Path(fileName)));
        EXPECT_EQ(record.lightCalls, c.light ? 1 : 0);
        EXPECT_EQ(record.deviceCalls, c.materials ? 1 : 0);
        EXPECT_EQ(record.materialCalls, c.materials ? 1 : 0);
        EXPECT_EQ(record.registerCalls, c.materials ? 1 : 0);
    }
}

#if !defined(_WIN32)
// Run by the test below, in a process of its own whose library search path
// holds a FIFO of the toolkit's file name.
TEST_F(TarvoBindingTest, DISABLED_LookForALoadedToolkitNamedInTheEnvironment)
{
    const char* const fileName = std::getenv("SORN_TEST_TOOLKIT_NAME");
    ASSERT_NE(fileName, nullptr);
    gFolder = "";
    TarvoBinding binding(&TestFolder, fileName);
    EXPECT_EQ(binding.Device(mPeer), nullptr);
    EXPECT_EQ(binding.Attempts(), 1);
}

// The loader, asked for a loaded library by its bare name, would look along the
// library search path and open what it found there, and the open of a FIFO
// does not return; the toolkit already loaded is looked for without that.
TEST_F(TarvoBindingTest, LoadedToolkitIsLookedForWithoutOpeningTheSearchPath)
{
    const ScratchFolder planted;
    const std::string fileName = UniqueFileName();
    ASSERT_EQ(mkfifo(planted.Path(fileName).c_str(), 0600), 0);
    const char* const previous = std::getenv("LD_LIBRARY_PATH");
    const std::string kept = previous ? previous : "";
    ASSERT_EQ(setenv("LD_LIBRARY_PATH", planted.Path().c_str(), 1), 0);
    ASSERT_EQ(setenv("SORN_TEST_TOOLKIT_NAME", fileName.c_str(), 1), 0);

    SornTest::ChildLimits limits;
    limits.time = std::chrono::seconds(20);
    const SornTest::ChildOutcome outcome = SornTest::RunChild(
        {Kel::Native::ExecutablePath(),
         "--gtest_filter=TarvoBindingTest.DISABLED_LookForALoadedToolkitNamedInTheEnvironment",
         "--gtest_also_run_disabled_tests"},
        limits);
    previous ? setenv("LD_LIBRARY_PATH", kept.c_str(), 1) : unsetenv("LD_LIBRARY_PATH");
    unsetenv("SORN_TEST_TOOLKIT_NAME");

    ASSERT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.timedOut) << "held by the FIFO";
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out;
    EXPECT_NE(outcome.out.find("[  PASSED  ] 1 test"), std::string::npos) << outcome.out;
}
#endif

TEST_F(TarvoBindingTest, ConcurrentFirstCallsBindOnce)
{
    gFolder = ToolkitFolder();
    TarvoBinding binding(&TestFolder);
    constexpr int kThreads = 8;
    constexpr int kCallsPerThread = 50;
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            norvane::platform::assets::Asset asset;
            UTF8String key("Light");
            Kel::Sorn::PeerCalls peer;
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int i = 0; i < kCallsPerThread; ++i)
                binding.TranslateMirelLight(peer, asset, nullptr, key, Unit::eMeters, 1.0f, false);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(binding.Attempts(), 1);
    EXPECT_EQ(Recorder::Recorded().lightCalls, kThreads * kCallsPerThread);
}

} // namespace

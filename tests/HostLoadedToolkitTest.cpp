// A host that loaded the ray-tracing toolkit from a folder of its own runs the
// translator library from another folder, which holds no toolkit file: the
// translator hands lights and materials to the host's toolkit. Built into
// notoolkit/ beside copies of the libraries it runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/os/Path.h"
#include "tests/support/BuildTree.h"
#include "tests/support/ToolkitRecord.h"
#include "tests/support/ToolkitScene.h"
#include "KelSorn/translator/TarvoBinding.h"

namespace {

std::string Native(const std::string& path) { return std::filesystem::path(path).make_preferred().string(); }

TEST(HostLoadedToolkitTest, TranslatorUsesTheToolkitTheHostLoaded)
{
    const std::string translator = SornTest::Beside(SORN_TEST_TRANSLATOR_NAME);
    std::filesystem::path beside(translator);
    beside.replace_filename(Kel::Sorn::kTarvoFileName);
    ASSERT_TRUE(Kel::Native::IsLibraryLoaded(Native(translator))) << "the translator library in use";
    ASSERT_FALSE(Kel::Native::IsRegularFile(Native(beside.string()))) << "no toolkit beside the translator";
    void* const toolkit = Kel::Native::OpenLibrary(Native(SornTest::InBin(SORN_TEST_TOOLKIT_NAME)));
    ASSERT_NE(toolkit, nullptr);

    SornTest::ToolkitScene scene;
    EXPECT_NE(scene.translator.TranslateLight(scene.light), nullptr);
    EXPECT_NE(scene.translator.TranslateMaterial(scene.material), nullptr);
    const Kel::Tarvo::Recorder::Record record = SornTest::RecordOf(toolkit);
    EXPECT_EQ(record.lightCalls, 1);
    EXPECT_EQ(record.deviceCalls, 1);
    EXPECT_EQ(record.materialCalls, 1);
    EXPECT_EQ(record.material.tag, "Steel");
    EXPECT_EQ(record.registerCalls, 1);
}

} // namespace

#include <string>

#include <gtest/gtest.h>

#include "tests/support/BuildTree.h"
#include "KelSorn/translator/KelSorn.h"

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#endif

namespace {

std::string Dotted(int major, int minor, int patch)
{
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// The loaded library answers what this test was compiled with, and its text
// spells the same three numbers.
TEST(VersionTest, LoadedLibraryAnswersTheHeadersVersion)
{
    const Kel::Sorn::Version loaded = Kel::Sorn::LibraryVersion();
    EXPECT_EQ(loaded.Major, KELSORN_VERSION_MAJOR);
    EXPECT_EQ(loaded.Minor, KELSORN_VERSION_MINOR);
    EXPECT_EQ(loaded.Patch, KELSORN_VERSION_PATCH);
    ASSERT_NE(loaded.Text, nullptr);
    EXPECT_EQ(std::string(loaded.Text), KELSORN_VERSION_STRING);
    EXPECT_EQ(std::string(loaded.Text), Dotted(KELSORN_VERSION_MAJOR, KELSORN_VERSION_MINOR, KELSORN_VERSION_PATCH));
}

// Hosts and loaders see the version in the file's names too: major and minor in
// the base name, and on Linux the major in the soname, the whole in the file.
TEST(VersionTest, LibraryFileCarriesTheSameNumbers)
{
    const std::string file = SornTest::Beside(SORN_TEST_TRANSLATOR_NAME);
    const std::string base =
        "KelSorn-" + std::to_string(KELSORN_VERSION_MAJOR) + "_" + std::to_string(KELSORN_VERSION_MINOR);
    EXPECT_NE(file.find(base), std::string::npos) << file;
#if !defined(_WIN32)
    EXPECT_EQ(std::string(SORN_TEST_TRANSLATOR_SONAME), "lib" + base + ".so." + std::to_string(KELSORN_VERSION_MAJOR));
    EXPECT_EQ(file.substr(file.rfind('/') + 1), "lib" + base + ".so." + KELSORN_VERSION_STRING);
#endif
}

#if defined(_WIN32)
// The DLL's version resource, as the file's properties show it.
TEST(VersionTest, DllVersionResourceCarriesTheSameNumbers)
{
    const std::string path = SornTest::Beside(SORN_TEST_TRANSLATOR_NAME);
    const char* const file = path.c_str();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    ASSERT_NE(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(file, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), KELSORN_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), KELSORN_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), KELSORN_VERSION_PATCH);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);

    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(std::string(text), KELSORN_VERSION_STRING);
}
#endif

} // namespace

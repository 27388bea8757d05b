// The options record in the MSVC C++ ABI, as a module built with Microsoft's
// compiler sees it: a peer compiled from the published layout alone calls the
// library's record through its three virtual slots, and the library's table
// holds those three functions and no more.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "KelSorn/options/TranslationOptions.h"
#include "tests/windows/OptionsPeer.h"

namespace {

using Kel::Sorn::TranslationOptions;
using Kel::vec3;

// The translator library, which this program links.
HMODULE Library() { return GetModuleHandleW(L"KelSorn-2_7.dll"); }

void* Export(const char* name) { return reinterpret_cast<void*>(GetProcAddress(Library(), name)); }

// Whether address lies in an executable section of the library's image.
bool IsCodeOfLibrary(const void* address)
{
    const auto* const base = reinterpret_cast<const unsigned char*>(Library());
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    const auto* const at = static_cast<const unsigned char*>(address);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if ((section->Characteristics & IMAGE_SCN_MEM_EXECUTE) && at >= base + section->VirtualAddress &&
            at < base + section->VirtualAddress + section->Misc.VirtualSize)
            return true;
    return false;
}

TEST(OptionsSlotsTest, TheTableHoldsTheTwoOperationsThenTheDestructorAndNothingElse)
{
    TranslationOptions options;
    void* const* const table = SornOptionsPeerTable(&options);
    ASSERT_NE(Library(), nullptr);
    EXPECT_EQ(static_cast<const void*>(table), Export("??_7TranslationOptions@Sorn@Kel@@6B@"));
    EXPECT_EQ(table[0], Export("?GetTextureDomain@TranslationOptions@Sorn@Kel@@UEBAXAEAU?$vec3@M@3@0@Z"));
    EXPECT_EQ(table[1], Export("?SetTextureDomain@TranslationOptions@Sorn@Kel@@UEAAXAEBU?$vec3@M@3@0@Z"));
    EXPECT_TRUE(IsCodeOfLibrary(table[2])) << "the destructor";
    // In this ABI a table is followed by the next one's type information, not
    // by code: a fourth virtual function would show here.
    EXPECT_FALSE(IsCodeOfLibrary(table[3])) << "a fourth slot";
}

TEST(OptionsSlotsTest, APeerCallsEachSlotAndReadsTheSettingsAfterTheTable)
{
    auto* const options = new TranslationOptions;
    const float first[] = {1.5f, -2.0f, 3.25f};
    const float second[] = {4.0f, 5.5f, -6.75f};
    SornOptionsPeerSetDomain(options, first, second);
    vec3<float> a{}, b{};
    options->GetTextureDomain(a, b);
    EXPECT_EQ((std::vector<float>{a.x, a.y, a.z, b.x, b.y, b.z}),
              (std::vector<float>{1.5f, -2.0f, 3.25f, 4.0f, 5.5f, -6.75f}));

    options->SetTextureDomain(vec3<float>{7.0f, 8.0f, 9.0f}, vec3<float>{10.0f, 11.0f, 12.0f});
    float got[2][3] = {};
    SornOptionsPeerGetDomain(options, got[0], got[1]);
    EXPECT_EQ((std::vector<float>{got[0][0], got[0][1], got[0][2], got[1][0], got[1][1], got[1][2]}),
              (std::vector<float>{7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f}));

    for (const bool value : {true, false}) {
        options->UseFallback(value);
        EXPECT_EQ(SornOptionsPeerUseFallback(options), value);
    }

    // The third slot as delete calls it, with the record owning a string: a
    // slot out of place or a destructor that frees the wrong block fails here.
    options->FragmentLibraryPath(Kel::Objects::KString(L"C:\\fragments"));
    SornOptionsPeerDelete(options);
}

} // namespace

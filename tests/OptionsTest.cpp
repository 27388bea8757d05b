/*
 * Pins down what TranslationOptions promises its callers: the values a new record starts with,
 * which setter arguments are stored or dropped, and how the texture domain and library path travel
 * in and out. The tests share no record, so they can run in any order. Getters and setters are
 * mostly overloads of one name, and the tables of member pointers rely on their declared types to
 * pick the right one. A last group, built only where __GNUC__ is defined, also fixes the
 * virtual-table positions of the texture-domain operations.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "KelSorn/options/TranslationOptions.h"

namespace {

using Kel::Sorn::TranslationOptions;
using Kel::vec3;

// Compares exactly, without tolerance, which suits values that are only stored and read back. A
// mismatch in one component does not stop the other two from being checked.
void ExpectVec(const vec3<float>& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(OptionsTest, NewRecordHoldsTheDefaults)
{
    // Being const, the record also proves that every getter used below can be called on a const
    // object.
    const TranslationOptions options;
    EXPECT_FALSE(options.UseFallback());
    EXPECT_FALSE(options.UseExtraLights());
    EXPECT_FALSE(options.UseTwoSidedLighting());
    // Compared as a number, so renumbering the enumerators fails here even if their names stay the
    // same.
    EXPECT_EQ(static_cast<int>(options.SceneUnit()), 0x2001);
    EXPECT_FALSE(options.UseLODTexture());
    EXPECT_EQ(options.MaxTextureDimension(), 1024);
    EXPECT_EQ(options.ProceduralTextureSize(), 512);
    EXPECT_FALSE(options.UseVertexColors());
    EXPECT_TRUE(options.FragmentLibraryPath().IsEmpty());
    EXPECT_FALSE(options.OnDemandTextures());
    EXPECT_EQ(options.MinProceduralTextureDPI(), 16);
    EXPECT_FALSE(options.DisableTransformations());
    EXPECT_TRUE(options.CutoutIsTransparent());
    EXPECT_FALSE(options.UseTarvo());
    EXPECT_FALSE(options.UseAverageDiffuseColor());
    EXPECT_TRUE(options.ReflectionEnabled());
    EXPECT_TRUE(options.HighlightEnabled());
    EXPECT_TRUE(options.BumpEnabled());
    EXPECT_EQ(static_cast<int>(options.TextureResolution()), 0);
    EXPECT_EQ(options.PhotometricScale(), 1.0f);

    // Zero differs from both expected defaults, so a GetTextureDomain that left either argument
    // unwritten would fail.
    vec3<float> first{}, second{};
    options.GetTextureDomain(first, second);
    ExpectVec(first, 1, 1, 1);
    ExpectVec(second, -1, -1, -1);
}

// The two size settings share one rule: 16 or more is stored, anything else dropped.
TEST(OptionsTest, SizeSettersDropValuesBelowSixteen)
{
    struct Setting {
        // Goes into the failure message, since both settings are checked by the same line.
        const char* name;
        void (TranslationOptions::*set)(int);
        int (TranslationOptions::*get)() const;
    };
    const Setting settings[] = {
        {"MaxTextureDimension", &TranslationOptions::MaxTextureDimension, &TranslationOptions::MaxTextureDimension},
        {"ProceduralTextureSize", &TranslationOptions::ProceduralTextureSize,
         &TranslationOptions::ProceduralTextureSize},
    };
    struct Case {
        int value;
        bool stored;
    };
    const Case cases[] = {
        {16, true},                                  // the boundary itself
        {15, false},                                 // just below
        {0, false},                                  //
        {-5, false},                                 // negative: signed comparison
        {std::numeric_limits<int>::min(), false},    //
        {4096, true},                                //
        {std::numeric_limits<int>::max(), true},     // no upper bound
    };
    for (const Setting& setting : settings) {
        for (const Case& c : cases) {
            // The first set gives a known 100, which is neither setting's default nor a case
            // value. Setting 15 must then still read 100, which tells a dropped value from one
            // that resets the default; setting 16 must read 16.
            TranslationOptions options;
            (options.*setting.set)(100);
            (options.*setting.set)(c.value);
            EXPECT_EQ((options.*setting.get)(), c.stored ? c.value : 100) << setting.name << " <- " << c.value;
        }
    }
}

TEST(OptionsTest, PhotometricScaleStoresOnlyPositiveValues)
{
    struct Case {
        float value;
        bool stored;
    };
    // NaN compares false with everything, so a setter that only rejected values <= 0 would let it
    // through; the check has to accept on > 0.
    const Case cases[] = {
        {0.001f, true},
        {std::numeric_limits<float>::denorm_min(), true}, // the smallest value above zero
        {std::numeric_limits<float>::infinity(), true},
        {0.0f, false},
        {-0.0f, false},
        {-1.0f, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {-std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        TranslationOptions options;
        options.PhotometricScale(2.5f);
        options.PhotometricScale(c.value);
        // A NaN never reaches the comparison as the expected value, because its case expects the
        // earlier 2.5; otherwise EXPECT_EQ would fail even on a match.
        const float expected = c.stored ? c.value : 2.5f;
        EXPECT_EQ(options.PhotometricScale(), expected) << c.value;
    }
}

TEST(OptionsTest, PlainSettersStoreAnyValue)
{
    TranslationOptions options;
    // Unlike the two size settings, this one has no lower limit: 0 and -1 are kept although its
    // default is 16.
    options.MinProceduralTextureDPI(0);
    EXPECT_EQ(options.MinProceduralTextureDPI(), 0);
    options.MinProceduralTextureDPI(-1);
    EXPECT_EQ(options.MinProceduralTextureDPI(), -1);

    options.SceneUnit(qor::IDesignPropertyUnits::eMeters);
    EXPECT_EQ(options.SceneUnit(), qor::IDesignPropertyUnits::eMeters);
    options.TextureResolution(Kel::Sorn::eTextureResolutionHigh);
    EXPECT_EQ(options.TextureResolution(), Kel::Sorn::eTextureResolutionHigh);

    // Each flag flips on its own; a wrong member behind an accessor shows as a neighbour changing.
    using Flag = std::pair<bool (TranslationOptions::*)() const, void (TranslationOptions::*)(bool)>;
    // The name is written twice per entry, but the pair's types select the const getter first and
    // the setter second. A new flag needs an entry here to be covered.
    const Flag flags[] = {
        {&TranslationOptions::UseFallback, &TranslationOptions::UseFallback},
        {&TranslationOptions::UseExtraLights, &TranslationOptions::UseExtraLights},
        {&TranslationOptions::UseTwoSidedLighting, &TranslationOptions::UseTwoSidedLighting},
        {&TranslationOptions::UseLODTexture, &TranslationOptions::UseLODTexture},
        {&TranslationOptions::UseVertexColors, &TranslationOptions::UseVertexColors},
        {&TranslationOptions::OnDemandTextures, &TranslationOptions::OnDemandTextures},
        {&TranslationOptions::DisableTransformations, &TranslationOptions::DisableTransformations},
        {&TranslationOptions::CutoutIsTransparent, &TranslationOptions::CutoutIsTransparent},
        {&TranslationOptions::UseTarvo, &TranslationOptions::UseTarvo},
        {&TranslationOptions::UseAverageDiffuseColor, &TranslationOptions::UseAverageDiffuseColor},
        {&TranslationOptions::ReflectionEnabled, &TranslationOptions::ReflectionEnabled},
        {&TranslationOptions::HighlightEnabled, &TranslationOptions::HighlightEnabled},
        {&TranslationOptions::BumpEnabled, &TranslationOptions::BumpEnabled},
    };
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        // The flag is set to the opposite of its default, not simply to true, because a flag such
        // as CutoutIsTransparent already starts true and would show no change.
        TranslationOptions record;
        const TranslationOptions defaults;
        (record.*flags[i].second)(!(defaults.*flags[i].first)());
        // The != acts as an exclusive or: the expected value is inverted only where i == j. With i
        // = 7 (CutoutIsTransparent, default true), j = 7 expects false while j = 10
        // (ReflectionEnabled) still expects true.
        for (std::size_t j = 0; j < std::size(flags); ++j)
            EXPECT_EQ((record.*flags[j].first)(), (defaults.*flags[j].first)() != (i == j)) << i << " / " << j;
    }
}

TEST(OptionsTest, TextureDomainIsStoredAsGiven)
{
    struct Case {
        vec3<float> first, second;
    };
    // The vectors are neither sorted nor checked against each other, so a setter that swapped them
    // into minimum and maximum order would fail on some of these.
    const Case cases[] = {
        {{2, 3, 4}, {-2, -3, -4}},
        {{5, 5, 5}, {-5, -5, -5}},
        {{1, 2, 3}, {1, 2, 3}},    // equal vectors
        {{9, 9, 9}, {-9, 0, 9}},   // first greater in every component but one
        {{-1, -2, -3}, {4, 5, 6}}, // first smaller: still first
    };
    for (const Case& c : cases) {
        TranslationOptions options;
        options.SetTextureDomain(c.first, c.second);
        vec3<float> first{}, second{};
        options.GetTextureDomain(first, second);
        ExpectVec(first, c.first.x, c.first.y, c.first.z);
        ExpectVec(second, c.second.x, c.second.y, c.second.z);
    }
}

#if defined(__GNUC__)
// The virtual slot a pointer to a virtual member names, as the Itanium C++ ABI
// encodes it (g++ and clang++, mingw-w64 included): one plus the byte offset.
template <class Member>
std::uintptr_t VirtualSlot(Member member)
{
    struct {
        std::uintptr_t pointer;
        // Never read; it makes the struct match the two-word size that the assertion below
        // demands.
        std::ptrdiff_t adjustment;
    } encoded;
    static_assert(sizeof(encoded) == sizeof(member), "a member pointer is two words");
    // A member pointer cannot be cast to an integer, so its bytes are copied instead.
    std::memcpy(&encoded, &member, sizeof(encoded));
    // With 8-byte pointers, the second slot is encoded as 1 + 8 = 9, and (9 - 1) / 8 gives 1. This
    // holds only for virtual members; for others the word is a code address and the result means
    // nothing.
    return (encoded.pointer - 1) / sizeof(void*);
}

// Modules call the texture-domain operations through the record's virtual
// table: they come first, the destructor after them.
TEST(OptionsTest, TextureDomainOperationsTakeTheFirstVirtualSlots)
{
    // Slots follow declaration order, so swapping these two or declaring another virtual before
    // them breaks this test.
    EXPECT_EQ(VirtualSlot(&TranslationOptions::GetTextureDomain), 0u);
    EXPECT_EQ(VirtualSlot(&TranslationOptions::SetTextureDomain), 1u);
}
#endif

TEST(OptionsTest, FragmentLibraryPathIsCopiedInAndOut)
{
    TranslationOptions options;
    Kel::Objects::KString path(L"C:\\fragments");
    options.FragmentLibraryPath(path);
    // Had the record kept a reference to the caller's string, this assignment would change the
    // stored path.
    path = Kel::Objects::KString(L"changed after setting");
    EXPECT_STREQ(options.FragmentLibraryPath().Buffer(), L"C:\\fragments");

    Kel::Objects::KString copy = options.FragmentLibraryPath();
    // The same check for the way out: assigning to the returned string must not reach the record.
    copy = Kel::Objects::KString(L"changed after getting");
    EXPECT_STREQ(options.FragmentLibraryPath().Buffer(), L"C:\\fragments");
}

} // namespace

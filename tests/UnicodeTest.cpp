// The one conversion between UTF-8 and wide text: exact for well-formed text,
// refused whole for anything else, and what refusing means for a name opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KelSorn/os/Unicode.h"
#include "KelSorn/platform/devices/PluginHandler.h"
#include "KelSorn/platform/objects/UString.h"
#include "tests/support/PluginEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

using Kel::Native::Narrow;
using Kel::Native::Widen;
using namespace std::string_view_literals;

struct WellFormed {
    const char* why;
    std::string_view utf8;
    std::u16string_view utf16;
    std::wstring_view wide; // UTF-16 or UTF-32, as the compiler writes L"" for this platform
};

// The edges of each sequence length and of the surrogate gap, where a range
// check off by one shows.
const WellFormed kWellFormed[] = {
    {"empty", ""sv, u""sv, L""sv},
    {"ASCII", "KelMirel-2_7.dll"sv, u"KelMirel-2_7.dll"sv, L"KelMirel-2_7.dll"sv},
    {"NUL is a code point", "a\0b"sv, u"a\0b"sv, L"a\0b"sv},
    {"last one-byte", "\x7F"sv, u"\x7F"sv, L"\x7F"sv},
    {"first two-byte", "\xC2\x80"sv, u"\u0080"sv, L"\u0080"sv},
    {"last two-byte", "\xDF\xBF"sv, u"\u07FF"sv, L"\u07FF"sv},
    {"first three-byte", "\xE0\xA0\x80"sv, u"\u0800"sv, L"\u0800"sv},
    {"just below the surrogates", "\xED\x9F\xBF"sv, u"\uD7FF"sv, L"\uD7FF"sv},
    {"just above the surrogates", "\xEE\x80\x80"sv, u"\uE000"sv, L"\uE000"sv},
    {"last of the BMP", "\xEF\xBF\xBF"sv, u"\uFFFF"sv, L"\uFFFF"sv},
    {"first astral", "\xF0\x90\x80\x80"sv, u"\U00010000"sv, L"\U00010000"sv},
    {"last code point", "\xF4\x8F\xBF\xBF"sv, u"\U0010FFFF"sv, L"\U0010FFFF"sv},
    {"mixed path", "C:\\Gr\xC3\xB6\xC3\x9F" "e\\\xE6\x96\x87\\\xF0\x9F\x98\x80.dll"sv,
     u"C:\\Gr\u00F6\u00DFe\\\u6587\\\U0001F600.dll"sv, L"C:\\Gr\u00F6\u00DFe\\\u6587\\\U0001F600.dll"sv},
};

TEST(UnicodeTest, WellFormedTextConvertsExactlyBothWays)
{
    for (const WellFormed& c : kWellFormed) {
        SCOPED_TRACE(c.why);
        std::u16string utf16 = u"left over";
        std::wstring wide = L"left over";
        ASSERT_TRUE(Widen(c.utf8, utf16));
        ASSERT_TRUE(Widen(c.utf8, wide));
        EXPECT_EQ(utf16, c.utf16);
        EXPECT_EQ(wide, c.wide);

        std::string fromUtf16 = "left over", fromWide = "left over";
        ASSERT_TRUE(Narrow(c.utf16, fromUtf16));
        ASSERT_TRUE(Narrow(c.wide, fromWide));
        EXPECT_EQ(fromUtf16, c.utf8);
        EXPECT_EQ(fromWide, c.utf8);
    }
}

// Each is ill-formed in one way; well-formed text around it must not rescue it.
TEST(UnicodeTest, IllFormedUtf8IsRefusedWhole)
{
    const std::pair<const char*, std::string_view> cases[] = {
        {"stray continuation byte", "a\x80z"sv},
        {"lead byte that starts nothing", "a\xFFz"sv},
        {"lead byte beyond U+10FFFF", "a\xF5\x80\x80\x80z"sv},
        {"overlong two-byte (C0)", "a\xC0\xAFz"sv},
        {"overlong two-byte (C1)", "a\xC1\xBFz"sv},
        {"overlong three-byte", "a\xE0\x9F\xBFz"sv},
        {"overlong four-byte", "a\xF0\x8F\xBF\xBFz"sv},
        {"encoded high surrogate", "a\xED\xA0\x80z"sv},
        {"encoded low surrogate", "a\xED\xBF\xBFz"sv},
        {"beyond U+10FFFF", "a\xF4\x90\x80\x80z"sv},
        {"truncated at the end", "a\xE6\x96"sv},
        {"truncated before ASCII", "a\xE6\x96z"sv},
        {"truncated four-byte at the end", "a\xF0\x9F\x98"sv},
    };
    for (const auto& [why, utf8] : cases) {
        SCOPED_TRACE(why);
        std::u16string utf16 = u"kept";
        std::wstring wide = L"kept";
        EXPECT_FALSE(Widen(utf8, utf16));
        EXPECT_FALSE(Widen(utf8, wide));
        EXPECT_EQ(utf16, u"kept");
        EXPECT_EQ(wide, L"kept");
    }
}

TEST(UnicodeTest, IllFormedWideTextIsRefusedWhole)
{
    const std::pair<const char*, std::u16string> cases[] = {
        {"high surrogate at the end", std::u16string(u"a") + char16_t(0xD800)},
        {"high surrogate before ASCII", std::u16string(u"a") + char16_t(0xDBFF) + u"z"},
        {"low surrogate alone", std::u16string(u"a") + char16_t(0xDC00) + u"z"},
        {"pair in the wrong order", std::u16string(u"a") + char16_t(0xDC00) + char16_t(0xD800) + u"z"},
        {"two high surrogates", std::u16string(u"a") + char16_t(0xD800) + char16_t(0xD800) + u"z"},
    };
    for (const auto& [why, utf16] : cases) {
        SCOPED_TRACE(why);
        std::string narrow = "kept";
        EXPECT_FALSE(Narrow(utf16, narrow));
        // wchar_t holds the same units, as UTF-16 or as lone code units of UTF-32.
        EXPECT_FALSE(Narrow(std::wstring(utf16.begin(), utf16.end()), narrow));
        EXPECT_EQ(narrow, "kept");
    }
    if (sizeof(wchar_t) == 4) {
        std::string narrow = "kept";
        EXPECT_FALSE(Narrow(std::wstring(1, static_cast<wchar_t>(0x110000)), narrow)) << "beyond U+10FFFF";
        EXPECT_EQ(narrow, "kept");
    }
}

// The built-in plug-in handler takes a wide name: one that is not well-formed
// text loads nothing, even where a file bears the bytes that a lenient
// conversion makes of it (the encoded surrogate of CESU-8, where names are
// bytes). The same module under a well-formed name loads from the same folder.
TEST(UnicodeTest, PluginNameThatIsNotTextLoadsNothing)
{
    namespace fs = std::filesystem;
    const SornTest::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string module = SornTest::PluginPath("complete");
    fs::copy_file(module, folder.Path("KelMirel-2_7.dll"));
    if (sizeof(wchar_t) == 4)
        fs::copy_file(module, folder.Path("Kel\xED\xA0\x80Mirel-2_7.dll"));
    const std::wstring illFormed = std::wstring(L"Kel") + static_cast<wchar_t>(0xD800) + L"Mirel-2_7.dll";

    const std::vector<std::string> previous = Kel::Devices::Sys::PluginFolders();
    Kel::Devices::Sys::SetPluginFolders({folder.Path()});
    Kel::Devices::IPluginHandler& handler = *Kel::Devices::Sys::BuiltInPluginHandler();
    EXPECT_EQ(handler.LoadPlugin(Kel::Objects::Intern(illFormed.c_str())), nullptr);
    EXPECT_NE(handler.LoadPlugin(Kel::Objects::Intern(L"KelMirel-2_7.dll")), nullptr)
        << Kel::Devices::Sys::LastPluginLoadFailure();
    Kel::Devices::Sys::SetPluginFolders(previous);
}

} // namespace

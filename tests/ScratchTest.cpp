// The OS layer's temporaries as the library makes them: inline while short,
// beyond that from the object model's allocator (the library's scratch
// memory), every block given back; with no block left only the long ones fail.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>

#include "KelSorn/os/Scratch.h"
#include "KelSorn/os/Unicode.h"
#include "tests/support/CountingAllocator.h"

namespace {

using Kel::Native::Narrow;
using Kel::Native::ScratchText;
using Kel::Native::ScratchWide;
using Kel::Native::Widen;

// UTF-8 text of length code points, a two-byte one among them, so that the
// wide form is shorter than the text.
std::string Text(std::size_t length)
{
    std::string text(length, 'a');
    if (length)
        text.replace(0, 1, "\xC3\x9C");
    return text;
}

TEST(ScratchTest, TextBeyondTheInlineRoomTakesBlocksFromTheObjectModel)
{
    const struct {
        const char* why;
        std::size_t length;
        bool takesBlocks;
    } cases[] = {
        {"empty", 0, false},
        {"a full path of the OS's classic limit", 260, false},
        {"one unit beyond it", 261, true},
        {"many times beyond it, grown in steps", 5000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string text = Text(c.length);
        std::wstring expected;
        ASSERT_TRUE(Widen(text, expected));
        SornTest::CountingAllocator objectModel;
        {
            ScratchWide wide;
            ASSERT_TRUE(Widen(text, wide));
            EXPECT_EQ(wide.view(), expected);
            EXPECT_EQ(wide.c_str()[wide.size()], L'\0');
            const ScratchWide moved(std::move(wide));
            EXPECT_EQ(moved.view(), expected);
            EXPECT_TRUE(wide.empty());
            ScratchText narrow;
            ASSERT_TRUE(Narrow(moved.view(), narrow));
            EXPECT_EQ(narrow.view(), text);
            EXPECT_EQ(objectModel.Allocations() > 0, c.takesBlocks) << objectModel.Allocations() << " blocks";
        }
        EXPECT_EQ(objectModel.Live(), 0);
    }
}

TEST(ScratchTest, ResizeZeroesWhatItAddsAndKeepsTheTextClosed)
{
    SornTest::CountingAllocator objectModel;
    {
        ScratchWide wide;
        ASSERT_TRUE(Widen("ab", wide));
        wide.resize(600);
        EXPECT_EQ(wide.view().substr(0, 3), std::wstring_view(L"ab\0", 3));
        EXPECT_EQ(wide.view().find_first_not_of(L'\0', 2), std::wstring_view::npos);
        wide.resize(1);
        EXPECT_EQ(wide.view(), L"a");
        EXPECT_EQ(wide.c_str()[1], L'\0');
    }
    EXPECT_EQ(objectModel.Live(), 0);
}

TEST(ScratchTest, WithNoBlockLeftOnlyTextBeyondTheInlineRoomFails)
{
    SornTest::CountingAllocator objectModel;
    objectModel.FailFrom(0);
    ScratchWide fits;
    EXPECT_TRUE(Widen(Text(260), fits));
    ScratchWide beyond;
    EXPECT_THROW(Widen(Text(261), beyond), std::bad_alloc);
    EXPECT_TRUE(beyond.empty()) << "left alone";
    EXPECT_GT(objectModel.Failures(), 0);
}

} // namespace

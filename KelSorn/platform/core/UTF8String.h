// The core platform's narrow string: UTF-8 text, used for every key and text
// exchanged with the asset library and the ray-tracing toolkit.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "KelSorn/platform/core/Export.h"

KEL_BEGIN_PACKING

namespace norvane {
namespace platform {
namespace core {
namespace string {

/// Owned UTF-8 text. Short texts are held inline, without a heap block; a
/// longer one is a block allocated and freed by this library alone, so a string
/// may be made, copied and destroyed on either side of any library boundary.
// The members are exported one by one, not the class: its inline members (the
// std::string ones) are then compiled in the caller, with the caller's own
// standard library, and no export names a standard-library type.
class UTF8String {
public:
    QORCORE_API UTF8String() noexcept;
    QORCORE_API UTF8String(const char* text);
    QORCORE_API UTF8String(const char* text, std::size_t length);
    /// A copy of any text of the caller's that has data() and size() (std::string, std::string_view).
    template <class Text, class = decltype(std::declval<const Text&>().data() + std::declval<const Text&>().size())>
    UTF8String(const Text& text) : UTF8String(text.data(), text.size())
    {
    }
    QORCORE_API UTF8String(const UTF8String& other);
    QORCORE_API UTF8String(UTF8String&& other) noexcept;
    QORCORE_API ~UTF8String();

    QORCORE_API UTF8String& operator=(const UTF8String& other);
    QORCORE_API UTF8String& operator=(UTF8String&& other) noexcept;
    QORCORE_API UTF8String& operator=(const char* text);

    QORCORE_API bool operator==(const UTF8String& other) const noexcept;
    QORCORE_API bool operator!=(const UTF8String& other) const noexcept;
    /// Against the text up to text's NUL; null is the empty text.
    bool operator==(const char* text) const noexcept
    {
        return text ? Compare(mText, mLength, text, std::strlen(text)) == 0 : mLength == 0;
    }
    bool operator!=(const char* text) const noexcept { return !(*this == text); }
    friend bool operator==(const char* text, const UTF8String& utf8) noexcept { return utf8 == text; }
    friend bool operator!=(const char* text, const UTF8String& utf8) noexcept { return utf8 != text; }
    // Byte order of the texts; without these the conversion below would
    // compare the texts' addresses.
    friend bool operator<(const UTF8String& a, const UTF8String& b) noexcept
    {
        return Compare(a.mText, a.mLength, b.mText, b.mLength) < 0;
    }
    friend bool operator>(const UTF8String& a, const UTF8String& b) noexcept { return b < a; }
    friend bool operator<=(const UTF8String& a, const UTF8String& b) noexcept { return !(b < a); }
    friend bool operator>=(const UTF8String& a, const UTF8String& b) noexcept { return !(a < b); }

    /// A standard string of the caller's holding a copy of the text.
    std::string string() const { return std::string(mText, mLength); }
    /// The NUL-terminated text; never null.
    const char* value() const noexcept { return mText; }
    operator const char*() const noexcept { return mText; }
    std::size_t length() const noexcept { return mLength; }
    bool empty() const noexcept { return mLength == 0; }

private:
    static constexpr std::size_t kInlineBytes = 16; // the longest inline text is one less, for the NUL

    static int Compare(const char* a, std::size_t aLength, const char* b, std::size_t bLength) noexcept
    {
        const int order = std::memcmp(a, b, aLength < bLength ? aLength : bLength);
        return order != 0 ? order : (aLength < bLength ? -1 : (aLength > bLength ? 1 : 0));
    }

    // Layout: the text, its length, then the inline bytes. mText points at
    // mInline for an inline text and at a block of mLength + 1 bytes of this
    // library's otherwise; the text is always NUL-terminated and may hold NULs.
    char* mText;
    std::size_t mLength;
    char mInline[kInlineBytes];

    friend struct UTF8StringLayout;
};

/// Pins the layout that every library compiling this header shares.
struct UTF8StringLayout {
    static_assert(sizeof(char*) == 8, "the shared layout is that of 64-bit code");
    static_assert(offsetof(UTF8String, mText) == 0 && offsetof(UTF8String, mLength) == 8 &&
                      offsetof(UTF8String, mInline) == 16 && sizeof(UTF8String) == 32,
                  "UTF8String layout");
};

} // namespace string
} // namespace core
} // namespace platform
} // namespace norvane

KEL_END_PACKING

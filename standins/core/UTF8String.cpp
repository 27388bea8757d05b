#include "KelSorn/platform/core/UTF8String.h"

#include <cstring>
#include <new>

namespace norvane {
namespace platform {
namespace core {
namespace string {

namespace {

// A copy of length bytes of text with a NUL after them: in inlineBytes when
// they fit there, else in a block of this library's heap (std::bad_alloc when
// there is none).
char* CopyOf(const char* text, std::size_t length, char* inlineBytes, std::size_t inlineCapacity)
{
    char* const copy = length < inlineCapacity ? inlineBytes : static_cast<char*>(::operator new(length + 1));
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

} // namespace

UTF8String::UTF8String() noexcept : mText(mInline), mLength(0), mInline{} {}

UTF8String::UTF8String(const char* text) : UTF8String(text, text ? std::strlen(text) : 0) {}

UTF8String::UTF8String(const char* text, std::size_t length) : mLength(text ? length : 0), mInline{}
{
    mText = CopyOf(text, mLength, mInline, kInlineBytes);
}

UTF8String::UTF8String(const UTF8String& other) : UTF8String(other.mText, other.mLength) {}

UTF8String::UTF8String(UTF8String&& other) noexcept : mText(mInline), mLength(other.mLength), mInline{}
{
    if (other.mText == other.mInline) {
        std::memcpy(mInline, other.mInline, kInlineBytes);
    } else {
        mText = other.mText;
        other.mText = other.mInline;
    }
    other.mLength = 0;
    other.mInline[0] = '\0';
}

UTF8String::~UTF8String()
{
    if (mText != mInline)
        ::operator delete(mText);
}

UTF8String& UTF8String::operator=(const UTF8String& other)
{
    if (this == &other)
        return *this;
    if (other.mLength >= kInlineBytes)
        return *this = UTF8String(other); // the new block first: on failure this string is unchanged
    // A short text is copied in place, with its NUL; other's text is its own,
    // never inside this string's block.
    if (mText != mInline)
        ::operator delete(mText);
    std::memcpy(mInline, other.mText, other.mLength + 1);
    mText = mInline;
    mLength = other.mLength;
    return *this;
}

UTF8String& UTF8String::operator=(UTF8String&& other) noexcept
{
    if (this == &other)
        return *this;
    this->~UTF8String();
    return *new (this) UTF8String(static_cast<UTF8String&&>(other));
}

UTF8String& UTF8String::operator=(const char* text)
{
    // The copy is made first: text may lie inside this string.
    return *this = UTF8String(text);
}

bool UTF8String::operator==(const UTF8String& other) const noexcept
{
    return Compare(mText, mLength, other.mText, other.mLength) == 0;
}

bool UTF8String::operator!=(const UTF8String& other) const noexcept { return !(*this == other); }

} // namespace string
} // namespace core
} // namespace platform
} // namespace norvane

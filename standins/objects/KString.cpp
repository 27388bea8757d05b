/*
 * Owns a wide string as a new[] array plus its length, with empty text held as a null pointer and
 * length 0. Copies go through Assign, while moves take the array and leave the source empty.
 */
#include "KelSorn/platform/objects/KString.h"

#include <cwchar>
#include <utility>

namespace Kel {
namespace Objects {

KString::KString() noexcept = default;

KString::KString(const wchar_t* text)
{
    if (text)
        Assign(text, std::wcslen(text));
}

KString::KString(const KString& other) { Assign(other.mText, other.mLength); }

KString::KString(KString&& other) noexcept
    : mText(std::exchange(other.mText, nullptr)), mLength(std::exchange(other.mLength, 0))
{
}

KString& KString::operator=(const KString& other)
{
    if (this != &other)
        Assign(other.mText, other.mLength);
    return *this;
}

KString& KString::operator=(KString&& other) noexcept
{
    if (this != &other) {
        delete[] mText;
        mText = std::exchange(other.mText, nullptr);
        mLength = std::exchange(other.mLength, 0);
    }
    return *this;
}

KString::~KString() { delete[] mText; }

bool KString::operator==(const KString& other) const noexcept
{
    // Lengths are compared first, so wmemcmp never reads past the shorter text.
    return mLength == other.mLength && std::wmemcmp(Buffer(), other.Buffer(), mLength) == 0;
}

// Copies before deleting the old array, so a throwing new leaves the string unchanged and text may
// point into it.
void KString::Assign(const wchar_t* text, std::size_t length)
{
    wchar_t* copy = nullptr;
    if (length) {
        // One extra element holds the terminator; length excludes it.
        copy = new wchar_t[length + 1];
        std::wmemcpy(copy, text, length);
        copy[length] = L'\0';
    }
    delete[] mText;
    mText = copy;
    mLength = length;
}

} // namespace Objects
} // namespace Kel

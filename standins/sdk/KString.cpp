/*
 * Gives each string its own heap copy of its text, which a move hands over by pointer and the
 * destructor frees.
 */
#include "KelSorn/platform/sdk/XmlHelper.h"

#include <cstring>
#include <utility>

namespace sornsdk_cm_infra {

// Allocates one byte beyond length for the terminator, so an empty text still owns a buffer.
KString::KString(const char* text, std::size_t length) : mText(new char[length + 1]), mLength(length)
{
    if (length)
        std::memcpy(mText, text, length);
    mText[length] = '\0';
}

KString::KString(KString&& other) noexcept
    : mText(std::exchange(other.mText, nullptr)), mLength(std::exchange(other.mLength, 0))
{
}

KString& KString::operator=(KString&& other) noexcept
{
    // The old text goes with moved.
    KString moved(std::move(other));
    std::swap(mText, moved.mText);
    std::swap(mLength, moved.mLength);
    return *this;
}

KString::~KString() { delete[] mText; }

} // namespace sornsdk_cm_infra

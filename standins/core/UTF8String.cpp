/*
 * Wraps a std::string so that a null char pointer becomes empty text in the constructors and in
 * assignment, since std::string must not be given null. Copying, moving and comparing go straight
 * to the held string, so equality is by bytes, with no UTF-8 validation or normalization.
 */
#include "KelSorn/platform/core/UTF8String.h"

#include <utility>

namespace norvane {
namespace platform {
namespace core {
namespace string {

UTF8String::UTF8String() noexcept = default;
UTF8String::UTF8String(const char* text) : mText(text ? text : "") {}
// Keeps exactly length bytes, embedded NULs included, where the one-argument form stops at the
// first NUL.
UTF8String::UTF8String(const char* text, std::size_t length) : mText(text ? std::string(text, length) : std::string())
{
}
UTF8String::UTF8String(const UTF8String& other) = default;
UTF8String::UTF8String(UTF8String&& other) noexcept = default;
UTF8String::~UTF8String() = default;

UTF8String& UTF8String::operator=(const UTF8String& other) = default;
UTF8String& UTF8String::operator=(UTF8String&& other) noexcept = default;

UTF8String& UTF8String::operator=(const char* text)
{
    mText.assign(text ? text : "");
    return *this;
}

bool UTF8String::operator==(const UTF8String& other) const noexcept { return mText == other.mText; }
bool UTF8String::operator!=(const UTF8String& other) const noexcept { return mText != other.mText; }

} // namespace string
} // namespace core
} // namespace platform
} // namespace norvane

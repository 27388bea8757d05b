// Interned wide strings: equal texts share one handle, so handles are compared
// by identity.
#pragma once
#include <cstddef>

#include "KelSorn/platform/objects/Export.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {

/// An interned text. Handles live for the whole process and are never freed.
class KELOBJECTS_API UString {
public:
    const wchar_t* Text() const noexcept { return mText; }

    UString(const UString&) = delete;
    UString& operator=(const UString&) = delete;

private:
    friend class UStringTable;
    explicit UString(const wchar_t* text) noexcept : mText(text) {}
    const wchar_t* mText;

    friend struct UStringLayout;
};

/// Pins the layout whose Text() every library reads inline.
struct UStringLayout {
    static_assert(offsetof(UString, mText) == 0 && sizeof(UString) == 8, "UString layout");
};

/// The handle for a text; the same handle for the same text on every thread.
/// Null only for a null text.
KELOBJECTS_API UString* KEL_CDECL Intern(const wchar_t* text);

} // namespace Objects
} // namespace Kel

KEL_END_PACKING

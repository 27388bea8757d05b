// The object model's wide-character string.
#pragma once
#include <cstddef>

#include "KelSorn/platform/objects/Export.h"

KEL_BEGIN_PACKING

namespace Kel {
namespace Objects {

/// Owned, NUL-terminated wide text. Copies are deep.
class KELOBJECTS_API KString {
public:
    KString() noexcept;
    KString(const wchar_t* text);
    KString(const KString& other);
    KString(KString&& other) noexcept;
    KString& operator=(const KString& other);
    KString& operator=(KString&& other) noexcept;
    ~KString();

    const wchar_t* Buffer() const noexcept { return mText ? mText : L""; }
    std::size_t Length() const noexcept { return mLength; }
    bool IsEmpty() const noexcept { return mLength == 0; }

    bool operator==(const KString& other) const noexcept;
    bool operator!=(const KString& other) const noexcept { return !(*this == other); }

private:
    void Assign(const wchar_t* text, std::size_t length);

    wchar_t* mText = nullptr; // null while empty
    std::size_t mLength = 0;

    friend struct KStringLayout;
};

/// Pins the layout hosts and modules compile against (the options record holds a KString).
struct KStringLayout {
    static_assert(offsetof(KString, mText) == 0 && offsetof(KString, mLength) == 8 && sizeof(KString) == 16,
                  "KString layout");
};

} // namespace Objects
} // namespace Kel

KEL_END_PACKING

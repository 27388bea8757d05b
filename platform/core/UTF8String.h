// The core platform's narrow string: UTF-8 text, used for every key and text
// exchanged with the asset library and the ray-tracing toolkit.
#pragma once
#include <string>

#include "KelSorn/platform/core/Export.h"

KEL_BEGIN_PACKING

namespace norvane {
namespace platform {
namespace core {
namespace string {

/// Owned UTF-8 text. Short texts are held inline, without a heap block.
class QORCORE_API UTF8String {
public:
    UTF8String() noexcept;
    UTF8String(const char* text);
    UTF8String(const char* text, std::size_t length);
    UTF8String(const UTF8String& other);
    UTF8String(UTF8String&& other) noexcept;
    ~UTF8String();

    UTF8String& operator=(const UTF8String& other);
    UTF8String& operator=(UTF8String&& other) noexcept;
    UTF8String& operator=(const char* text);

    bool operator==(const UTF8String& other) const noexcept;
    bool operator!=(const UTF8String& other) const noexcept;

    /// The text as a standard string.
    const std::string& string() const noexcept { return mText; }
    /// The NUL-terminated text; never null.
    const char* value() const noexcept { return mText.c_str(); }
    operator const char*() const noexcept { return mText.c_str(); }
    std::size_t length() const noexcept { return mText.size(); }
    bool empty() const noexcept { return mText.empty(); }

private:
    std::string mText;
};

} // namespace string
} // namespace core
} // namespace platform
} // namespace norvane

KEL_END_PACKING

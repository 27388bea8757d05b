// The SDK's XML helpers over libxml2 documents. libxml2 itself stays out of
// this header: nodes are passed as libxml2's opaque struct types.
#pragma once
#include <cstddef>

#include "KelSorn/platform/sdk/Export.h"

KEL_BEGIN_PACKING

struct _xmlNode;
struct _xmlParserCtxt;

namespace sornsdk_cm_infra {

/// The SDK's owned, NUL-terminated narrow string.
class SORNSDK_API KString {
public:
    KString() noexcept = default;
    /// Copies length bytes of text; throws std::bad_alloc when no memory is left.
    KString(const char* text, std::size_t length);
    KString(const KString&) = delete;
    KString& operator=(const KString&) = delete;
    KString(KString&& other) noexcept;
    KString& operator=(KString&& other) noexcept;
    ~KString();

    /// The text; never null, valid while the string lives.
    const char* Buffer() const noexcept { return mText ? mText : ""; }
    std::size_t Length() const noexcept { return mLength; }

private:
    char* mText = nullptr;
    std::size_t mLength = 0;

    friend struct SdkKStringLayout;
};

/// Pins the layout the library reads Buffer() and Length() of inline.
struct SdkKStringLayout {
    static_assert(offsetof(KString, mText) == 0 && offsetof(KString, mLength) == 8 && sizeof(KString) == 16,
                  "sornsdk_cm_infra::KString layout");
};

// Reading is safe against hostile files. Only regular files of at most 4 MiB
// are read (never standard input, a URL, a pipe or a device), and they are
// parsed from memory, so nothing is inflated. No external DTD or entity is
// loaded, whatever parser defaults the host has set; DTD default attributes are
// not added. A document whose attribute texts, internal entities expanded,
// come to more than 4 MiB in all is refused. libxml2 reports nothing, and the
// calling thread's error handlers and last error are as before every call.
class SORNSDK_API XmlHelper {
public:
    /// The root element of the UTF-8 named file's document, or null when it cannot be read or parsed in full.
    /// Of options only XML_PARSE_NOBLANKS, NOCDATA, NSCLEAN, COMPACT, BIG_LINES, OLD10, PEDANTIC are taken;
    /// a non-null context is the parser context used.
    static _xmlNode* KEL_CDECL getFileRootNode(const char* fileName, int options, _xmlParserCtxt* context) noexcept;
    /// The first element of that local name, depth first in document order from start itself, or null.
    /// Only elements are entered, never entity references.
    static _xmlNode* KEL_CDECL findFirstNode(_xmlNode* start, const char* name) noexcept;
    /// Whether the element itself carries the attribute without a namespace; DTD defaults do not count.
    static bool KEL_CDECL hasProp(_xmlNode* node, const char* name) noexcept;
    /// The attribute's text, internal entities expanded, or defaultValue (null: empty) when absent.
    /// Throws std::bad_alloc, or std::length_error for a text that cannot be read in full (never for an
    /// element under a root that getFileRootNode answered).
    static KString KEL_CDECL getStringProp(_xmlNode* node, const char* name, const char* defaultValue);
    /// Frees the whole document that node belongs to; null is ignored.
    static void KEL_CDECL freeXmlDoc(_xmlNode* node) noexcept;
};

} // namespace sornsdk_cm_infra

KEL_END_PACKING

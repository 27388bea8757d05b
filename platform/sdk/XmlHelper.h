// The SDK's XML helpers over libxml2 documents. libxml2 itself stays out of
// this header: nodes are passed as libxml2's opaque struct types.
#pragma once
#include <cstddef>

#include "platform/sdk/Export.h"

struct _xmlNode;
struct _xmlParserCtxt;

namespace sornsdk_cm_infra {

/// The SDK's owned, NUL-terminated narrow string.
class SORNSDK_API KString {
public:
    KString() noexcept = default;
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
};

class SORNSDK_API XmlHelper {
public:
    /// Reads and parses the file into a document and answers its root element,
    /// or null when the file cannot be read or parsed. options are libxml2
    /// parser options; context, when not null, is the parser context to use.
    static _xmlNode* getFileRootNode(const char* fileName, int options, _xmlParserCtxt* context);
    /// The first element named name found from start, or null.
    static _xmlNode* findFirstNode(_xmlNode* start, const char* name);
    /// Whether the element has the attribute.
    static bool hasProp(_xmlNode* node, const char* name);
    /// The attribute's text, or defaultValue (empty when null) when absent.
    static KString getStringProp(_xmlNode* node, const char* name, const char* defaultValue);
    /// Frees the whole document that node belongs to.
    static void freeXmlDoc(_xmlNode* node);
};

} // namespace sornsdk_cm_infra

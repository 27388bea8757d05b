#include "KelSorn/translator/XmlSafety.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>

#include <cstring>
#include <mutex>

namespace Kel {
namespace Sorn {
namespace Xml {

namespace {

/// Deepest nesting of internal entities followed inside an attribute text.
constexpr int kMaxEntityDepth = 16;

// Set when libxml2 reports running out of memory while a QuietLibxml2 lives on this thread.
thread_local bool tOutOfMemory = false;

// Where libxml2 keeps the calling thread's settings, as it last answered: each
// address takes a call of libxml2's own. All of a thread's settings lie in one
// record of libxml2's (or, on its main thread, in its globals), so while one
// address stays the same, all do.
thread_local SettingAddresses tAddresses;

const SettingAddresses& ThreadSettingAddresses() noexcept
{
    xmlGenericErrorFunc* const generic = &xmlGenericError;
    if (tAddresses.generic != generic) {
        tAddresses.genericContext = &xmlGenericErrorContext;
        tAddresses.structured = &xmlStructuredError;
        tAddresses.structuredContext = &xmlStructuredErrorContext;
        // Each of these, as a host may set it, would load, expand, validate or report.
        int* const defaults[] = {&xmlSubstituteEntitiesDefaultValue, &xmlLoadExtDtdDefaultValue,
                                 &xmlDoValidityCheckingDefaultValue, &xmlPedanticParserDefaultValue,
                                 &xmlGetWarningsDefaultValue,        &xmlParserDebugEntities};
        static_assert(sizeof defaults == sizeof tAddresses.defaults, "one slot per default");
        std::memcpy(tAddresses.defaults, defaults, sizeof defaults);
        tAddresses.generic = generic;
    }
    return tAddresses;
}

void IgnoreGeneric(void*, const char*, ...) {}

void RecordStructured(void*, xmlErrorPtr error)
{
    if (error && error->code == XML_ERR_NO_MEMORY)
        tOutOfMemory = true;
}

bool StartsWith(const std::string& bytes, const char* magic, std::size_t length) noexcept
{
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

const xmlNode* FirstElement(const xmlNode* node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

// The element after node in document order within top's subtree, or null.
// Only elements are entered, never entity references or the DTD.
const xmlNode* NextElement(const xmlNode* node, const xmlNode* top)
{
    if (const xmlNode* child = FirstElement(node->children))
        return child;
    for (; node != top; node = node->parent)
        if (const xmlNode* sibling = FirstElement(node->next))
            return sibling;
    return nullptr;
}

// Walks an attribute's node list, appending its text to out when given and
// following references to internal entities. Every node visited and every byte
// takes one from budget, so a text costs linear time and is bounded. False when
// the budget runs out, entities nest deeper than kMaxEntityDepth, or a node is
// neither text nor a reference to an internal entity.
bool ExpandText(const xmlNode* node, int depth, std::size_t& budget, std::string* out)
{
    for (; node; node = node->next) {
        if (budget == 0)
            return false;
        --budget;
        if (node->type == XML_TEXT_NODE) {
            const char* text = reinterpret_cast<const char*>(node->content);
            const std::size_t length = text ? std::strlen(text) : 0;
            if (length > budget)
                return false;
            budget -= length;
            if (out)
                out->append(text, length);
            continue;
        }
        // A reference node's children field points at the entity it names.
        const xmlNode* target = node->type == XML_ENTITY_REF_NODE ? node->children : nullptr;
        if (!target || target->type != XML_ENTITY_DECL || depth >= kMaxEntityDepth)
            return false;
        const xmlEntity* entity = reinterpret_cast<const xmlEntity*>(target);
        if (entity->etype != XML_INTERNAL_GENERAL_ENTITY || !ExpandText(entity->children, depth + 1, budget, out))
            return false;
    }
    return true;
}

} // namespace

bool PlainDocumentBytes(const std::string& bytes) noexcept
{
    // libxml2 takes a NUL for the end of its input and parses only what stands
    // before it, so a document followed by a NUL and anything at all would read
    // as well-formed; XML allows no NUL anywhere.
    if (StartsWith(bytes, "\x1F\x8B", 2) || StartsWith(bytes, "\xFD" "7zXZ\0", 6))
        return false;
    const bool utf16 = StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2);
    if (!utf16)
        return std::memchr(bytes.data(), '\0', bytes.size()) == nullptr;
    if (bytes.size() % 2 != 0)
        return false;
    for (std::size_t i = 2; i < bytes.size(); i += 2)
        if (bytes[i] == '\0' && bytes[i + 1] == '\0')
            return false;
    return true;
}

bool AttributesReadable(const xmlNode* root) noexcept
{
    std::size_t budget = kMaxDocumentBytes;
    for (const xmlNode* element = root; element; element = NextElement(element, root))
        for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
            if (!ExpandText(attribute->children, 0, budget, nullptr))
                return false;
    return true;
}

bool AttributeText(const xmlAttr* attribute, std::string& out)
{
    std::size_t budget = kMaxDocumentBytes;
    return ExpandText(attribute->children, 0, budget, &out);
}

const xmlAttr* OwnAttribute(const xmlNode* element, const char* name) noexcept
{
    if (!element || !name || element->type != XML_ELEMENT_NODE)
        return nullptr;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
        if (attribute->type == XML_ATTRIBUTE_NODE && !attribute->ns &&
            xmlStrEqual(attribute->name, reinterpret_cast<const xmlChar*>(name)))
            return attribute;
    return nullptr;
}

xmlNode* FindElement(xmlNode* start, const char* name) noexcept
{
    if (!start || !name || (start->type != XML_ELEMENT_NODE && start->type != XML_DOCUMENT_NODE))
        return nullptr;
    const xmlChar* wanted = reinterpret_cast<const xmlChar*>(name);
    for (const xmlNode* node = start; node; node = NextElement(node, start))
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, wanted))
            return const_cast<xmlNode*>(node);
    return nullptr;
}

QuietLibxml2::QuietLibxml2() noexcept
{
    // libxml2's first initialisation is not safe against a second thread doing the same.
    static std::once_flag initialised;
    std::call_once(initialised, xmlInitParser);
    mAt = ThreadSettingAddresses();
    static_assert(sizeof mAt.defaults / sizeof mAt.defaults[0] == sizeof mDefaults / sizeof mDefaults[0],
                  "one saved value per default");

    mGeneric = *mAt.generic;
    mGenericContext = *mAt.genericContext;
    mStructured = *mAt.structured;
    mStructuredContext = *mAt.structuredContext;
    for (std::size_t i = 0; i < sizeof mDefaults / sizeof mDefaults[0]; ++i) {
        mDefaults[i] = *mAt.defaults[i];
        *mAt.defaults[i] = 0;
    }
    std::memset(&mLastError, 0, sizeof mLastError);
    if (xmlErrorPtr last = xmlGetLastError())
        xmlCopyError(last, &mLastError);

    tOutOfMemory = false;
    *mAt.generic = IgnoreGeneric;
    *mAt.genericContext = nullptr;
    *mAt.structured = RecordStructured;
    *mAt.structuredContext = nullptr;
}

QuietLibxml2::~QuietLibxml2()
{
    for (std::size_t i = 0; i < sizeof mDefaults / sizeof mDefaults[0]; ++i)
        *mAt.defaults[i] = mDefaults[i];
    *mAt.generic = mGeneric;
    *mAt.genericContext = mGenericContext;
    *mAt.structured = mStructured;
    *mAt.structuredContext = mStructuredContext;
    if (mLastError.code == XML_ERR_OK)
        xmlResetLastError();
    else if (xmlErrorPtr last = xmlGetLastError())
        xmlCopyError(&mLastError, last);
    xmlResetError(&mLastError);
}

bool QuietLibxml2::OutOfMemory() const noexcept { return tOutOfMemory; }

} // namespace Xml
} // namespace Sorn
} // namespace Kel

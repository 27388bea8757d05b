#include "KelSorn/xml/XmlSafety.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/valid.h>

#include <array>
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

// The parser defaults a host may have set that would load, expand, validate or
// report: each is an address of the calling thread's own.
constexpr std::size_t kDefaultCount = 6;
std::array<int*, kDefaultCount> DefaultAddresses() noexcept
{
    return {&xmlSubstituteEntitiesDefaultValue, &xmlLoadExtDtdDefaultValue, &xmlDoValidityCheckingDefaultValue,
            &xmlPedanticParserDefaultValue,     &xmlGetWarningsDefaultValue, &xmlParserDebugEntities};
}

void IgnoreGeneric(void*, const char*, ...) {}

void RecordStructured(void*, xmlErrorPtr error)
{
    if (error && error->code == XML_ERR_NO_MEMORY)
        tOutOfMemory = true;
}

const xmlNode* FirstElement(const xmlNode* node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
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

bool PlainDocumentScan::Take(const char* bytes, std::size_t count) noexcept
{
    // libxml2 takes a NUL for the end of its input and parses only what stands
    // before it, so a document followed by a NUL and anything at all would read
    // as well-formed; XML allows no NUL anywhere.
    const auto* byte = reinterpret_cast<const unsigned char*>(bytes);
    const auto* const end = byte + count;
    // The first two bytes tell a gzip stream and UTF-16's byte order marks.
    for (; byte != end && mOffset < 2; ++byte, ++mOffset) {
        mRefused = mRefused || *byte == 0;
        if (mOffset == 0) {
            mFirst = *byte;
            continue;
        }
        const unsigned pair = (unsigned{mFirst} << 8) | *byte;
        mRefused = mRefused || pair == 0x1F8B;
        mUtf16 = pair == 0xFFFE || pair == 0xFEFF;
    }
    if (mRefused)
        return false;
    if (!mUtf16) {
        mOffset += static_cast<std::size_t>(end - byte);
        mRefused = std::memchr(byte, 0, static_cast<std::size_t>(end - byte)) != nullptr;
        return !mRefused;
    }
    for (; byte != end; ++byte, ++mOffset) {
        if (mOffset % 2 == 0)
            mLow = *byte;
        else if (mLow == 0 && *byte == 0) {
            mRefused = true;
            return false;
        }
    }
    return true;
}

bool AttributesReadable(const xmlNode* root) noexcept
{
    std::size_t budget = kMaxDocumentBytes;
    for (const xmlNode* element = root; element; element = NextElement(element, root))
        for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
            if (!AttributeReadable(attribute, budget, nullptr))
                return false;
    // Defaults that the internal DTD subset declares are answered as attributes too.
    const xmlDtd* const subset = root && root->doc ? root->doc->intSubset : nullptr;
    for (const xmlNode* node = subset ? subset->children : nullptr; node; node = node->next) {
        if (node->type != XML_ATTRIBUTE_DECL)
            continue;
        const xmlChar* const text = reinterpret_cast<const xmlAttribute*>(node)->defaultValue;
        const std::size_t length = text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
        if (budget == 0 || length >= budget)
            return false;
        budget -= length + 1;
    }
    return true;
}

bool AttributeReadable(const xmlAttr* attribute, std::size_t& budget, std::string* text)
{
    return ExpandText(attribute->children, 0, budget, text);
}

const xmlNode* NextElement(const xmlNode* node, const xmlNode* top) noexcept
{
    if (const xmlNode* child = FirstElement(node->children))
        return child;
    for (; node != top; node = node->parent)
        if (const xmlNode* sibling = FirstElement(node->next))
            return sibling;
    return nullptr;
}

QuietLibxml2::QuietLibxml2() noexcept
{
    // libxml2's first initialisation is not safe against a second thread doing the same.
    static std::once_flag initialised;
    std::call_once(initialised, xmlInitParser);

    mGeneric = xmlGenericError;
    mGenericContext = xmlGenericErrorContext;
    mStructured = xmlStructuredError;
    mStructuredContext = xmlStructuredErrorContext;
    const auto defaults = DefaultAddresses();
    static_assert(sizeof mDefaults / sizeof mDefaults[0] == kDefaultCount, "one saved value per default");
    for (std::size_t i = 0; i < kDefaultCount; ++i) {
        mDefaults[i] = *defaults[i];
        *defaults[i] = 0;
    }
    std::memset(&mLastError, 0, sizeof mLastError);
    if (xmlErrorPtr last = xmlGetLastError())
        xmlCopyError(last, &mLastError);

    tOutOfMemory = false;
    xmlGenericError = IgnoreGeneric;
    xmlGenericErrorContext = nullptr;
    xmlStructuredError = RecordStructured;
    xmlStructuredErrorContext = nullptr;
}

QuietLibxml2::~QuietLibxml2()
{
    const auto defaults = DefaultAddresses();
    for (std::size_t i = 0; i < kDefaultCount; ++i)
        *defaults[i] = mDefaults[i];
    xmlGenericError = mGeneric;
    xmlGenericErrorContext = mGenericContext;
    xmlStructuredError = mStructured;
    xmlStructuredErrorContext = mStructuredContext;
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

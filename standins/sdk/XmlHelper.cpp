#include "platform/sdk/XmlHelper.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include "standins/sdk/KeptParserContext.h"
#include "standins/sdk/RegularFile.h"

namespace sornsdk_cm_infra {

namespace {

/// Largest bindings file read: 4 MiB, far above any real one (a few hundred bytes).
constexpr std::size_t kMaxDocumentBytes = 4u << 20;
/// Most that a document's attribute texts may expand to together, counted in
/// bytes plus one per node visited; a document without entities stays below it.
constexpr std::size_t kMaxAttributeBudget = kMaxDocumentBytes;
/// Deepest nesting of internal entities followed inside an attribute text.
constexpr int kMaxEntityDepth = 16;
/// Parser options a caller may choose: none of them loads, expands or recovers.
constexpr int kCallerOptions = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NSCLEAN | XML_PARSE_COMPACT |
                               XML_PARSE_BIG_LINES | XML_PARSE_OLD10 | XML_PARSE_PEDANTIC;
/// Options every parse gets: no network access, no reports.
constexpr int kForcedOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Set when libxml2 reports running out of memory during a quiet parse on this thread.
thread_local bool tOutOfMemory = false;

// Silences libxml2 on the calling thread while it lives, then puts back the
// thread's error handlers and last error exactly as the host had them. Each
// handler is reached through libxml2's per-thread state once, by its address.
class QuietParse {
public:
    QuietParse() noexcept
        : mGenericSlot(&xmlGenericError),
          mGenericContextSlot(&xmlGenericErrorContext),
          mStructuredSlot(&xmlStructuredError),
          mStructuredContextSlot(&xmlStructuredErrorContext),
          mGeneric(*mGenericSlot),
          mGenericContext(*mGenericContextSlot),
          mStructured(*mStructuredSlot),
          mStructuredContext(*mStructuredContextSlot)
    {
        std::memset(&mLastError, 0, sizeof mLastError);
        if (xmlErrorPtr last = xmlGetLastError())
            xmlCopyError(last, &mLastError);
        tOutOfMemory = false;
        *mGenericSlot = IgnoreGeneric;
        *mGenericContextSlot = nullptr;
        *mStructuredSlot = Record;
        *mStructuredContextSlot = nullptr;
    }

    ~QuietParse()
    {
        *mGenericSlot = mGeneric;
        *mGenericContextSlot = mGenericContext;
        *mStructuredSlot = mStructured;
        *mStructuredContextSlot = mStructuredContext;
        if (mLastError.code == XML_ERR_OK)
            xmlResetLastError();
        else if (xmlErrorPtr last = xmlGetLastError())
            xmlCopyError(&mLastError, last);
        xmlResetError(&mLastError);
    }

    QuietParse(const QuietParse&) = delete;
    QuietParse& operator=(const QuietParse&) = delete;

    /// Whether libxml2 ran out of memory since construction; it may then have
    /// dropped parts of the document without failing the parse.
    bool OutOfMemory() const noexcept { return tOutOfMemory; }

private:
    static void IgnoreGeneric(void*, const char*, ...) {}
    static void Record(void*, xmlErrorPtr error)
    {
        if (error && error->code == XML_ERR_NO_MEMORY)
            tOutOfMemory = true;
    }

    xmlGenericErrorFunc* const mGenericSlot;
    void** const mGenericContextSlot;
    xmlStructuredErrorFunc* const mStructuredSlot;
    void** const mStructuredContextSlot;
    xmlGenericErrorFunc mGeneric;
    void* mGenericContext;
    xmlStructuredErrorFunc mStructured;
    void* mStructuredContext;
    xmlError mLastError;
};

// The calling thread's kept parser context (see KeptParserContext.h).
class KeptContext {
public:
    KeptContext() noexcept = default;
    ~KeptContext() { Drop(); }
    KeptContext(const KeptContext&) = delete;
    KeptContext& operator=(const KeptContext&) = delete;

    /// A context for one parse with options, or null when none can be had.
    /// kept tells whether it is the kept one; any other is the caller's to free.
    xmlParserCtxtPtr Take(int options, bool& kept) noexcept
    {
        kept = false;
        // A context allocates and frees through libxml2's memory functions of
        // the moment; while a host has others in place, the kept one rests.
        if (mContext && !SameMemoryFunctions())
            return xmlNewParserCtxt();
        // Options leave marks on a context (its SAX handlers): one per set.
        if (mContext && options != mOptions)
            Drop();
        if (!mContext) {
            mContext = xmlNewParserCtxt();
            if (!mContext)
                return nullptr;
            mOptions = options;
            mUses = 0;
            xmlMemGet(&mFree, &mMalloc, &mRealloc, &mStrdup);
        }
        kept = true;
        return mContext;
    }

    /// Ends the parse on context: keeps the kept one for the next parse while
    /// it went well and stays within bounds, frees it otherwise.
    void Give(xmlParserCtxtPtr context, bool kept, bool clean) noexcept
    {
        if (!kept) {
            xmlFreeParserCtxt(context);
            return;
        }
        ++mUses;
        if (!clean || mUses >= kKeptContextParses || Oversized())
            Drop();
    }

    void Drop() noexcept
    {
        // Freed only through the functions that allocated it; else left alone.
        if (mContext && SameMemoryFunctions())
            xmlFreeParserCtxt(mContext);
        mContext = nullptr;
        mUses = 0;
    }

    int Uses() const noexcept { return mContext ? mUses : 0; }

private:
    // Whether the context came out of its last parse holding more than a kept
    // one may: a large dictionary, or tables grown for a document's many
    // attributes on one element, namespaces or nesting.
    bool Oversized() const noexcept
    {
        const int tables[] = {mContext->maxatts, mContext->nsMax, mContext->nodeMax, mContext->nameMax,
                              mContext->spaceMax};
        for (const int entries : tables)
            if (entries > kKeptTableEntries)
                return true;
        return !mContext->dict || xmlDictGetUsage(mContext->dict) > kKeptDictionaryBytes;
    }

    bool SameMemoryFunctions() const noexcept
    {
        xmlFreeFunc free = nullptr;
        xmlMallocFunc malloc = nullptr;
        xmlReallocFunc realloc = nullptr;
        xmlStrdupFunc strdup = nullptr;
        xmlMemGet(&free, &malloc, &realloc, &strdup);
        return free == mFree && malloc == mMalloc && realloc == mRealloc && strdup == mStrdup;
    }

    xmlParserCtxtPtr mContext = nullptr;
    int mOptions = 0; // the options it parses with
    int mUses = 0;    // parses it has served
    // libxml2's memory functions when it was made.
    xmlFreeFunc mFree = nullptr;
    xmlMallocFunc mMalloc = nullptr;
    xmlReallocFunc mRealloc = nullptr;
    xmlStrdupFunc mStrdup = nullptr;
};

#if defined(_WIN32)
// Windows runs no destructor of a DLL's thread_local object when the thread
// ends (mingw-w64's runtime never does), but a fiber-local slot's callback runs
// then: the thread's context lives on the heap behind such a slot.
void WINAPI FreeKept(void* kept) { delete static_cast<KeptContext*>(kept); }

/// The calling thread's kept context; null when none can be had.
KeptContext* ThreadKept() noexcept
{
    static const DWORD slot = FlsAlloc(FreeKept);
    if (slot == FLS_OUT_OF_INDEXES)
        return nullptr;
    auto* kept = static_cast<KeptContext*>(FlsGetValue(slot));
    if (!kept) {
        kept = new (std::nothrow) KeptContext;
        if (kept && !FlsSetValue(slot, kept)) {
            delete kept;
            kept = nullptr;
        }
    }
    return kept;
}
#else
/// The calling thread's kept context, freed when the thread ends.
KeptContext* ThreadKept() noexcept
{
    thread_local KeptContext kept;
    return &kept;
}
#endif

// Parses bytes into a complete document, or null. Without a context of the
// caller's, a document of up to kKeptDocumentBytes parses on the thread's kept
// context, without a dictionary shared with the document (the document's names
// are its own, so freeing it takes no lock).
xmlDocPtr Parse(const std::string& bytes, int options, xmlParserCtxtPtr context)
{
    bool kept = false;
    // A long document parses on a context of its own with the dictionary its
    // names then share: per name that saves more than the lock costs per parse.
    const bool own = !context && bytes.size() > kKeptDocumentBytes;
    KeptContext* const keeper = context || own ? nullptr : ThreadKept();
    xmlParserCtxtPtr parser = context ? context : keeper ? keeper->Take(options, kept) : xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    // A context starts with the host's process defaults (entity substitution,
    // DTD loading, validation) as option bits that the options given to the
    // read only add to; clearing them keeps those defaults out of this parse.
    parser->options = 0;
    const int noDictionary = keeper ? XML_PARSE_NODICT : 0;
    xmlDocPtr doc = xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                      (options & kCallerOptions) | kForcedOptions | noDictionary);
    // libxml2 may run out of memory and still call a partial document well-formed.
    const bool complete = doc && parser->wellFormed && parser->errNo != XML_ERR_NO_MEMORY;
    if (keeper)
        keeper->Give(parser, kept, complete && !tOutOfMemory);
    else if (!context)
        xmlFreeParserCtxt(parser);
    if (complete)
        return doc;
    xmlFreeDoc(doc);
    return nullptr;
}

// libxml2 takes a NUL character for the end of its input and parses only what
// stands before it, so a document followed by a NUL and anything at all would
// be read as well-formed. XML allows no NUL anywhere: such a file is refused.
// In UTF-16, told by its byte order mark, a NUL is a code unit of two zero bytes.
bool HoldsNoNul(const std::string& bytes)
{
    const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                             (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
    if (!utf16)
        return bytes.find('\0') == std::string::npos;
    if (bytes.size() % 2 != 0)
        return false;
    for (std::size_t i = 2; i < bytes.size(); i += 2)
        if (bytes[i] == '\0' && bytes[i + 1] == '\0')
            return false;
    return true;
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

// Whether every attribute of the elements in root's tree reads in full within
// one budget for the whole document.
bool AttributesReadable(const xmlNode* root)
{
    std::size_t budget = kMaxAttributeBudget;
    for (const xmlNode* element = root; element; element = NextElement(element, root))
        for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
            if (!ExpandText(attribute->children, 0, budget, nullptr))
                return false;
    return true;
}

// The element's own attribute of that name without a namespace, or null.
const xmlAttr* FindAttribute(const xmlNode* node, const char* name)
{
    if (!node || !name || node->type != XML_ELEMENT_NODE)
        return nullptr;
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
        if (attribute->type == XML_ATTRIBUTE_NODE && !attribute->ns &&
            xmlStrEqual(attribute->name, reinterpret_cast<const xmlChar*>(name)))
            return attribute;
    return nullptr;
}

} // namespace

_xmlNode* XmlHelper::getFileRootNode(const char* fileName, int options, _xmlParserCtxt* context) noexcept
{
    try {
        std::string bytes;
        if (!ReadRegularFile(fileName, kMaxDocumentBytes, bytes) || !HoldsNoNul(bytes))
            return nullptr;
        // libxml2's first initialisation is not safe against a second thread doing the same.
        static std::once_flag initialised;
        std::call_once(initialised, xmlInitParser);
        xmlDocPtr doc = nullptr;
        {
            const QuietParse quiet;
            doc = Parse(bytes, options, context);
            if (doc && quiet.OutOfMemory()) {
                xmlFreeDoc(doc);
                doc = nullptr;
            }
        }
        xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
        if (root && AttributesReadable(root))
            return root;
        xmlFreeDoc(doc);
    } catch (...) {
        // Out of memory while reading the file.
    }
    return nullptr;
}

_xmlNode* XmlHelper::findFirstNode(_xmlNode* start, const char* name) noexcept
{
    if (!start || !name || (start->type != XML_ELEMENT_NODE && start->type != XML_DOCUMENT_NODE))
        return nullptr;
    const xmlChar* wanted = reinterpret_cast<const xmlChar*>(name);
    for (const xmlNode* node = start; node; node = NextElement(node, start))
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, wanted))
            return const_cast<xmlNode*>(node);
    return nullptr;
}

bool XmlHelper::hasProp(_xmlNode* node, const char* name) noexcept { return FindAttribute(node, name) != nullptr; }

KString XmlHelper::getStringProp(_xmlNode* node, const char* name, const char* defaultValue)
{
    const xmlAttr* attribute = FindAttribute(node, name);
    if (!attribute) {
        const char* text = defaultValue ? defaultValue : "";
        return KString(text, std::strlen(text));
    }
    // Most attributes are one text node: their text needs no copy of its own.
    const xmlNode* const only = attribute->children;
    if (only && only->type == XML_TEXT_NODE && !only->next) {
        const char* const text = reinterpret_cast<const char*>(only->content);
        const std::size_t length = text ? std::strlen(text) : 0;
        if (length < kMaxAttributeBudget)
            return KString(text ? text : "", length);
    }
    std::string text;
    std::size_t budget = kMaxAttributeBudget;
    if (!ExpandText(attribute->children, 0, budget, &text))
        throw std::length_error("attribute text cannot be read in full");
    return KString(text.data(), text.size());
}

void XmlHelper::freeXmlDoc(_xmlNode* node) noexcept
{
    if (node)
        xmlFreeDoc(node->doc);
}

void DropKeptParserContext() noexcept
{
    if (KeptContext* const kept = ThreadKept())
        kept->Drop();
}

int KeptParserContextUses() noexcept
{
    const KeptContext* const kept = ThreadKept();
    return kept ? kept->Uses() : 0;
}

} // namespace sornsdk_cm_infra

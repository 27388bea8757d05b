#include "KelSorn/platform/sdk/XmlHelper.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "KelSorn/xml/XmlSafety.h"
#include "standins/files/FileReading.h"
#include "standins/files/KeptFile.h"
#include "standins/sdk/CallRecord.h"
#include "standins/sdk/KeptParserContext.h"

namespace sornsdk_cm_infra {

namespace {

namespace Xml = Kel::Sorn::Xml;

/// Parser options a caller may choose: none of them loads, expands or recovers.
constexpr int kCallerOptions = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NSCLEAN | XML_PARSE_COMPACT |
                               XML_PARSE_BIG_LINES | XML_PARSE_OLD10 | XML_PARSE_PEDANTIC;
/// Options every parse gets: no network access, no reports.
constexpr int kForcedOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Xml::PlainDocumentScan over bytes held whole.
bool PlainDocumentBytes(const std::string& bytes) noexcept
{
    Xml::PlainDocumentScan scan;
    return scan.Take(bytes.data(), bytes.size()) && scan.Plain();
}

// The first element of that name, depth first in document order from start
// itself, or null. Only elements are entered, never entity references.
xmlNode* FindElement(xmlNode* start, const char* name) noexcept
{
    if (!start || !name || (start->type != XML_ELEMENT_NODE && start->type != XML_DOCUMENT_NODE))
        return nullptr;
    const xmlChar* wanted = reinterpret_cast<const xmlChar*>(name);
    for (const xmlNode* node = start; node; node = Xml::NextElement(node, start))
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, wanted))
            return const_cast<xmlNode*>(node);
    return nullptr;
}

// The attribute's text into out, internal entities expanded, within the budget
// the library reads a whole document's attributes in; false, with out partly
// written, when it does not read in full. Throws std::bad_alloc.
bool AttributeText(const xmlAttr* attribute, std::string& out)
{
    std::size_t budget = Xml::kMaxDocumentBytes;
    return Xml::AttributeReadable(attribute, budget, &out);
}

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

// What the calling thread keeps between the documents the SDK reads for it:
// its parser context, and the document last read, open (reading the same file
// again then opens and closes no descriptor, whose table all threads share).
struct ThreadKeeping {
    KeptContext parser;
    Kel::Native::KeptFile file;
};

#if defined(_WIN32)
// Windows runs no destructor of a DLL's thread_local object when the thread
// ends (mingw-w64's runtime never does), but a fiber-local slot's callback runs
// then: what the thread keeps lives on the heap behind such a slot.
void WINAPI FreeKept(void* kept) { delete static_cast<ThreadKeeping*>(kept); }

/// What the calling thread keeps; null when nothing can be had.
ThreadKeeping* ThreadKept() noexcept
{
    static const DWORD slot = FlsAlloc(FreeKept);
    if (slot == FLS_OUT_OF_INDEXES)
        return nullptr;
    auto* kept = static_cast<ThreadKeeping*>(FlsGetValue(slot));
    if (!kept) {
        kept = new (std::nothrow) ThreadKeeping;
        if (kept && !FlsSetValue(slot, kept)) {
            delete kept;
            kept = nullptr;
        }
    }
    return kept;
}
#else
/// What the calling thread keeps, freed when the thread ends.
ThreadKeeping* ThreadKept() noexcept
{
    thread_local ThreadKeeping kept;
    return &kept;
}
#endif

// Parses bytes into a complete document, or null. thread is what the calling
// thread keeps (null when it has nothing). Without a context of the caller's, a
// document of up to kKeptDocumentBytes parses on the thread's kept context,
// without a dictionary shared with the document (the document's names are its
// own, so freeing it takes no lock).
xmlDocPtr Parse(const std::string& bytes, int options, xmlParserCtxtPtr context, ThreadKeeping* thread,
                const Xml::QuietLibxml2& quiet)
{
    bool kept = false;
    // A long document parses on a context of its own with the dictionary its
    // names then share: per name that saves more than the lock costs per parse.
    const bool own = !context && bytes.size() > kKeptDocumentBytes;
    KeptContext* const keeper = thread && !context && !own ? &thread->parser : nullptr;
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
        keeper->Give(parser, kept, complete && !quiet.OutOfMemory());
    else if (!context)
        xmlFreeParserCtxt(parser);
    if (complete)
        return doc;
    xmlFreeDoc(doc);
    return nullptr;
}

} // namespace

_xmlNode* XmlHelper::getFileRootNode(const char* fileName, int options, _xmlParserCtxt* context) noexcept
{
    CallRecord::Record(fileName, options, context);
    try {
        std::string bytes;
        ThreadKeeping* const thread = ThreadKept();
        const bool read = thread ? thread->file.Read(fileName, Xml::kMaxDocumentBytes, bytes)
                                 : Kel::Native::ReadRegularFile(fileName, Xml::kMaxDocumentBytes, bytes);
        if (!read || !PlainDocumentBytes(bytes))
            return nullptr;
        xmlDocPtr doc = nullptr;
        {
            const Xml::QuietLibxml2 quiet;
            doc = Parse(bytes, options, context, thread, quiet);
            if (doc && quiet.OutOfMemory()) {
                xmlFreeDoc(doc);
                doc = nullptr;
            }
        }
        xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
        if (root && Xml::AttributesReadable(root))
            return root;
        xmlFreeDoc(doc);
    } catch (...) {
        // Out of memory while reading the file.
    }
    return nullptr;
}

_xmlNode* XmlHelper::findFirstNode(_xmlNode* start, const char* name) noexcept
{
    return FindElement(start, name);
}

// As libxml2 answers an attribute: the element's own of that local name, in
// any namespace, or else a default that the document's internal DTD subset
// declares for it.
bool XmlHelper::hasProp(_xmlNode* node, const char* name) noexcept
{
    return node && name && xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

KString XmlHelper::getStringProp(_xmlNode* node, const char* name, const char* defaultValue)
{
    const xmlAttr* attribute = node && name ? xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) : nullptr;
    if (attribute && attribute->type == XML_ATTRIBUTE_DECL) {
        const auto* const declared = reinterpret_cast<const xmlAttribute*>(attribute);
        const char* const text = reinterpret_cast<const char*>(declared->defaultValue);
        const std::size_t length = text ? std::strlen(text) : 0;
        if (length >= Xml::kMaxDocumentBytes)
            throw std::length_error("attribute text cannot be read in full");
        return KString(text ? text : "", length);
    }
    if (!attribute) {
        const char* text = defaultValue ? defaultValue : "";
        return KString(text, std::strlen(text));
    }
    // Most attributes are one text node: their text needs no copy of its own.
    const xmlNode* const only = attribute->children;
    if (only && only->type == XML_TEXT_NODE && !only->next) {
        const char* const text = reinterpret_cast<const char*>(only->content);
        const std::size_t length = text ? std::strlen(text) : 0;
        if (length < Xml::kMaxDocumentBytes)
            return KString(text ? text : "", length);
    }
    std::string text;
    if (!AttributeText(attribute, text))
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
    if (ThreadKeeping* const kept = ThreadKept())
        kept->parser.Drop();
}

int KeptParserContextUses() noexcept
{
    const ThreadKeeping* const kept = ThreadKept();
    return kept ? kept->parser.Uses() : 0;
}

} // namespace sornsdk_cm_infra

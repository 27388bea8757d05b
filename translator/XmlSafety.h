// What makes a libxml2 bindings document safe to read whichever SDK parses it:
// checks of the file before it is parsed and of the document after, and a guard
// that keeps libxml2 quiet and at its plain parser defaults meanwhile. Internal:
// shared by the translator library and the SDK stand-in, never installed.
#pragma once
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <string>

namespace Kel {
namespace Sorn {
namespace Xml {

/// Largest bindings file read: 4 MiB, far above any real one (a few hundred bytes).
constexpr std::size_t kMaxDocumentBytes = 4u << 20;

/// Whether a parser may be handed bytes as a whole document: they hold no NUL
/// (a zero code unit in UTF-16, told by its byte order mark) and are no gzip or
/// xz stream, which a parser reading a file would inflate.
bool PlainDocumentBytes(const std::string& bytes) noexcept;

/// Whether every attribute of the elements in root's tree reads in full, within
/// one budget of kMaxDocumentBytes for the whole document, from the document
/// alone: only text and references to internal entities, nested at most 16 deep.
bool AttributesReadable(const xmlNode* root) noexcept;

/// The attribute's text into out, internal entities expanded; false, with out
/// partly written, when it does not read in full within the budget. Throws
/// std::bad_alloc.
bool AttributeText(const xmlAttr* attribute, std::string& out);

/// The element's own attribute of that name without a namespace, or null; DTD
/// defaults are no attribute of the element.
const xmlAttr* OwnAttribute(const xmlNode* element, const char* name) noexcept;

/// The first element of that name, depth first in document order from start
/// itself, or null. Only elements are entered, never entity references.
xmlNode* FindElement(xmlNode* start, const char* name) noexcept;

/// Where libxml2 keeps one thread's error handlers and parser defaults.
struct SettingAddresses {
    xmlGenericErrorFunc* generic = nullptr;
    void** genericContext = nullptr;
    xmlStructuredErrorFunc* structured = nullptr;
    void** structuredContext = nullptr;
    int* defaults[6] = {};
};

/// While it lives, libxml2 reports nothing on the calling thread and parses with
/// its plain defaults (no entity substitution, no external DTD, no validation),
/// whatever the host set; then the thread's error handlers, last error and
/// parser defaults are put back as they were.
class QuietLibxml2 {
public:
    QuietLibxml2() noexcept;
    ~QuietLibxml2();
    QuietLibxml2(const QuietLibxml2&) = delete;
    QuietLibxml2& operator=(const QuietLibxml2&) = delete;

    /// Whether libxml2 ran out of memory since construction; it may then have
    /// dropped parts of a document without failing the parse.
    bool OutOfMemory() const noexcept;

private:
    // Where the calling thread keeps each setting; libxml2 answers each address
    // through a call of its own, so the thread's are remembered and only asked
    // again when the first one changes.
    SettingAddresses mAt;

    xmlGenericErrorFunc mGeneric;
    void* mGenericContext;
    xmlStructuredErrorFunc mStructured;
    void* mStructuredContext;
    int mDefaults[6];
    xmlError mLastError;
};

} // namespace Xml
} // namespace Sorn
} // namespace Kel

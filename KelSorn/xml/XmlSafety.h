// What makes a libxml2 bindings document safe to read whichever SDK parses it:
// checks of the file before it is parsed and of the document after, and a guard
// that keeps libxml2 quiet and at its plain parser defaults meanwhile. Internal:
// shared by the translator library and the SDK stand-in, never installed.
#pragma once
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <string>

#include "KelSorn/os/ByteSink.h"

namespace Kel {
namespace Sorn {
namespace Xml {

/// Largest bindings file read: 4 MiB, far above any real one (a few hundred bytes).
constexpr std::size_t kMaxDocumentBytes = 4u << 20;

/// Whether a parser may be handed a file's bytes as a whole document, taken a
/// chunk at a time: they hold no NUL (a zero code unit in UTF-16, told by its
/// byte order mark) and are no gzip stream, which a parser reading a file would
/// inflate. An xz stream's magic holds a NUL.
class PlainDocumentScan final : public Native::ByteSink {
public:
    bool Take(const char* bytes, std::size_t count) noexcept override;
    /// Whether all the bytes taken form a plain document.
    bool Plain() const noexcept { return !mRefused && (!mUtf16 || mOffset % 2 == 0); }

private:
    std::size_t mOffset = 0; // bytes taken so far
    unsigned char mFirst = 0; // the first byte, until the second decides the encoding
    unsigned char mLow = 0;   // in UTF-16, the first byte of the code unit being taken
    bool mUtf16 = false;
    bool mRefused = false;
};

/// Whether every attribute of the elements in root's tree reads in full, within
/// one budget of kMaxDocumentBytes for the whole document, from the document
/// alone: only text and references to internal entities, nested at most 16 deep.
bool AttributesReadable(const xmlNode* root) noexcept;

/// Whether the attribute reads in full within budget, as AttributesReadable
/// reads each: every node visited and every byte takes one from budget. With
/// text, appends the attribute's text to it, internal entities expanded (partly
/// written on failure); throws std::bad_alloc then.
bool AttributeReadable(const xmlAttr* attribute, std::size_t& budget, std::string* text);

/// The element after node in document order within top's subtree, or null.
/// Only elements are entered, never entity references or the DTD.
const xmlNode* NextElement(const xmlNode* node, const xmlNode* top) noexcept;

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

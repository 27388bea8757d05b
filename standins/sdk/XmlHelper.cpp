#include "platform/sdk/XmlHelper.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "os/RegularFile.h"
#include "standins/sdk/CallRecord.h"
#include "translator/XmlSafety.h"

namespace sornsdk_cm_infra {

namespace {

namespace Xml = Kel::Sorn::Xml;

/// Parser options a caller may choose: none of them loads, expands or recovers.
constexpr int kCallerOptions = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NSCLEAN | XML_PARSE_COMPACT |
                               XML_PARSE_BIG_LINES | XML_PARSE_OLD10 | XML_PARSE_PEDANTIC;
/// Options every parse gets: no network access, no reports.
constexpr int kForcedOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Parses bytes into a complete document, or null.
xmlDocPtr Parse(const std::string& bytes, int options, xmlParserCtxtPtr context)
{
    xmlParserCtxtPtr own = context ? nullptr : xmlNewParserCtxt();
    xmlParserCtxtPtr parser = context ? context : own;
    if (!parser)
        return nullptr;
    // A context starts with the host's process defaults (entity substitution,
    // DTD loading, validation) as option bits that the options given to the
    // read only add to; clearing them keeps those defaults out of this parse.
    parser->options = 0;
    xmlDocPtr doc = xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                      (options & kCallerOptions) | kForcedOptions);
    // libxml2 may run out of memory and still call a partial document well-formed.
    const bool complete = doc && parser->wellFormed && parser->errNo != XML_ERR_NO_MEMORY;
    if (own)
        xmlFreeParserCtxt(own);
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
        if (!Kel::Native::ReadRegularFile(fileName, Xml::kMaxDocumentBytes, bytes) || !Xml::PlainDocumentBytes(bytes))
            return nullptr;
        xmlDocPtr doc = nullptr;
        {
            const Xml::QuietLibxml2 quiet;
            doc = Parse(bytes, options, context);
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
    return Xml::FindElement(start, name);
}

bool XmlHelper::hasProp(_xmlNode* node, const char* name) noexcept { return Xml::OwnAttribute(node, name) != nullptr; }

KString XmlHelper::getStringProp(_xmlNode* node, const char* name, const char* defaultValue)
{
    const xmlAttr* attribute = Xml::OwnAttribute(node, name);
    if (!attribute) {
        const char* text = defaultValue ? defaultValue : "";
        return KString(text, std::strlen(text));
    }
    std::string text;
    if (!Xml::AttributeText(attribute, text))
        throw std::length_error("attribute text cannot be read in full");
    return KString(text.data(), text.size());
}

void XmlHelper::freeXmlDoc(_xmlNode* node) noexcept
{
    if (node)
        xmlFreeDoc(node->doc);
}

} // namespace sornsdk_cm_infra

// The plain SDK that a platform team might ship: libxml2 used as its manual
// shows, with no protection of its own. Tests run the translator library
// against it, in place of the default SDK, to show that what keeps a hostile
// bindings document harmless is the library's own doing.
#include "KelSorn/platform/sdk/XmlHelper.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

#include "standins/sdk/CallRecord.h"

namespace sornsdk_cm_infra {

_xmlNode* XmlHelper::getFileRootNode(const char* fileName, int options, _xmlParserCtxt* context) noexcept
{
    CallRecord::Record(fileName, options, context);
    xmlDocPtr doc = xmlReadFile(fileName, nullptr, options);
    if (!doc)
        return nullptr;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root)
        xmlFreeDoc(doc);
    return root;
}

_xmlNode* XmlHelper::findFirstNode(_xmlNode* start, const char* name) noexcept
{
    if (!start || !name)
        return nullptr;
    if (start->type == XML_ELEMENT_NODE && xmlStrEqual(start->name, reinterpret_cast<const xmlChar*>(name)))
        return start;
    for (xmlNode* child = start->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            if (xmlNode* found = findFirstNode(child, name))
                return found;
    return nullptr;
}

bool XmlHelper::hasProp(_xmlNode* node, const char* name) noexcept
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

KString XmlHelper::getStringProp(_xmlNode* node, const char* name, const char* defaultValue)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) {
        const char* text = defaultValue ? defaultValue : "";
        return KString(text, std::strlen(text));
    }
    const char* text = reinterpret_cast<const char*>(value);
    KString copy(text, std::strlen(text));
    xmlFree(value);
    return copy;
}

void XmlHelper::freeXmlDoc(_xmlNode* node) noexcept
{
    if (node)
        xmlFreeDoc(node->doc);
}

} // namespace sornsdk_cm_infra

/*
 * Finds one material's bindings document, checks and reads it with plain POSIX calls, and parses
 * it with libxml2. MaterialFloor chains four steps with &&, so the first failure ends the work
 * with false. Only the file name passes from the scan to the read, so each opens the file and
 * checks its type for itself; the parse works on the bytes of the read alone. The state kept
 * between calls is one parser context per thread.
 */
#include "bench/MaterialFloor.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace SornBench {

namespace {

using norvane::platform::core::string::UTF8String;

/// Largest bindings document read.
constexpr std::size_t kMaxBytes = 4u << 20;
/// Without a dictionary shared with the document: libxml2 takes a process-wide
/// lock to reference and release a shared one, which threads would queue on.
constexpr int kParseOptions =
    XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NODICT;

// Takes the first entry named ImplementationKel: a later one of that name is not tried, even when
// the first does not resolve.
bool Resolve(const Asset& material, UTF8String& file)
{
    const auto* const resolver = norvane::platform::assets::GetIAssetLibraryManager()->GetResolver();
    const auto* const list = material.GetImplementationList();
    if (!list)
        return false;
    bool resolved = false;
    const UTF8String wanted("ImplementationKel");
    const std::int32_t count = list->GetCount();
    for (std::int32_t index = 0; index < count; ++index) {
        UTF8String name;
        list->GetName(index, name);
        if (name != wanted)
            continue;
        UTF8String value;
        list->GetValue(index, value);
        resolved = resolver->Resolve(value, file);
        break;
    }
    // The loop breaks rather than returns so that the list obtained above is released on every
    // outcome.
    list->Release();
    return resolved;
}

// The library's look: a regular file, read to its end, with no NUL in it.
bool Look(const char* file)
{
    struct stat named;
    // Checked by name before the open, so that a FIFO or device seen here is not opened at all;
    // fstat checks again because the name may lead to another file by then.
    if (::stat(file, &named) != 0 || !S_ISREG(named.st_mode) || static_cast<std::size_t>(named.st_size) > kMaxBytes)
        return false;
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened;
    bool plain = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    char chunk[16 * 1024];
    for (off_t offset = 0; plain;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
        // Zero is the end of the file, negative an error: only a scan that reached the end passes.
        if (got <= 0) {
            plain = got == 0;
            break;
        }
        plain = std::memchr(chunk, 0, static_cast<std::size_t>(got)) == nullptr;
        offset += got;
    }
    ::close(fd);
    return plain;
}

// The SDK's read of the whole file.
bool Read(const char* file, std::string& bytes)
{
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened;
    bool read = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                static_cast<std::size_t>(opened.st_size) <= kMaxBytes;
    if (read) {
        bytes.resize(static_cast<std::size_t>(opened.st_size));
        // A short read continues where it stopped: of 200 bytes, 150 read first leaves 50 to ask
        // for at offset 150. An end of file before the recorded size fails the read.
        for (std::size_t done = 0; read && done < bytes.size();) {
            const ssize_t got = ::pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
            read = got > 0;
            done += read ? static_cast<std::size_t>(got) : 0;
        }
    }
    ::close(fd);
    return read;
}

// Searches depth first in document order, a child's whole subtree before its next sibling. The
// starting node itself is not tested, and a null one gives null, which lets Parse nest two
// searches.
xmlNode* FindFirst(xmlNode* node, const char* name)
{
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0)
            return child;
        if (xmlNode* found = FindFirst(child, name))
            return found;
    }
    return nullptr;
}

void Attribute(xmlNode* element, const char* name, UTF8String& out)
{
    // xmlGetProp allocates the text it returns, hence the xmlFree. A missing attribute gives an
    // empty string, not a failure.
    xmlChar* const text = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
}

bool Parse(const std::string& bytes, UTF8String& description, UTF8String& tag)
{
    // One parser context per thread, freed with the thread.
    thread_local const struct Context {
        xmlParserCtxtPtr parser = xmlNewParserCtxt();
        ~Context() { xmlFreeParserCtxt(parser); }
    } kept;
    const xmlParserCtxtPtr context = kept.parser;
    if (!context)
        return false;
    // The cast to int cannot overflow: Read refuses files above kMaxBytes, 4194304 bytes.
    xmlDoc* const document =
        xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, kParseOptions);
    if (!document)
        return false;
    // A document starts with the same fields as a node, children among them, so the search can
    // start from it. Without a desc, both outputs stay as they were.
    xmlNode* const desc = FindFirst(FindFirst(reinterpret_cast<xmlNode*>(document), "bindings"), "desc");
    if (desc) {
        Attribute(desc, "val", description);
        Attribute(desc, "tag", tag);
    }
    xmlFreeDoc(document);
    return desc != nullptr;
}

} // namespace

bool MaterialFloor(const Asset& material, UTF8String& description, UTF8String& tag)
{
    UTF8String file;
    std::string bytes;
    return Resolve(material, file) && Look(file.value()) && Read(file.value(), bytes) &&
           Parse(bytes, description, tag);
}

} // namespace SornBench

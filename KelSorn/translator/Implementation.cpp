#include "KelSorn/translator/Implementation.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "KelSorn/modules/PeerCall.h"
#include "KelSorn/os/RegularFile.h"
#include "KelSorn/platform/assets/AssetInstance.h"
#include "KelSorn/platform/core/UTF8String.h"
#include "KelSorn/platform/sdk/XmlHelper.h"
#include "KelSorn/xml/XmlSafety.h"

namespace Kel {
namespace Sorn {

namespace {

using norvane::platform::assets::IAssetInstance;
using norvane::platform::assets::IAssetLibraryManager;
using norvane::platform::assets::IImplementationList;
using norvane::platform::assets::IResolver;
using norvane::platform::core::string::UTF8String;
using sornsdk_cm_infra::XmlHelper;

/// Parser option that drops blank text between elements (libxml2's XML_PARSE_NOBLANKS).
constexpr int kDropBlankText = 256;

// Gives the implementation list back when the lookup leaves, on every path.
class ListReturn {
public:
    explicit ListReturn(const IImplementationList& list) noexcept : mList(list) {}
    ~ListReturn() { mList.Release(); }
    ListReturn(const ListReturn&) = delete;
    ListReturn& operator=(const ListReturn&) = delete;

private:
    const IImplementationList& mList;
};

// Frees the bindings document when the lookup leaves, on every path.
class DocumentFree {
public:
    explicit DocumentFree(_xmlNode* root) noexcept : mRoot(root) {}
    ~DocumentFree() { XmlHelper::freeXmlDoc(mRoot); }
    DocumentFree(const DocumentFree&) = delete;
    DocumentFree& operator=(const DocumentFree&) = delete;

private:
    _xmlNode* mRoot;
};

// The index of the first entry named name, or -1; the count is read once.
std::int64_t FindEntry(const IImplementationList& list, const UTF8String& name)
{
    const std::int32_t count = list.GetCount();
    for (std::int32_t index = 0; index < count; ++index) {
        // A fresh string each time, so an entry that leaves it unset never
        // matches under a name read before.
        UTF8String entryName;
        list.GetName(index, entryName);
        if (!(entryName != name))
            return index;
    }
    return -1;
}

// Whether the SDK may be handed the file's name: the file is a regular one
// within the size cap, opened without blocking or following into a device or a
// FIFO, and its bytes are a plain document that no parser would stop short in
// or inflate. The SDK opens it again by its name: what lies between the two
// opens is as far as a name allows.
bool PlainBindingsFile(const UTF8String& fileName) noexcept
{
    // A NUL inside the name would open the shorter name before it; "-" is
    // standard input to a parser's file reader.
    if (std::strlen(fileName.value()) != fileName.length() || fileName == "-")
        return false;
    Xml::PlainDocumentScan scan;
    return Native::ScanRegularFile(fileName.value(), Xml::kMaxDocumentBytes, scan) && scan.Plain();
}

// The attribute's text as the SDK answers it, or the empty text when it
// answers that desc has none.
UTF8String ReadAttribute(_xmlNode* desc, const char* name)
{
    if (!XmlHelper::hasProp(desc, name))
        return UTF8String();
    const sornsdk_cm_infra::KString text = XmlHelper::getStringProp(desc, name, nullptr);
    return UTF8String(text.Buffer(), text.Length());
}

bool Lookup(const IAssetInstance& asset, const UTF8String& name, UTF8String& description, UTF8String& tag)
{
    IAssetLibraryManager* const manager = norvane::platform::assets::GetIAssetLibraryManager();
    const IResolver* const resolver = manager ? manager->GetResolver() : nullptr;
    if (!resolver)
        return false;

    const IImplementationList* const list = asset.GetImplementationList();
    if (!list)
        return false;
    const ListReturn giveBack(*list);

    const std::int64_t entry = FindEntry(*list, name);
    if (entry < 0)
        return false;
    UTF8String value;
    list->GetValue(entry, value);
    UTF8String fileName;
    if (!resolver->Resolve(value, fileName))
        return false;
    if (!PlainBindingsFile(fileName))
        return false;

    // Whatever the SDK does with libxml2, it does so quietly and with the plain
    // parser defaults, and the host's libxml2 state is as before afterwards.
    const Xml::QuietLibxml2 quiet;
    _xmlNode* const root = XmlHelper::getFileRootNode(fileName.value(), kDropBlankText, nullptr);
    if (!root)
        return false;
    const DocumentFree freeDocument(root);
    // A parse that ran out of memory may have dropped parts of the document,
    // and the document may ask for more than its attributes can be read in.
    if (quiet.OutOfMemory() || !Xml::AttributesReadable(root))
        return false;
    _xmlNode* const bindings = XmlHelper::findFirstNode(root, "bindings");
    _xmlNode* const desc = bindings ? XmlHelper::findFirstNode(bindings, "desc") : nullptr;
    if (!desc)
        return false;

    // Both texts are read before either out-parameter changes, so a text that
    // cannot be copied leaves both untouched.
    UTF8String descriptionValue = ReadAttribute(desc, "val");
    UTF8String implementationTag = ReadAttribute(desc, "tag");
    // libxml2 out of memory while an SDK put a text together may have left parts out.
    if (quiet.OutOfMemory())
        return false;
    description = std::move(descriptionValue);
    tag = std::move(implementationTag);
    return true;
}

} // namespace

bool GetImplementation(const IAssetInstance& asset, const UTF8String& name, UTF8String& description,
                       UTF8String& tag)
{
    // Copying a text can throw (out of memory), and so can the asset library
    // and the SDK; any of that answers false.
    PeerCalls guard;
    return guard([&] { return Lookup(asset, name, description, tag); });
}

} // namespace Sorn
} // namespace Kel

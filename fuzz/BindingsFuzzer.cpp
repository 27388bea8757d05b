// GetImplementation on arbitrary bindings documents. The input's first byte
// sets libxml2 process defaults as a host might; the rest is written to the
// file that a fixed asset's implementation entry resolves to. The lookup must
// not crash, leak or write to stderr, must leave the out-parameters alone when
// it answers false, and must answer the same for the same file twice.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/globals.h>
#include <libxml/parser.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/WriteFile.h"
#include "standins/assets/Asset.h"
#include "tests/support/ImplementationAnswer.h"

namespace {

using norvane::platform::assets::Asset;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bindings fuzzer: %s\n", what);
    std::abort();
}

/// A folder of its own for the document, made once per process.
const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/sorn-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            Fail("no temporary folder");
        norvane::platform::assets::Library::SetRoot(pattern);
        return std::string(pattern);
    }();
    return folder;
}

void WriteDocument(const std::uint8_t* data, std::size_t size)
{
    if (!SornFuzz::WriteFile(Folder() + "/bindings.xml", data, size))
        Fail("cannot write the document");
}

using Answer = SornTest::ImplementationAnswer;

// One lookup with standard error sent to a scratch file; true in written when anything arrived there.
Answer Lookup(const Asset& asset, bool& written)
{
    static const int scratch = [] {
        std::FILE* file = std::tmpfile();
        if (!file)
            Fail("no scratch file");
        return fileno(file);
    }();
    if (ftruncate(scratch, 0) != 0)
        Fail("cannot empty the scratch file");
    const int saved = dup(2);
    dup2(scratch, 2);
    const Answer answer = SornTest::LookUpImplementation(asset);
    dup2(saved, 2);
    close(saved);
    struct stat status {};
    written = fstat(scratch, &status) == 0 && status.st_size > 0;
    return answer;
}

/// Process defaults a host may have set before the lookup, chosen by the input's first byte.
class HostDefaults {
public:
    explicit HostDefaults(std::uint8_t bits)
        : mSubstitute(xmlSubstituteEntitiesDefaultValue),
          mLoadExternal(xmlLoadExtDtdDefaultValue),
          mValidate(xmlDoValidityCheckingDefaultValue),
          mKeepBlanks(xmlKeepBlanksDefaultValue)
    {
        xmlSubstituteEntitiesDefaultValue = bits & 1;
        xmlLoadExtDtdDefaultValue = bits & 2 ? XML_DETECT_IDS | XML_COMPLETE_ATTRS : 0;
        xmlDoValidityCheckingDefaultValue = (bits >> 2) & 1;
        xmlKeepBlanksDefaultValue = !((bits >> 3) & 1);
    }
    ~HostDefaults()
    {
        xmlSubstituteEntitiesDefaultValue = mSubstitute;
        xmlLoadExtDtdDefaultValue = mLoadExternal;
        xmlDoValidityCheckingDefaultValue = mValidate;
        xmlKeepBlanksDefaultValue = mKeepBlanks;
    }

private:
    int mSubstitute;
    int mLoadExternal;
    int mValidate;
    int mKeepBlanks;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const HostDefaults host(data[0]);
    WriteDocument(data + 1, size - 1);
    Asset asset;
    asset.SetImplementations({{"ImplementationKel", "bindings.xml"}});

    bool written = false;
    const Answer first = Lookup(asset, written);
    if (written)
        Fail("the lookup wrote to stderr");
    if (!first.found && (first.description != "unset" || first.tag != "unset"))
        Fail("a false answer changed an out-parameter");
    if (!(Lookup(asset, written) == first))
        Fail("two lookups of the same file answered differently");
    if (asset.ListReleases() != 2 || asset.ListQueries() != 2)
        Fail("an implementation list was not given back once");
    return 0;
}

// Reads one bindings document through GetImplementation and prints the answer,
// for tests that run each hostile document in a process of its own.
//   BindingsReader [--host-defaults] <file name>
// The asset's "ImplementationKel" entry resolves to the file name unchanged.
// With --host-defaults, libxml2's process defaults are set first as a host may
// have set them (entity substitution, external DTD loading, validation).
// Output: "true" or "false", the two texts' lengths, a newline, then the texts.
// Exit status 4: the SDK loaded is not the one the reader was built for
// (SORN_TEST_PLAIN_SDK: the plain one or the default).
#include <cstdio>
#include <cstring>
#include <string>

#include "standins/assets/Asset.h"
#include "standins/sdk/CallRecord.h"
#include "tests/support/HostParserDefaults.h"
#include "tests/support/ImplementationAnswer.h"

namespace {

using norvane::platform::assets::IResolver;
using norvane::platform::core::string::UTF8String;

class AsIs final : public IResolver {
public:
    explicit AsIs(const char* fileName) : mFileName(fileName) {}
    bool Resolve(const UTF8String&, UTF8String& fileName) const override
    {
        fileName = mFileName;
        return true;
    }

private:
    const char* mFileName;
};

} // namespace

int main(int argc, char** argv)
{
    const bool setHostDefaults = argc > 1 && std::strcmp(argv[1], "--host-defaults") == 0;
    const int at = setHostDefaults ? 2 : 1;
    if (at + 1 != argc)
        return 2;
    const SornTest::HostParserDefaults hostDefaults(setHostDefaults);
    if (sornsdk_cm_infra::CallRecord::IsPlainSdk() != SORN_TEST_PLAIN_SDK)
        return 4; // not the SDK this reader was built to run on
    AsIs resolver(argv[at]);
    norvane::platform::assets::Library::SetResolver(&resolver);
    norvane::platform::assets::Asset asset;
    asset.SetImplementations({{"ImplementationKel", "document"}});
    const SornTest::ImplementationAnswer answer = SornTest::LookUpImplementation(asset);
    std::printf("%s %zu %zu\n", answer.found ? "true" : "false", answer.description.size(), answer.tag.size());
    std::fwrite(answer.description.data(), 1, answer.description.size(), stdout);
    std::fwrite(answer.tag.data(), 1, answer.tag.size(), stdout);
    norvane::platform::assets::Library::SetResolver(nullptr);
    return std::fflush(stdout) == 0 ? 0 : 3;
}

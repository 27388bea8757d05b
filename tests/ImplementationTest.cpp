#include <gtest/gtest.h>

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#if defined(_WIN32)
#include <winsock2.h> // before windows.h, which would bring the older socket header
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "KelSorn/standins/assets/Asset.h"
#include "KelSorn/standins/sdk/CallRecord.h"
#include "KelSorn/tests/support/CountingAllocator.h"
#include "KelSorn/tests/support/HostParserDefaults.h"
#include "KelSorn/tests/support/ImplementationAnswer.h"
#include "KelSorn/tests/support/LoopbackListener.h"
#include "KelSorn/tests/support/StderrCapture.h"
#include "KelSorn/tests/support/TempFolder.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

namespace fs = std::filesystem;
using norvane::platform::assets::Asset;
using norvane::platform::assets::IResolver;
using norvane::platform::core::string::UTF8String;
namespace Library = norvane::platform::assets::Library;
using SornTest::TempFolder;

const char* const kName = "ImplementationKel";

using Answer = SornTest::ImplementationAnswer;
using SornTest::kNotFound;

Answer Lookup(const Asset& asset) { return SornTest::LookUpImplementation(asset); }

// Resolves values inside the folder and records what it was asked. "refuse"
// is not resolved; "raw:<name>" resolves to <name> unchanged.
class RecordingResolver final : public IResolver {
public:
    explicit RecordingResolver(const TempFolder& folder) : mFolder(folder) {}

    bool Resolve(const UTF8String& value, UTF8String& fileName) const override
    {
        asked.push_back(value.string());
        const std::string text = value.string();
        if (text == "refuse")
            return false;
        fileName = text.rfind("raw:", 0) == 0 ? text.substr(4).c_str() : mFolder.Path(text).c_str();
        return true;
    }

    mutable std::vector<std::string> asked;

private:
    const TempFolder& mFolder;
};

class ImplementationTest : public ::testing::Test {
protected:
    void SetUp() override { mPrevious = Library::SetResolver(&resolver); }
    void TearDown() override { Library::SetResolver(mPrevious); }

    TempFolder folder;
    RecordingResolver resolver{folder};
    Asset asset;

private:
    IResolver* mPrevious = nullptr;
};

struct LookupCase {
    const char* why;
    std::optional<std::vector<Asset::Entry>> entries; // none: the asset has no list
    Answer expected;
    std::vector<std::string> resolved;
};

TEST_F(ImplementationTest, FollowsTheFirstMatchingEntryToItsDescElement)
{
    folder.Write("full.xml", R"(<bindings><desc val="V" tag="T"/></bindings>)");
    folder.Write("first.xml", R"(<bindings><desc tag="first"/></bindings>)");
    folder.Write("second.xml", R"(<bindings><desc val="second" tag="second"/></bindings>)");
    folder.Write("bare.xml", R"(<bindings><desc/></bindings>)");
    folder.Write("nodesc.xml", R"(<bindings><other val="V" tag="T"/></bindings>)");
    folder.Write("nobindings.xml", R"(<root><desc val="V" tag="T"/></root>)");
    folder.Write("malformed.xml", R"(<bindings><desc val="V" tag="T"></bindings>)");
    folder.Write("blank.xml", "\n  <root>\n\t<bindings>\n   <!-- note -->\n   <desc  val=\"V\"\n tag=\"T\" />"
                              "\n  </bindings>\n</root>\n");
    folder.Write("order.xml", R"(<root><desc tag="outside"/><bindings><a><desc tag="nested"/></a><desc tag="later"/>)"
                              R"(</bindings><bindings><desc tag="second bindings"/></bindings></root>)");
    folder.Write("entities.xml", R"(<!DOCTYPE bindings [<!ENTITY kel "Kel"><!ENTITY two "&kel;&kel;">]>)"
                                 R"(<bindings><desc val="a&amp;b&#x3C;" tag="Impl&two;"/></bindings>)");
    folder.Write("utf8.xml", "<bindings><desc val=\"\xC3\x9C\" tag=\"\xE2\x82\xAC\"/></bindings>");

    const std::vector<LookupCase> cases = {
        {"no list: nothing resolved", std::nullopt, kNotFound, {}},
        {"empty list: given back once", std::vector<Asset::Entry>{}, kNotFound, {}},
        {"names compare exactly", std::vector<Asset::Entry>{{"implementationKel", "full.xml"}, {"Other", "full.xml"}},
         kNotFound, {}},
        {"the first of two entries is used, the second never resolved",
         std::vector<Asset::Entry>{{"Other", "second.xml"}, {kName, "first.xml"}, {kName, "second.xml"}},
         {true, "", "first"}, {"first.xml"}},
        {"resolver refuses", std::vector<Asset::Entry>{{kName, "refuse"}}, kNotFound, {"refuse"}},
        {"both attributes", std::vector<Asset::Entry>{{kName, "full.xml"}}, {true, "V", "T"}, {"full.xml"}},
        {"tag without val", std::vector<Asset::Entry>{{kName, "first.xml"}}, {true, "", "first"}, {"first.xml"}},
        {"neither attribute", std::vector<Asset::Entry>{{kName, "bare.xml"}}, {true, "", ""}, {"bare.xml"}},
        {"bindings without desc", std::vector<Asset::Entry>{{kName, "nodesc.xml"}}, kNotFound, {"nodesc.xml"}},
        {"desc without bindings", std::vector<Asset::Entry>{{kName, "nobindings.xml"}}, kNotFound,
         {"nobindings.xml"}},
        {"missing file", std::vector<Asset::Entry>{{kName, "missing.xml"}}, kNotFound, {"missing.xml"}},
        {"malformed XML", std::vector<Asset::Entry>{{kName, "malformed.xml"}}, kNotFound, {"malformed.xml"}},
        {"blank text and comments change nothing", std::vector<Asset::Entry>{{kName, "blank.xml"}},
         {true, "V", "T"}, {"blank.xml"}},
        {"depth first in document order, inside the first bindings only",
         std::vector<Asset::Entry>{{kName, "order.xml"}}, {true, "", "nested"}, {"order.xml"}},
        {"references and internal entities are expanded", std::vector<Asset::Entry>{{kName, "entities.xml"}},
         {true, "a&b<", "ImplKelKel"}, {"entities.xml"}},
        {"UTF-8 text is copied byte for byte", std::vector<Asset::Entry>{{kName, "utf8.xml"}},
         {true, "\xC3\x9C", "\xE2\x82\xAC"}, {"utf8.xml"}},
    };

    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.why);
        Asset subject;
        if (c.entries)
            subject.SetImplementations(*c.entries);
        resolver.asked.clear();
        const int managerRequests = Library::ManagerRequests();
        // The lookup takes no block from the object model, so it can leak none.
        SornTest::CountingAllocator allocator;
        allocator.FailFrom(0);
        SornTest::StderrCapture stderrCapture(folder.Path("stderr.txt"));

        EXPECT_EQ(Lookup(subject), c.expected);

        EXPECT_EQ(stderrCapture.Text(), "");
        EXPECT_EQ(allocator.Requests(), 0);
        EXPECT_EQ(Library::ManagerRequests() - managerRequests, 1) << "the manager is asked first, every call";
        EXPECT_EQ(subject.ListQueries(), 1);
        EXPECT_EQ(subject.ListReleases(), c.entries ? 1 : 0);
        EXPECT_EQ(resolver.asked, c.resolved);
        EXPECT_EQ(subject.ValueReads(), static_cast<int>(c.resolved.size()));
    }
}

TEST_F(ImplementationTest, EveryCallReadsTheDocumentAfresh)
{
    asset.SetImplementations({{kName, "b.xml"}});
    folder.Write("b.xml", R"(<bindings><desc tag="one"/></bindings>)");
    EXPECT_EQ(Lookup(asset), (Answer{true, "", "one"}));
    folder.Write("b.xml", R"(<bindings><desc tag="two"/></bindings>)");
    EXPECT_EQ(Lookup(asset), (Answer{true, "", "two"}));
    EXPECT_EQ(resolver.asked.size(), 2u);
    EXPECT_EQ(asset.ListReleases(), 2);
}

// The SDK reads the file the resolver named, dropping blank text (option 256),
// with no parser context of the caller's; and it is the SDK this build runs on.
TEST_F(ImplementationTest, SdkIsHandedTheFileNameOption256AndNoContext)
{
    namespace CallRecord = sornsdk_cm_infra::CallRecord;
    EXPECT_EQ(CallRecord::IsPlainSdk(), SORN_TEST_PLAIN_SDK != 0);
    folder.Write("b.xml", R"(<bindings><desc tag="t"/></bindings>)");
    asset.SetImplementations({{kName, "b.xml"}});
    const int before = CallRecord::LastRootNodeCall().calls;
    EXPECT_EQ(Lookup(asset), (Answer{true, "", "t"}));
    const CallRecord::RootNodeCall call = CallRecord::LastRootNodeCall();
    EXPECT_EQ(call.calls - before, 1);
    EXPECT_EQ(call.fileName, folder.Path("b.xml"));
    EXPECT_EQ(call.options, 256);
    EXPECT_EQ(call.context, nullptr);
}

// libxml2's allocation functions, failing the one allocation numbered gFailAt.
std::atomic<long> gAllocations{0};
std::atomic<long> gFailAt{-1};

bool FailNow() { return gAllocations++ == gFailAt.load(); }
void* FailingMalloc(std::size_t size) { return FailNow() ? nullptr : std::malloc(size); }
void* FailingRealloc(void* block, std::size_t size) { return FailNow() ? nullptr : std::realloc(block, size); }
char* FailingStrdup(const char* text)
{
    if (FailNow())
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    return copy ? static_cast<char*>(std::memcpy(copy, text, size)) : nullptr;
}

TEST_F(ImplementationTest, RunningOutOfMemoryNeverGivesAPartialText)
{
    // Entities, a DTD and text make libxml2 allocate along many paths.
    folder.Write("b.xml", R"(<!DOCTYPE bindings [<!ENTITY e "entity text"><!ATTLIST desc x CDATA "d">]>)"
                          R"(<root><a>text</a><bindings><x y="1"/><desc val="value &e; end" tag="a&e;b&amp;"/>)"
                          R"(</bindings></root>)");
    asset.SetImplementations({{kName, "b.xml"}});
    const Answer complete{true, "value entity text end", "aentity textb&"};
    ASSERT_EQ(Lookup(asset), complete);

    xmlFreeFunc freeFunction;
    xmlMallocFunc mallocFunction;
    xmlReallocFunc reallocFunction;
    xmlStrdupFunc strdupFunction;
    ASSERT_EQ(xmlMemGet(&freeFunction, &mallocFunction, &reallocFunction, &strdupFunction), 0);
    ASSERT_EQ(xmlMemSetup(std::free, FailingMalloc, FailingRealloc, FailingStrdup), 0);
    long failAt = 0;
    for (; failAt < 10000; ++failAt) {
        gAllocations = 0;
        gFailAt = failAt;
        const Answer answer = Lookup(asset);
        EXPECT_TRUE(answer == kNotFound || answer == complete)
            << "allocation " << failAt << " failed: " << ::testing::PrintToString(answer);
        if (gAllocations <= failAt)
            break; // every allocation of the lookup succeeded
    }
    gFailAt = -1;
    xmlMemSetup(freeFunction, mallocFunction, reallocFunction, strdupFunction);
    EXPECT_GT(failAt, 10) << "libxml2 allocates along the way";
    EXPECT_LT(failAt, 10000);
}

// Error handlers a host installs on its thread; they must neither change nor be called.
std::atomic<int> gHostReports{0};
void HostGeneric(void*, const char*, ...) { ++gHostReports; }
void HostStructured(void*, xmlErrorPtr) { ++gHostReports; }

TEST_F(ImplementationTest, LeavesTheHostsLibxml2ErrorStateAlone)
{
    folder.Write("malformed.xml", "<bindings><desc tag=\"t\"></bindings>");
    asset.SetImplementations({{kName, "malformed.xml"}});
    int genericContext = 0;
    int structuredContext = 0;
    xmlSetGenericErrorFunc(&genericContext, HostGeneric);
    xmlSetStructuredErrorFunc(&structuredContext, HostStructured);

    // The host's own last error survives the lookup's failed parse.
    const std::string broken = "<unclosed";
    xmlFreeDoc(xmlReadMemory(broken.data(), static_cast<int>(broken.size()), nullptr, nullptr, 0));
    const int hostReports = gHostReports;
    ASSERT_NE(xmlGetLastError(), nullptr);
    const int hostCode = xmlGetLastError()->code;
    const std::string hostMessage = xmlGetLastError()->message;

    SornTest::StderrCapture stderrCapture(folder.Path("stderr.txt"));
    EXPECT_EQ(Lookup(asset), kNotFound);
    ASSERT_NE(xmlGetLastError(), nullptr);
    EXPECT_EQ(xmlGetLastError()->code, hostCode);
    EXPECT_EQ(xmlGetLastError()->message, hostMessage);

    // And so does the absence of one.
    xmlResetLastError();
    EXPECT_EQ(Lookup(asset), kNotFound);
    EXPECT_EQ(xmlGetLastError(), nullptr);

    EXPECT_EQ(stderrCapture.Text(), "");
    EXPECT_EQ(gHostReports, hostReports);
    EXPECT_EQ(xmlGenericError, &HostGeneric);
    EXPECT_EQ(xmlGenericErrorContext, &genericContext);
    EXPECT_EQ(xmlStructuredError, &HostStructured);
    EXPECT_EQ(xmlStructuredErrorContext, &structuredContext);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

// The silence checks mean something only if the capture sees what libxml2, a
// library of its own, writes to standard error with its default handler.
TEST_F(ImplementationTest, StderrCaptureSeesLibxml2sReports)
{
    const std::string broken = "<unclosed";
    SornTest::StderrCapture stderrCapture(folder.Path("stderr.txt"));
    xmlFreeDoc(xmlReadMemory(broken.data(), static_cast<int>(broken.size()), nullptr, nullptr, 0));
    EXPECT_NE(stderrCapture.Text().find("unclosed"), std::string::npos);
}

#if defined(_WIN32)
// A listening named pipe server of one instance, which tells whether a client came.
class PipeServer {
public:
    PipeServer()
        : mName("sorn-test-" + std::to_string(GetCurrentProcessId())),
          mPipe(CreateNamedPipeA(("\\\\.\\pipe\\" + mName).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT,
                                 1, 4096, 4096, 0, nullptr)),
          mListening(mPipe != INVALID_HANDLE_VALUE && !Contacted())
    {
    }
    ~PipeServer()
    {
        if (mPipe != INVALID_HANDLE_VALUE)
            CloseHandle(mPipe);
    }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    bool Listening() const { return mListening; }
    /// The pipe's name below the pipe namespace.
    const std::string& Name() const { return mName; }
    /// Whether a client connected since the last call, whether or not it has gone
    /// again; the pipe listens afresh either way.
    bool Contacted() const
    {
        // The pipe does not wait, so this answers at once; it also sets the pipe listening.
        if (!ConnectNamedPipe(mPipe, nullptr) && GetLastError() == ERROR_PIPE_LISTENING)
            return false;
        DisconnectNamedPipe(mPipe);
        ConnectNamedPipe(mPipe, nullptr);
        return true;
    }

private:
    std::string mName;
    HANDLE mPipe;
    bool mListening;
};
#endif

std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

struct HostileCase {
    const char* why;
    std::string value; // the entry's value; a file of that name holds document when it is given
    std::optional<std::string> document;
    Answer expected;
};

class HostileDocumentTest : public ImplementationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HostileDocumentTest, AnswersFalseOrHarmlessTextsWithoutLoadingHangingOrReporting)
{
    const SornTest::HostParserDefaults hostDefaults(GetParam());
    const SornTest::LoopbackListener listener;
    ASSERT_NE(listener.Port(), 0);
    // The folder as a file URL: file:///tmp/... or file:///C:/...
    const std::string root = std::string(folder.Path()[0] == '/' ? "file://" : "file:///") + folder.Path();
    folder.Write("secret.txt", "SECRET");
    folder.Write("external.dtd", R"(<!ATTLIST desc tag CDATA "SECRET"><!ENTITY leak "SECRET">)");
    ASSERT_TRUE(fs::create_directory(folder.Path("folder.xml")));
    const unsigned char gzip[] = {
        0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xb3, 0x49, 0xca, 0xcc, 0x4b, 0xc9,
        0xcc, 0x4b, 0x2f, 0xb6, 0xb3, 0x49, 0x49, 0x2d, 0x4e, 0x56, 0x28, 0x4b, 0xcc, 0xb1, 0x55, 0x2a,
        0x53, 0x52, 0x28, 0x49, 0x4c, 0xb7, 0x55, 0x4a, 0xaf, 0x52, 0xd2, 0xb7, 0xb3, 0xd1, 0x87, 0x2b,
        0x01, 0x00, 0x59, 0xef, 0xa5, 0x3d, 0x2d, 0x00, 0x00, 0x00}; // <bindings><desc val="v" tag="gz"/></bindings>
    std::string laughs = R"(<!ENTITY l0 "lol">)";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    const std::string wide = "<!DOCTYPE bindings [<!ENTITY w \"" + std::string(1000, 'w') + "\">]>";
    const std::string big = "<!DOCTYPE bindings [<!ENTITY big \"" + std::string(10000, 'x') + "\">]>";
    const std::string padding(4u << 20, ' ');

    std::vector<HostileCase> cases = {
        {"external entity in an attribute", "a.xml",
         R"(<!DOCTYPE bindings [<!ENTITY s SYSTEM ")" + root +
             R"(/secret.txt">]><bindings><desc tag="&s;"/></bindings>)",
         kNotFound},
        {"external DTD with a default attribute is not loaded", "b.xml",
         R"(<!DOCTYPE bindings SYSTEM ")" + root + R"(/external.dtd"><bindings><desc val="v"/></bindings>)",
         {true, "v", ""}},
        {"external parameter entity is not loaded", "c.xml",
         R"(<!DOCTYPE bindings [<!ENTITY % p SYSTEM ")" + root +
             R"(/external.dtd"> %p;]><bindings><desc val="&leak;" tag="t"/></bindings>)",
         kNotFound},
        {"internal DTD default attributes are not the element's", "d.xml",
         R"(<!DOCTYPE bindings [<!ATTLIST desc tag CDATA "injected" val CDATA #FIXED "fixed">]>)"
         R"(<bindings><desc/></bindings>)",
         {true, "", ""}},
        {"billion laughs", "e.xml", "<!DOCTYPE bindings [" + laughs + R"(]><bindings><desc tag="&l9;"/></bindings>)",
         kNotFound},
        {"a large entity many times in an attribute", "f.xml",
         big + R"(<bindings><desc tag=")" + Repeat("&big;", 3000) + R"("/></bindings>)", kNotFound},
        {"an oversized expansion refuses the document even where it is never read", "f2.xml",
         big + R"(<root other=")" + Repeat("&big;", 3000) + R"("><bindings><desc tag="t"/></bindings></root>)",
         kNotFound},
        {"a moderate expansion is read in full", "g.xml",
         wide + R"(<bindings><desc tag=")" + Repeat("&w;", 100) + R"("/></bindings>)",
         {true, "", std::string(100000, 'w')}},
        {"network DTD, parameter and general entities", "h.xml",
         R"(<!DOCTYPE bindings SYSTEM ")" + listener.Url() + R"(/b.dtd" [<!ENTITY % p SYSTEM ")" + listener.Url() +
             R"(/p.dtd"> %p; <!ENTITY g SYSTEM ")" + listener.Url() +
             R"(/g">]><bindings><desc tag="t">&g;</desc></bindings>)",
         {true, "", "t"}},
        {"a URL is no file name", "raw:" + listener.Url() + "/bindings.xml", std::nullopt, kNotFound},
        {"standard input is no file", "raw:-", std::nullopt, kNotFound},
        {"deep nesting", "i.xml",
         Repeat("<a>", 100000) + R"(<bindings><desc tag="deep"/></bindings>)" + Repeat("</a>", 100000), kNotFound},
        {"gzip-compressed document", "j.xml", std::string(reinterpret_cast<const char*>(gzip), sizeof gzip),
         kNotFound},
        {"directory", "folder.xml", std::nullopt, kNotFound},
        {"invalid UTF-8", "k.xml", "<bindings><desc tag=\"\xC3\x28\xFF\"/></bindings>", kNotFound},
        {"empty file", "l.xml", "", kNotFound},
        {"over the size cap", "m.xml", R"(<bindings><desc tag="t"/></bindings>)" + padding, kNotFound},
        {"just under the size cap", "n.xml",
         R"(<bindings><desc tag="t"/></bindings>)" + padding.substr(0, padding.size() - 40), {true, "", "t"}},
    };
#if defined(_WIN32)
    // Device names, whether bare, in a folder or in one of the device namespaces, and
    // a listening pipe by its names: opening any of them would act on it.
    const PipeServer pipe;
    ASSERT_TRUE(pipe.Listening());
    const std::string& name = pipe.Name();
    for (const std::string& device :
         std::vector<std::string>{"NUL", "CON", "CONIN$", "\\\\.\\NUL", "\\\\?\\GLOBALROOT\\Device\\Null", "\\\\?\\C:",
                                  "\\\\.\\pipe\\" + name, "//./pipe/" + name, "\\\\?\\pipe\\" + name,
                                  "\\\\.//pipe/" + name, "\\\\localhost\\pipe\\" + name})
        cases.push_back({"a device or pipe is no file", "raw:" + device, std::nullopt, kNotFound});
    cases.push_back({"a device name with an extension in a folder", "nul.xml", std::nullopt, kNotFound});
    cases.push_back({"a serial port name in a folder", "COM1.xml", std::nullopt, kNotFound});
#else
    ASSERT_EQ(mkfifo(folder.Path("pipe.xml").c_str(), 0600), 0);
    cases.push_back({"FIFO without a writer", "pipe.xml", std::nullopt, kNotFound});
    cases.push_back({"a device is no file", "raw:/dev/zero", std::nullopt, kNotFound});
#endif

    SornTest::StderrCapture stderrCapture(folder.Path("stderr.txt"));
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.value);
        if (c.document)
            folder.Write(c.value, *c.document);
        Asset subject;
        subject.SetImplementations({{kName, c.value}});
        EXPECT_EQ(Lookup(subject), c.expected);
        EXPECT_EQ(subject.ListReleases(), 1);
#if defined(_WIN32)
        EXPECT_FALSE(pipe.Contacted());
#endif
    }
    EXPECT_EQ(stderrCapture.Text(), "");
    EXPECT_EQ(listener.Connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(HostDefaults, HostileDocumentTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "EntitySubstitutionDtdLoadingAndValidationOn" : "LibraryDefaults";
                         });

} // namespace

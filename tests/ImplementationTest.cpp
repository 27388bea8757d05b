/*
 * Drives the lookup that turns an asset's entry list into a val and tag pair, and checks the
 * answer together with the traces the call leaves. The fixture installs a resolver, so a lookup
 * goes from the asset's entries through that resolver to an XML file, and the tests compare the
 * result with counters kept by the asset, the library and the SDK's call record. The resolver,
 * libxml2's allocation functions and its error handlers outlive a single test, so whatever a test
 * swaps must be put back before the next one. The hostile documents reuse the same fixture, once
 * for each of two parser default settings.
 */
#include <gtest/gtest.h>

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#if defined(_WIN32)
#include <winsock2.h> // before windows.h, which would bring the older socket header
#include <windows.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standins/assets/Asset.h"
#include "standins/sdk/CallRecord.h"
#include "tests/hostile/BindingsDocuments.h"
#include "tests/hostile/DocumentFolder.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EndedThread.h"
#include "tests/support/HostParserDefaults.h"
#include "tests/support/ImplementationAnswer.h"
#include "tests/support/LoopbackListener.h"
#if defined(SORN_TEST_WATCHES_OPENS)
#include "tests/support/OpenWatch.h"
#endif
#include "tests/support/StderrCapture.h"
#include "tests/support/TempFolder.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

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

    // The value is recorded before the decision, so a refused one shows up in asked as well; the
    // "resolver refuses" row depends on that.
    bool Resolve(const UTF8String& value, UTF8String& fileName) const override
    {
        asked.push_back(value.string());
        const std::string text = value.string();
        if (text == "refuse")
            return false;
        // "raw:/tmp/x.xml" gives "/tmp/x.xml", while "b.xml" gives the path of b.xml in the
        // folder. Both branches yield a pointer into a temporary string that lives until the end
        // of this statement, so it must not be kept in a variable first.
        fileName = text.rfind("raw:", 0) == 0 ? text.substr(4).c_str() : mFolder.Path(text).c_str();
        return true;
    }

    // Mutable because Resolve is const in the interface. It grows over the whole test, so a test
    // that compares it row by row has to clear it first.
    mutable std::vector<std::string> asked;

private:
    const TempFolder& mFolder;
};

class ImplementationTest : public ::testing::Test {
protected:
    // SetResolver hands back the resolver it replaces. TearDown reinstalls that one before the
    // fixture's members are destroyed, so the library is not left pointing at a dead resolver.
    void SetUp() override { mPrevious = Library::SetResolver(&resolver); }
    void TearDown() override { Library::SetResolver(mPrevious); }

    // Looks the asset up with a host's libxml2 error handlers and last error in place.
    void CheckHostsLibxml2ErrorStateLeftAlone();

    // Must stay declared before resolver, which keeps a reference to it: members are built in this
    // order and destroyed in reverse.
    TempFolder folder;
    RecordingResolver resolver{folder};
    Asset asset;

private:
    IResolver* mPrevious = nullptr;
};

// One row of the lookup table. The length of resolved doubles as the number of entry values the
// lookup may read.
struct LookupCase {
    const char* why;
    std::optional<std::vector<Asset::Entry>> entries; // none: the asset has no list
    Answer expected;
    std::vector<std::string> resolved;
};

// The documents are written once and shared by the rows; each row then gets an asset of its own.
// Besides the answer, a row fixes how often the list is queried and released and which values
// reach the resolver.
TEST_F(ImplementationTest, FollowsTheFirstMatchingEntryToItsDescElement)
{
    folder.Write("full.xml", R"(<bindings><desc val="V" tag="T"/></bindings>)");
    folder.Write("first.xml", R"(<bindings><desc tag="first"/></bindings>)");
    folder.Write("second.xml", R"(<bindings><desc val="second" tag="second"/></bindings>)");
    folder.Write("bare.xml", R"(<bindings><desc/></bindings>)");
    folder.Write("nodesc.xml", R"(<bindings><other val="V" tag="T"/></bindings>)");
    folder.Write("nobindings.xml", R"(<root><desc val="V" tag="T"/></root>)");
    // The desc element is never closed, so the document fails at the end tag although both
    // attributes were already read by then. The row expects not found, not "V" and "T".
    folder.Write("malformed.xml", R"(<bindings><desc val="V" tag="T"></bindings>)");
    folder.Write("blank.xml", "\n  <root>\n\t<bindings>\n   <!-- note -->\n   <desc  val=\"V\"\n tag=\"T\" />"
                              "\n  </bindings>\n</root>\n");
    // The desc before bindings is passed over, and within the first bindings the search goes down
    // into a before it moves on to a's sibling. So "nested" wins over "later", and the second
    // bindings is not consulted.
    folder.Write("order.xml", R"(<root><desc tag="outside"/><bindings><a><desc tag="nested"/></a><desc tag="later"/>)"
                              R"(</bindings><bindings><desc tag="second bindings"/></bindings></root>)");
    // The entity two holds two references to kel, so "Impl&two;" becomes "ImplKelKel". In val, the
    // named and the numeric reference become "&" and "<", giving "a&b<".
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
        // A fresh asset starts its counters anew, so they can be compared with absolute numbers
        // below. The manager's counter carries on from row to row, so a difference is taken for
        // it.
        Asset subject;
        // Leaving the list unset is a case apart from setting an empty one: the first has nothing
        // to give back, the second must still be released.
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
        // Each list handed out is given back exactly once, even when it is empty, when the
        // resolver refuses or when the document does not parse.
        EXPECT_EQ(subject.ListReleases(), c.entries ? 1 : 0);
        EXPECT_EQ(resolver.asked, c.resolved);
        // Values are read for a matching name alone, and not past the first match. The row with
        // three entries expects one read, the row with no matching name none.
        EXPECT_EQ(subject.ValueReads(), static_cast<int>(c.resolved.size()));
    }
}

// The asset and the file name stay the same while the content changes, so an answer remembered
// under either would still say "one" the second time.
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
    // The count includes calls made by earlier tests in this process, so the lookup's own call is
    // found by subtraction.
    const int before = CallRecord::LastRootNodeCall().calls;
    EXPECT_EQ(Lookup(asset), (Answer{true, "", "t"}));
    const CallRecord::RootNodeCall call = CallRecord::LastRootNodeCall();
    EXPECT_EQ(call.calls - before, 1);
    EXPECT_EQ(call.fileName, folder.Path("b.xml"));
    EXPECT_EQ(call.options, 256);
    EXPECT_EQ(call.context, nullptr);
}

#if defined(SORN_TEST_FORCED_UNWIND)
// A host that cancels a thread while the asset library's resolver waits inside
// the lookup: the thread ends there, the list is given back on the way out,
// and a lookup on another thread answers.
TEST_F(ImplementationTest, ThreadCancelledInsideTheLookupGivesTheListBack)
{
    // Holds the lookup at the point where it has taken the asset's list and not yet given it back.
    // The wait is left by cancellation, so the return value plays no part in the test.
    class WaitingResolver final : public IResolver {
    public:
        explicit WaitingResolver(const SornTest::EndlessWait& wait) : mWait(wait) {}
        bool Resolve(const UTF8String&, UTF8String&) const override
        {
            mWait.Wait();
            return false;
        }

    private:
        const SornTest::EndlessWait& mWait;
    };
    folder.Write("b.xml", R"(<bindings><desc tag="t"/></bindings>)");
    asset.SetImplementations({{kName, "b.xml"}});
    // Declared before the resolver and the thread that use it, so it is destroyed after both.
    const SornTest::EndlessWait waiting;
    ASSERT_TRUE(waiting.Made());
    WaitingResolver waitingResolver(waiting);
    Library::SetResolver(&waitingResolver);
    {
        SornTest::CallThread thread([&] { Lookup(asset); });
        // Cancelling has to wait until the thread is known to be inside the resolver. An earlier
        // cancel could end it before it holds the list, and the release count would prove nothing.
        EXPECT_TRUE(waiting.Waiting());
        thread.Cancel();
        EXPECT_EQ(thread.Join(), PTHREAD_CANCELED) << "ended inside the lookup";
    }
    // Goes back before the next lookup, which would otherwise wait in the other resolver on this
    // thread, and before that resolver leaves scope.
    Library::SetResolver(&resolver);
    // Counted before the second lookup adds a release of its own, so this one belongs to the
    // cancelled thread.
    EXPECT_EQ(asset.ListReleases(), 1);
    EXPECT_EQ(Lookup(asset), (Answer{true, "", "t"}));
}
#endif

// libxml2's allocation functions, failing the one allocation numbered gFailAt.
std::atomic<long> gAllocations{0};
// Allocations are numbered from 0 upwards, so -1 matches none and switches the failing off.
std::atomic<long> gFailAt{-1};

// The number is compared before it is raised, and just one allocation fails. With gFailAt at 2 the
// first two succeed, the third fails and the fourth succeeds again, so the code after a failure
// runs with memory available.
bool FailNow() { return gAllocations++ == gFailAt.load(); }
void* FailingMalloc(std::size_t size) { return FailNow() ? nullptr : std::malloc(size); }
// A refused request leaves the old block as it was, as realloc itself does, so the caller still
// owns it and has to free it.
void* FailingRealloc(void* block, std::size_t size) { return FailNow() ? nullptr : std::realloc(block, size); }
// Copies by hand to count as one allocation, and takes the block from malloc because std::free is
// what will release it.
char* FailingStrdup(const char* text)
{
    if (FailNow())
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    return copy ? static_cast<char*>(std::memcpy(copy, text, size)) : nullptr;
}

// Repeats one lookup, failing its first allocation, then its second, and so on until a run gets
// through without a failure. Any answer other than the complete one or not found means that a text
// was cut short.
TEST_F(ImplementationTest, RunningOutOfMemoryNeverGivesAPartialText)
{
    // Entities, a DTD and text make libxml2 allocate along many paths.
    folder.Write("b.xml", R"(<!DOCTYPE bindings [<!ENTITY e "entity text"><!ATTLIST desc x CDATA "d">]>)"
                          R"(<root><a>text</a><bindings><x y="1"/><desc val="value &e; end" tag="a&e;b&amp;"/>)"
                          R"(</bindings></root>)");
    asset.SetImplementations({{kName, "b.xml"}});
    const Answer complete{true, "value entity text end", "aentity textb&"};
    // Run with the usual allocation functions first, so the loop compares with an answer the
    // document is known to give.
    ASSERT_EQ(Lookup(asset), complete);

    xmlFreeFunc freeFunction;
    xmlMallocFunc mallocFunction;
    xmlReallocFunc reallocFunction;
    xmlStrdupFunc strdupFunction;
    // The host's four functions are kept so that they can be put back after the loop. The loop
    // uses EXPECT rather than ASSERT for the same reason: returning early would leave the failing
    // functions installed for later tests.
    ASSERT_EQ(xmlMemGet(&freeFunction, &mallocFunction, &reallocFunction, &strdupFunction), 0);
    ASSERT_EQ(xmlMemSetup(std::free, FailingMalloc, FailingRealloc, FailingStrdup), 0);
    long failAt = 0;
    for (; failAt < 10000; ++failAt) {
        gAllocations = 0;
        gFailAt = failAt;
        const Answer answer = Lookup(asset);
        // The complete answer is allowed even when an allocation failed, since not every failure
        // need spoil the parse. A tag of "a" without its entity text would match neither side.
        EXPECT_TRUE(answer == kNotFound || answer == complete)
            << "allocation " << failAt << " failed: " << ::testing::PrintToString(answer);
        // A lookup that makes 50 allocations numbers them 0 to 49. At failAt 49 the count reaches
        // at least 50 and the loop goes on; at 50 the count is 50, nothing has failed, and it
        // stops.
        if (gAllocations <= failAt)
            break; // every allocation of the lookup succeeded
    }
    gFailAt = -1;
    xmlMemSetup(freeFunction, mallocFunction, reallocFunction, strdupFunction);
    // Shows that the functions were really in use. Had libxml2 bypassed them, the count would have
    // stayed 0 and the loop would have stopped at failAt 0.
    EXPECT_GT(failAt, 10) << "libxml2 allocates along the way";
    // The loop ended because a lookup got through, not because it ran out of turns.
    EXPECT_LT(failAt, 10000);
}

// Error handlers a host installs on its thread; they must neither change nor be called.
std::atomic<int> gHostReports{0};
// Has the variadic shape libxml2 requires of a generic handler. It counts the report and leaves
// the arguments unread.
void HostGeneric(void*, const char*, ...) { ++gHostReports; }
void HostStructured(void*, xmlErrorPtr) { ++gHostReports; }

// On the thread that first used libxml2 (its globals) and on another (libxml2's
// record for that thread), each after the other has read.
TEST_F(ImplementationTest, LeavesTheHostsLibxml2ErrorStateAlone)
{
    folder.Write("malformed.xml", "<bindings><desc tag=\"t\"></bindings>");
    asset.SetImplementations({{kName, "malformed.xml"}});
    CheckHostsLibxml2ErrorStateLeftAlone();
    // Joined at once, so the two threads take turns and never read at the same time. The counter
    // and the asset are therefore touched by one thread at a time.
    std::thread([this] { CheckHostsLibxml2ErrorStateLeftAlone(); }).join();
    CheckHostsLibxml2ErrorStateLeftAlone();
}

// Plays a host that has handlers installed on the calling thread, then runs two failing lookups:
// one with a last error to preserve, one with none. Handlers, contexts, last error and report
// count must come out unchanged.
void ImplementationTest::CheckHostsLibxml2ErrorStateLeftAlone()
{
    // Only the addresses of these two matter. They are separate variables so that a context
    // restored to the wrong handler would be noticed.
    int genericContext = 0;
    int structuredContext = 0;
    xmlSetGenericErrorFunc(&genericContext, HostGeneric);
    xmlSetStructuredErrorFunc(&structuredContext, HostStructured);

    // The host's own last error survives the lookup's failed parse.
    const std::string broken = "<unclosed";
    // Parsed with no options, so the error is reported and kept as the last one. The parse yields
    // no document, which xmlFreeDoc accepts.
    xmlFreeDoc(xmlReadMemory(broken.data(), static_cast<int>(broken.size()), nullptr, nullptr, 0));
    // Read after the host's own parse, which already reports to these handlers; what is added
    // later would come from the lookup.
    const int hostReports = gHostReports;
    ASSERT_NE(xmlGetLastError(), nullptr);
    // Code and message are copied because xmlGetLastError points at libxml2's own record, which a
    // later parse may overwrite.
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
    // The contexts are locals of this function, so the handlers must not stay installed after it
    // returns. Null also brings back libxml2's default generic handler, the one that writes to
    // standard error.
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
    // Looks for the element's name from the quoted input rather than for the wording of the
    // message, which belongs to libxml2.
    EXPECT_NE(stderrCapture.Text().find("unclosed"), std::string::npos);
}

#if defined(_WIN32)
// A listening named pipe server of one instance, which tells whether a client came.
class PipeServer {
public:
    // The members are initialised in the order they are declared: the pipe needs the name, and the
    // listening check needs the pipe. The process id keeps test processes running at the same time
    // from asking for the same pipe name.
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
    // The object owns the pipe handle, and a copy would close it a second time.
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
        // Reached when a client is still connected and also when it has already gone, since the
        // error is then something other than ERROR_PIPE_LISTENING. The old connection has to be
        // dropped before the pipe can listen again.
        DisconnectNamedPipe(mPipe);
        // On a pipe that does not wait, the first connect after a disconnect succeeds even without
        // a client. Making that call here keeps the next Contacted from taking it for a visit.
        ConnectNamedPipe(mPipe, nullptr);
        return true;
    }

private:
    std::string mName;
    HANDLE mPipe;
    bool mListening;
};
#endif

// The hostile bindings documents, read in this process on every platform.
class HostileDocumentTest : public ImplementationTest, public ::testing::WithParamInterface<bool> {};

// Each document is looked up under the host's parser defaults chosen by the parameter. The answer
// must match the row, with nothing on standard error, the list given back and no connection to the
// listener.
TEST_P(HostileDocumentTest, AnswersFalseOrHarmlessTextsWithoutLoadingHangingOrReporting)
{
    // Lives to the end of the test, so every lookup below runs under these defaults.
    const SornTest::HostParserDefaults hostDefaults(GetParam());
    const SornTest::LoopbackListener listener;
    ASSERT_NE(listener.Port(), 0);
#if defined(_WIN32)
    const PipeServer pipe;
    ASSERT_TRUE(pipe.Listening());
    const SornTest::DocumentFolder documents(listener.Url(), pipe.Name());
#else
    // The listener comes first because the folder is given its address. A document that got the
    // parser to fetch it would show up in the connection count.
    const SornTest::DocumentFolder documents(listener.Url());
#endif

#if defined(SORN_TEST_WATCHES_OPENS)
    {
        // The watch sees the lookup open what it reads.
        const SornTest::OpenWatch opens(documents.Folder().Path("plain.xml"));
        Asset subject;
        subject.SetImplementations({{kName, "raw:" + documents.Folder().Path("plain.xml")}});
        EXPECT_TRUE(Lookup(subject).found);
        // A count of zero in the rows below says something only if the watch is known to notice an
        // ordinary read.
        EXPECT_GT(opens.Opens(), 0);
    }
#endif
    for (const SornTest::BindingsDocument& row : SornTest::BindingsDocuments()) {
        if (!SornTest::RunsHere(row, SornTest::Runner::InProcess))
            continue;
        const SornTest::MadeDocument document(documents, row);
        SCOPED_TRACE(std::string(row.why) + ": " + document.Name());
        if (document.Name().empty()) {
            ADD_FAILURE() << "the document cannot be made here";
            continue;
        }
        Asset subject;
        // The prefix makes the resolver pass the name on unchanged; without it the name would be
        // placed below the fixture's own folder.
        subject.SetImplementations({{kName, "raw:" + document.Name()}});
        SornTest::StderrCapture stderrCapture(folder.Path("stderr.txt"));
#if defined(SORN_TEST_WATCHES_OPENS)
        // The traits are bit flags. Rows without this one may be opened, so they are not watched
        // and their count of zero carries no meaning.
        const bool neverOpened = (row.traits & SornTest::kNeverOpened) != 0;
        const SornTest::OpenWatch opens(neverOpened ? document.Name() : std::string());
        EXPECT_EQ(opens.Watching(), neverOpened);
#endif
        EXPECT_EQ(Lookup(subject), row.expected);
#if defined(SORN_TEST_WATCHES_OPENS)
        EXPECT_EQ(opens.Opens(), 0) << "opened before it was refused";
#endif
        EXPECT_EQ(stderrCapture.Text(), "");
        EXPECT_EQ(subject.ListReleases(), 1);
#if defined(_WIN32)
        // Asking also makes the pipe listen afresh, so a contact is charged to the row that caused
        // it and not to the next.
        EXPECT_FALSE(pipe.Contacted());
#endif
        EXPECT_EQ(listener.Connections(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(HostDefaults, HostileDocumentTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The text becomes part of the test's name, where GoogleTest wants
                             // letters and digits and a different name for each value.
                             return info.param ? "EntitySubstitutionDtdLoadingAndValidationOn" : "LibraryDefaults";
                         });

} // namespace

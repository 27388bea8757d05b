// The hostile bindings documents, each read in a process of its own with a
// time bound and a memory cap (the reader, BindingsReader.cpp), once with
// libxml2's defaults and once after a host set entity substitution, DTD loading
// and validation. Every read must end normally with its row's answer, nothing
// on standard error, and no connection to the loopback listener that the
// documents name; a row that must stay small must leave the reader's peak
// memory near that of a plain document. POSIX only.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/hostile/BindingsDocuments.h"
#include "tests/hostile/DocumentFolder.h"
#include "tests/support/BuildTree.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ImplementationAnswer.h"
#include "tests/support/LoopbackListener.h"

namespace {

using Answer = SornTest::ImplementationAnswer;

// What the reader printed: "true|false <length> <length>\n" and the texts.
Answer Parse(const std::string& out)
{
    char found[8] = {};
    std::size_t valLength = 0, tagLength = 0;
    const std::size_t newline = out.find('\n');
    if (newline == std::string::npos ||
        std::sscanf(out.substr(0, newline).c_str(), "%7s %zu %zu", found, &valLength, &tagLength) != 3 ||
        out.size() != newline + 1 + valLength + tagLength)
        return {false, "<unreadable output>", out.substr(0, 200)};
    return {std::string(found) == "true", out.substr(newline + 1, valLength),
            out.substr(newline + 1 + valLength, tagLength)};
}

// The reader's outcome for one name, with a plain document on its standard input.
SornTest::ChildOutcome Read(const std::string& name, bool hostDefaults, const SornTest::ChildLimits& limits)
{
    std::vector<std::string> argv = {SornTest::Beside(SORN_TEST_BINDINGS_READER_NAME)};
    if (hostDefaults)
        argv.push_back("--host-defaults");
    argv.push_back(name);
    return SornTest::RunChild(argv, limits);
}

TEST(HostileBindingsTest, EachClassInAProcessOfItsOwn)
{
    const SornTest::LoopbackListener listener;
    ASSERT_NE(listener.Port(), 0);
    const SornTest::DocumentFolder folder(listener.Url());
    SornTest::ChildLimits limits;
    limits.input = SornTest::kPlainBindings;

    const std::vector<SornTest::BindingsDocument> rows = SornTest::BindingsDocuments();
    for (const bool hostDefaults : {false, true}) {
        // What reading a plain document takes, against which a large file shows
        // if it was read in. A child's peak counts what it shared with this
        // process before exec, which the rows keep small.
        const long plainPeakKb = Read(folder.Folder().Path("plain.xml"), hostDefaults, limits).peakKb;
        for (const SornTest::BindingsDocument& row : rows) {
            if (!SornTest::RunsHere(row, SornTest::Runner::ChildProcess))
                continue;
            SCOPED_TRACE(std::string(row.why) + (hostDefaults ? ", host defaults set" : ""));
            const SornTest::MadeDocument document(folder, row);
            if (document.Name().empty()) {
                ADD_FAILURE() << "the document cannot be made here";
                continue;
            }
            const SornTest::ChildOutcome outcome = Read(document.Name(), hostDefaults, limits);
            EXPECT_EQ(SornTest::HowItEnded(outcome, limits), "");
            EXPECT_EQ(Parse(outcome.out), row.expected);
            if (row.traits & SornTest::kStaysSmall) {
                EXPECT_LT(outcome.peakKb, plainPeakKb + (16 << 10)) << "the file was read into memory";
            }
            EXPECT_EQ(listener.Connections(), 0);
        }
    }
}

} // namespace

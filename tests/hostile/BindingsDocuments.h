// Hostile bindings documents: one row per class of document an asset library
// may name, with the answer the lookup must give. Two runners read every row
// that applies to them, once with libxml2's defaults and once after a host set
// entity substitution, DTD loading and validation: in the test's own process
// (ImplementationTest.cpp: every platform, both SDKs) and each in a child
// process with a time bound and a memory cap (HostileBindingsTest.cpp: POSIX).
// Every read must end with the row's answer, write nothing to standard error
// and connect to nothing. A new class is one row in BindingsDocuments.cpp.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/ImplementationAnswer.h"

namespace SornTest {

/// A plain bindings document, the one a FIFO's writer or standard input holds.
inline const std::string kPlainBindings = R"(<bindings><desc val="v" tag="t"/></bindings>)";

/// What a row hands the lookup, and what is made for it in the folder first.
/// Names and bytes may hold placeholders, filled in when the document is made:
/// {folder} (the folder's path), {root} (the folder as a file URL), {url} (a
/// loopback listener that must see no connection), {pipe} (a listening pipe's
/// name, Windows).
struct DocumentSource {
    enum class Kind {
        File,       ///< a regular file of that name in the folder, holding bytes
        FileHere,   ///< the same, in the folder made the current one while it lives; the name is handed as it is
        Folder,     ///< a directory of that name in the folder
        Fifo,       ///< a FIFO in the folder that nobody writes
        FilledFifo, ///< a FIFO in the folder whose writer holds bytes and stays open
        Link,       ///< a symbolic link in the folder to the path in bytes
        AsIs,       ///< the name itself: a URL, "-", a device, a path
    };
    Kind kind;
    std::string name;
    std::string bytes; ///< a file's, a filled FIFO's; a link's target
    /// A file's bytes are followed by that many blanks, then by tail: large
    /// documents are written in pieces, never held whole, so that the runner's
    /// own memory stays small and a child's peak shows what the child read.
    std::size_t blanks = 0;
    std::string tail;
};

/// Where a row runs when not everywhere, and what else its reads must show.
enum RowTrait : unsigned {
    kPosixOnly = 1u << 0,     ///< FIFOs, links and device files, which Windows makes otherwise or not at all
    kWindowsOnly = 1u << 1,   ///< names that are devices or pipes only there
    kInProcessOnly = 1u << 2, ///< for a document a child process cannot be handed
    kChildOnly = 1u << 3,     ///< for a document that only a capped process may be trusted with
    kStaysSmall = 1u << 4,    ///< the child's peak memory stays near a plain document's: nothing was read in
    kNeverOpened = 1u << 5,   ///< refused before anything opens it: an open of a FIFO or a device can act on it
};

struct BindingsDocument {
    const char* why;
    DocumentSource source;
    ImplementationAnswer expected;
    unsigned traits = 0; ///< RowTrait bits
};

/// Every row, in reading order; the large documents are made anew at each call.
std::vector<BindingsDocument> BindingsDocuments();

enum class Runner { InProcess, ChildProcess };

/// Whether the runner reads the row on the platform this test runs on.
bool RunsHere(const BindingsDocument& row, Runner runner);

} // namespace SornTest

// The folder a runner makes hostile bindings documents in, one row at a time.
#pragma once
#include <string>

#include "tests/hostile/BindingsDocuments.h"
#include "tests/support/TempFolder.h"

namespace SornTest {

/// A temporary folder holding the files rows refer to (secret.txt, external.dtd,
/// plain.xml), and the texts that rows' placeholders stand for.
class DocumentFolder {
public:
    /// url: the loopback listener's; pipe: the listening pipe's name (Windows).
    explicit DocumentFolder(std::string url, std::string pipe = std::string());

    const TempFolder& Folder() const { return mFolder; }
    /// text with {folder}, {root}, {url} and {pipe} filled in.
    std::string Fill(const std::string& text) const;

private:
    TempFolder mFolder;
    std::string mRoot;
    std::string mUrl;
    std::string mPipe;
};

/// A row's document, made in the folder for one read and removed with the
/// object, so that large files live no longer than their read and no row
/// depends on another.
class MadeDocument {
public:
    MadeDocument(const DocumentFolder& folder, const BindingsDocument& row);
    ~MadeDocument();
    MadeDocument(const MadeDocument&) = delete;
    MadeDocument& operator=(const MadeDocument&) = delete;

    /// The name the lookup is handed; empty when the document cannot be made here.
    const std::string& Name() const { return mName; }

private:
    std::string mName;
    std::string mMade; // what was made in the folder; empty for a name taken as it is
    std::string mPreviousFolder; // the current folder before, while the folder stands in for it
#if !defined(_WIN32)
    int mWriter = -1; // a filled FIFO's writing end, open while the object lives
#endif
};

} // namespace SornTest

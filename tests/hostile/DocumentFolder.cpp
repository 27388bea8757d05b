/*
 * Creates on disk the document a test row describes, and removes it afterwards. DocumentFolder
 * writes the helper files once and swaps placeholders for real values; MadeDocument uses it to
 * fill in a row's name and contents, then creates an entry of the row's kind. An empty name tells
 * the caller that this failed. A FileHere row also moves the whole process into the folder until
 * its object is destroyed.
 */
#include "tests/hostile/DocumentFolder.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace SornTest {

namespace {

namespace fs = std::filesystem;
using Kind = DocumentSource::Kind;

// The folder as a file URL: file:///tmp/... or file:///C:/...
std::string FileUrl(const std::string& path)
{
    return path.empty() ? std::string() : (path[0] == '/' ? "file://" : "file:///") + path;
}

void ReplaceAll(std::string& text, const std::string& key, const std::string& value)
{
    // The search resumes past the inserted value, so a value containing the key cannot loop
    // forever.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

// Writes head, that many blanks and tail to the file at path, the blanks a piece at a time.
bool WriteFile(const std::string& path, const std::string& head, std::size_t blanks, const std::string& tail)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << head;
    const std::string piece(std::min<std::size_t>(blanks, 1u << 20), ' ');
    // For 2,500,000 blanks this writes 1,048,576 twice, then 402,848; a failed stream ends the
    // loop early.
    for (std::size_t left = blanks; left > 0 && file; left -= std::min(left, piece.size()))
        file.write(piece.data(), static_cast<std::streamsize>(std::min(left, piece.size())));
    file << tail;
    // Without the flush, an error in bytes still buffered would not show in the result.
    return static_cast<bool>(file.flush());
}

#if !defined(_WIN32)
// A FIFO at path whose writing end, answered, holds bytes; -1 when it cannot be made.
int FilledFifo(const std::string& path, const std::string& bytes)
{
    if (mkfifo(path.c_str(), 0600) != 0)
        return -1;
    // Opened for reading too, so that the open neither waits for a reader nor fails for want of one.
    const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // The descriptor does not block, so bytes the FIFO cannot take at once give a short count,
    // which is treated as failure.
    if (writer >= 0 && write(writer, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
        return writer;
    if (writer >= 0)
        close(writer);
    return -1;
}
#endif

} // namespace

DocumentFolder::DocumentFolder(std::string url, std::string pipe)
    : mRoot(FileUrl(mFolder.Path())), mUrl(std::move(url)), mPipe(std::move(pipe))
{
    mFolder.Write("secret.txt", "SECRET");
    // A parser that loads this DTD gives a desc without a tag the value SECRET.
    mFolder.Write("external.dtd", R"(<!ATTLIST desc tag CDATA "SECRET"><!ENTITY leak "SECRET">)");
    mFolder.Write("plain.xml", kPlainBindings);
}

std::string DocumentFolder::Fill(const std::string& text) const
{
    std::string filled = text;
    if (filled.find('{') == std::string::npos)
        return filled;
    ReplaceAll(filled, "{folder}", mFolder.Path());
    ReplaceAll(filled, "{root}", mRoot);
    ReplaceAll(filled, "{url}", mUrl);
    ReplaceAll(filled, "{pipe}", mPipe);
    return filled;
}

MadeDocument::MadeDocument(const DocumentFolder& folder, const BindingsDocument& row)
{
    const DocumentSource& source = row.source;
    if (source.kind == Kind::AsIs) {
        mName = folder.Fill(source.name);
        return;
    }
    const std::string name = folder.Fill(source.name);
    // Set before anything is created, so that the destructor also removes a partly written file or
    // a FIFO that could not be filled.
    mMade = folder.Folder().Path(name);
    std::error_code error;
    bool made = false;
    switch (source.kind) {
    case Kind::File:
        made = WriteFile(mMade, folder.Fill(source.bytes), source.blanks, folder.Fill(source.tail));
        break;
    case Kind::FileHere:
        if (WriteFile(mMade, folder.Fill(source.bytes), source.blanks, folder.Fill(source.tail))) {
            mPreviousFolder = fs::current_path(error).string();
            fs::current_path(folder.Folder().Path(), error);
            // The second call resets error, so a failed query of the previous folder shows only as
            // an empty string.
            made = !error && !mPreviousFolder.empty();
        }
        break;
    case Kind::Folder:
        made = fs::create_directory(mMade, error);
        break;
#if !defined(_WIN32)
    case Kind::Fifo:
        made = mkfifo(mMade.c_str(), 0600) == 0;
        break;
    case Kind::FilledFifo:
        mWriter = FilledFifo(mMade, folder.Fill(source.bytes));
        made = mWriter >= 0;
        break;
    case Kind::Link:
        fs::create_symlink(source.bytes, mMade, error);
        made = !error;
        break;
#endif
    // On Windows, FIFOs and links end here and leave the name empty.
    default:
        break;
    }
    if (made)
        mName = source.kind == Kind::FileHere ? name : mMade;
}

MadeDocument::~MadeDocument()
{
#if !defined(_WIN32)
    if (mWriter >= 0)
        close(mWriter);
#endif
    std::error_code ignored;
    if (!mPreviousFolder.empty())
        fs::current_path(mPreviousFolder, ignored);
    // Removes a link itself, not its target.
    if (!mMade.empty())
        fs::remove(mMade, ignored);
}

} // namespace SornTest

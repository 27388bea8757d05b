// Where the report goes with -o: a temporary file beside the one named,
// renamed over it only once the report is whole, so a run that fails never
// leaves half a report (nor spoils the one an earlier run left).
#pragma once
#include <fstream>
#include <string>

namespace SornHost {

class ReportFile {
public:
    /// Nothing is made until Open.
    explicit ReportFile(std::string path) : mPath(std::move(path)) {}
    /// Removes the temporary file unless Commit succeeded.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    /// Makes a new temporary file in the named file's folder; false, with
    /// error, when none can be made.
    bool Open(std::string& error);
    /// The stream to write the report to, once open.
    std::ostream& Stream() { return mStream; }
    /// Closes the temporary file and renames it over the named one; false,
    /// with error, when the report could not be written or moved into place
    /// (the temporary file is then removed).
    bool Commit(std::string& error);

private:
    std::string mPath;
    std::string mTemporary; // empty until Open made it, and again once it is gone
    std::ofstream mStream;
};

} // namespace SornHost

// The two forms of the report: text for a person (the default) and JSON Lines
// for a pipeline, one record per asset and a closing summary record.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "samples/host/CommandLine.h"
#include "samples/host/Report.h"

namespace SornHost {

/// What the report says before the first asset and in the summary.
struct RunInfo {
    std::string library;       // the library's root folder
    std::size_t assets = 0;    // descriptions read (and selected)
    std::string moduleFolder;
    std::string moduleFailure; // empty when the module loaded
    // Why loads of the module failed (each reason once) that a later load made good.
    std::vector<std::string> moduleLoadFailures;
    std::string options;       // the settings that differ from their defaults
    int jobs = 1;
    double readMilliseconds = 0; // opening the library, until every description was read
    bool strict = false;         // failed translations fail the run
};

/// The version of the report's JSON records (docs/sorn-host-report.schema.json),
/// carried by every record; raised when a field changes meaning or goes.
constexpr int kJsonSchemaVersion = 1;

/// Counts for the summary.
struct Totals {
    int assets = 0; // assets of a kind that translates
    int translated = 0;
    int failed = 0;
    int skipped = 0;
    int problems = 0; // faults in descriptions that could not be read
    int textures = 0;
    int detached = 0; // generated textures whose procedural data was taken off
    double milliseconds = 0;

    /// Adds one asset's outcome and textures.
    void Add(const AssetRecord& record);
    /// Adds the counts of other, its time aside.
    void Add(const Totals& other);
};

class Printer {
public:
    explicit Printer(std::ostream& out) : mOut(out) {}
    virtual ~Printer() = default;
    /// Before anything else.
    virtual void Begin(const RunInfo& info) = 0;
    /// A description that could not be read, with the line that stopped it (0: the file as a whole).
    /// file is relative to the library, as its bytes; message is escaped already.
    virtual void Problem(const std::string& file, std::uint64_t line, const std::string& message) = 0;
    /// The report's text for one asset; safe from several threads (it writes nothing).
    virtual std::string Format(const AssetRecord& record) const = 0;
    /// Writes what Format answered, in the library's order.
    virtual void Write(const std::string& text);
    /// Last.
    virtual void Summary(const RunInfo& info, const Totals& totals) = 0;

protected:
    std::ostream& mOut;
};

/// A printer of format writing to out.
std::unique_ptr<Printer> MakePrinter(std::ostream& out, Format format);
/// The SARIF and JUnit printers (Sarif.cpp, Junit.cpp).
std::unique_ptr<Printer> MakeSarifPrinter(std::ostream& out);
std::unique_ptr<Printer> MakeJunitPrinter(std::ostream& out);

/// A reason code of the report and what it means.
struct ReasonCode {
    const char* code;
    const char* meaning;
};
/// Every reason code, in the order --help lists them.
const std::vector<ReasonCode>& ReasonCodeList();
/// The reason of a fault in a description, as SARIF and JUnit name it.
constexpr const char* kFaultCode = "description-fault";

/// "1 asset", "2 assets".
std::string Count(long long count, const std::string& noun);

/// The reason codes of the report, each with what it means, for --help.
std::string ReasonCodes();

/// The exit statuses, each with what it means, for --help: "  N  meaning" a line.
std::string ExitStatuses();

} // namespace SornHost

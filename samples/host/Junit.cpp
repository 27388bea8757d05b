// The report as JUnit XML, the format CI test reports read: one test suite
// for the library, a test case per asset (its kind as the class, its file as
// the name) and per description with a fault, failed with the reason. The
// suite's counts head the document, so the cases are kept until the summary.
#include <cstdio>
#include <ostream>

#include "samples/host/Output.h"
#include "samples/host/Text.h"

namespace SornHost {

namespace {

// Text for an XML attribute or element: printable (no control byte is legal
// XML), with the markup characters as entities.
std::string Xml(const std::string& text)
{
    std::string out;
    for (const char c : Printable(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Seconds(double milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", milliseconds / 1000);
    return text;
}

class JunitPrinter final : public Printer {
public:
    explicit JunitPrinter(std::ostream& out) : Printer(out) {}

    void Begin(const RunInfo&) override {}

    void Problem(const std::string& file, std::uint64_t line, const std::string& message) override
    {
        Write("    <testcase classname=\"description\" name=\"" + Xml(file) + "\" time=\"0\">\n      <failure type=\"" +
              kFaultCode + "\" message=\"" + Xml((line > 0 ? "line " + std::to_string(line) + ": " : "") + message) +
              "\"/>\n    </testcase>\n");
    }

    std::string Format(const AssetRecord& record) const override
    {
        std::string text = "    <testcase classname=\"" + Xml(record.kind) + "\" name=\"" + Xml(record.file) +
                           "\" time=\"" + Seconds(record.milliseconds) + "\">\n";
        if (record.outcome == Outcome::Failed)
            text += "      <failure type=\"" + Xml(record.reason) + "\" message=\"" +
                    Xml(record.name + ": " + record.reasonText) + "\"/>\n";
        else if (record.outcome == Outcome::Skipped)
            text += "      <skipped message=\"" + Xml(record.reasonText) + "\"/>\n";
        return text + "    </testcase>\n";
    }

    // Counts what it keeps: with --quiet, cases that passed are not among them.
    void Write(const std::string& text) override
    {
        mCases += Occurrences(text, "<testcase ");
        mFailures += Occurrences(text, "<failure ");
        mSkipped += Occurrences(text, "<skipped ");
        mCasesText += text;
    }

    void Summary(const RunInfo& info, const Totals& totals) override
    {
        const std::string counts = "tests=\"" + std::to_string(mCases) + "\" failures=\"" + std::to_string(mFailures) +
                                   "\" errors=\"0\" skipped=\"" + std::to_string(mSkipped) + "\" time=\"" +
                                   Seconds(totals.milliseconds) + "\"";
        mOut << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"sorn-host\" " << counts
             << ">\n  <testsuite name=\"" << Xml(info.library) << "\" " << counts << ">\n";
        std::string properties;
        if (!info.moduleFailure.empty())
            properties += "<property name=\"module_failure\" value=\"" + Xml(info.moduleFailure) + "\"/>";
        for (const std::string& failure : info.moduleLoadFailures)
            properties += "<property name=\"module_load_failure\" value=\"" + Xml(failure) + "\"/>";
        if (!properties.empty())
            mOut << "    <properties>" << properties << "</properties>\n";
        mOut << mCasesText << "  </testsuite>\n</testsuites>\n";
    }

private:
    static std::size_t Occurrences(const std::string& text, const char* tag)
    {
        std::size_t count = 0;
        for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
            ++count;
        return count;
    }

    std::string mCasesText; // every test case, in the library's order
    std::size_t mCases = 0;
    std::size_t mFailures = 0;
    std::size_t mSkipped = 0;
};

} // namespace

std::unique_ptr<Printer> MakeJunitPrinter(std::ostream& out) { return std::make_unique<JunitPrinter>(out); }

} // namespace SornHost

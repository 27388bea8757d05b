/*
 * Turns the results of a run into report text, either as prose for a person or as one JSON object
 * a line. A caller gets a printer from MakePrinter, calls Begin first, then Problem for faults and
 * Format followed by Write for assets, and Summary last. Format only builds a string; writing to
 * the stream is left to the other calls. Totals gathers the counts that Summary prints, while the
 * run's time is left to the caller. The tables of reasons and exit statuses supply the help text.
 */
#include "samples/host/Output.h"

#include <cstdio>
#include <algorithm>
#include <iterator>
#include <ostream>

#include <nlohmann/json.hpp>

#include "samples/host/Text.h"

namespace SornHost {

namespace {

using nlohmann::json;

// Report.cpp spells these codes out again as literals when it sets a record's reason, so a code
// renamed here has to be renamed there too.
const std::vector<ReasonCode> kReasons = {
    {"no-implementation-list", "the material has no implementation list"},
    {"no-implementation-entry", "its list has no ImplementationKel entry"},
    {"bindings-outside-library", "the entry's bindings document is not a path inside the library"},
    {"bindings-missing", "the bindings document is not there"},
    {"bindings-unreadable", "the bindings document cannot be read or has no bindings/desc element"},
    {"module-not-loaded", "the translation module did not load (the summary says why)"},
    {"no-function", "the module has no translation function for the asset's key"},
    {"getter-threw", "the module's getter threw when asked for the asset's key"},
    {"function-answered-null", "the module's function for the key answered nothing"},
    {"not-reproduced", "a material answered nothing, then an effect when translated once more: the failure did not recur"},
    {"not-translatable", "a kind that is not translated by itself (texture assets); skipped"},
};

// As README.md and docs/sorn-host.md list them, line for line (a test compares).
const char* const kExitStatuses[] = {
    "every selected description was read and the report written (translations may fail)",
    "faults in the selected descriptions: each is in the report",
    "a wrong command line",
    "the module folder is missing or cannot be looked at, or the translation module would not load",
    "with --strict: a translation failed",
    "the report cannot be written (a closed pipe, a full disk, an -o file that cannot be made)",
    "the asset library cannot be read: its folder is missing or cannot be looked at or listed, a named file is not one of its descriptions, a list of files cannot be read, or it holds no description",
    "the host itself failed (out of memory, an unexpected error)",
};

std::string Milliseconds(double value)
{
    // 1.5 becomes "1.500 ms". A value too long for the buffer is cut by snprintf, which does not
    // write past the size it is given.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", value);
    return text;
}

// "  label       text\n": the text report's line under an asset.
void Line(std::string& out, const char* label, const std::string& text)
{
    std::string padded = std::string("  ") + label;
    // The text starts after 14 characters: "  key" is 5 long and gets 9 spaces. Without the max,
    // resize would cut a longer label instead of letting it push the text to the right.
    padded.resize(std::max<std::size_t>(padded.size(), 14), ' ');
    out += padded + Printable(text) + '\n';
}

class TextPrinter final : public Printer {
public:
    explicit TextPrinter(std::ostream& out) : Printer(out) {}

    void Begin(const RunInfo& info) override
    {
        mOut << "Asset library  " << Printable(info.library) << " (" << Count(static_cast<long long>(info.assets), "asset")
             << ")\n"
             << "Module folder  " << Printable(info.moduleFolder) << '\n';
        mOut << "Options        " << info.options << '\n';
    }

    void Problem(const std::string& file, std::uint64_t line, const std::string& message) override
    {
        std::string text = "\nunreadable  " + Printable(file) + (line > 0 ? ", line " + std::to_string(line) : "") + "\n";
        Line(text, "fault", message);
        mOut << text;
    }

    std::string Format(const AssetRecord& record) const override
    {
        std::string text = "\n" + Printable(record.kind) + "  " + Printable(record.name) + "  (" +
                           Printable(record.file) + ")\n";
        if (record.outcome == Outcome::Skipped) {
            // The empty label leaves 14 spaces, which puts the reason in the same column as the
            // text of other assets. A skipped asset ends here, without key or time.
            Line(text, "", record.reasonText);
            return text;
        }
        Line(text, "key", record.keyText);
        // Runs for failed assets as well: an environment whose reflection failed still shows the
        // scene it got.
        for (const auto& [label, what] : record.holds)
            Line(text, label.c_str(), what);
        if (record.outcome == Outcome::Failed)
            Line(text, "failed", record.reasonText);
        for (const Texture& texture : record.textures) {
            const std::string size = std::to_string(texture.width) + "x" + std::to_string(texture.height);
            // A 256 by 128 texture labelled noise gives "256x128: noise, procedural data kept";
            // without a label the colon goes too.
            Line(text, "texture",
                 (texture.label.empty() ? size : size + ": " + texture.label) +
                     (texture.proceduralKept ? ", procedural data kept" : ", procedural data detached"));
        }
        for (const std::string& line : record.toolkit)
            Line(text, "toolkit", line);
        Line(text, "time", Milliseconds(record.milliseconds));
        return text;
    }

    void Summary(const RunInfo& info, const Totals& totals) override
    {
        if (!info.moduleFailure.empty())
            mOut << "\nThe translation module did not load: " << Printable(info.moduleFailure) << '\n';
        for (const std::string& failure : info.moduleLoadFailures)
            mOut << "\nThe translation module loaded after a load that failed: " << Printable(failure) << '\n';
        // Totals::Add keeps skipped assets out of totals.assets, so translated and failed add up
        // to it. The skipped count appears in the JSON summary but not in this text.
        mOut << "\nSummary: " << Count(totals.assets, "asset") << ", " << totals.translated << " translated, "
             << totals.failed << " failed; " << Count(totals.textures, "texture") << " generated, " << totals.detached
             << " with procedural data detached";
        if (totals.problems > 0)
            mOut << "; " << Count(totals.problems, "fault") << " in descriptions not read";
        mOut << "\nTime: " << Milliseconds(totals.milliseconds) << " in all (reading " << Milliseconds(info.readMilliseconds)
             << "), with " << Count(info.jobs, "job") << '\n';
    }

};

// Names are bytes: each is written as AsUtf8 spells it, and one that is not
// UTF-8 also as its bytes in hex, in a field of its own (<field>_hex), so that
// no two files share a spelling. Prose (messages) is written as AsUtf8 spells it.
void Name(json& record, const char* field, const std::string& bytes)
{
    record[field] = AsUtf8(bytes);
    if (!IsUtf8(bytes))
        record[std::string(field) + "_hex"] = Hex(bytes);
}

// Empty text becomes null rather than "", so a reader of the records can tell that there is no
// message.
json Prose(const std::string& text) { return text.empty() ? json() : json(AsUtf8(text)); }

class JsonPrinter final : public Printer {
public:
    explicit JsonPrinter(std::ostream& out) : Printer(out) {}

    // The run's settings go into the summary record instead, so the JSON form has no header
    // record.
    void Begin(const RunInfo&) override {}

    void Problem(const std::string& file, std::uint64_t line, const std::string& message) override
    {
        json record = {{"record", "problem"}, {"schema", kJsonSchemaVersion}, {"line", line}, {"message", AsUtf8(message)}};
        // Added after the literal because Name may set a second field, file_hex, beside this one.
        Name(record, "file", file);
        mOut << Dump(record);
    }

    std::string Format(const AssetRecord& record) const override
    {
        // Created as an array so that an asset holding nothing gives [], where a default json
        // would print null. Each inner pair starting with a string becomes a field, so every entry
        // pushed is an object.
        json holds = json::array();
        for (const auto& [label, text] : record.holds)
            holds.push_back({{"what", label}, {"text", AsUtf8(text)}});
        json textures = json::array();
        for (const Texture& texture : record.textures)
            textures.push_back({{"width", texture.width},
                                {"height", texture.height},
                                {"label", AsUtf8(texture.label)},
                                {"procedural", texture.proceduralKept ? "kept" : "detached"}});
        json toolkit = json::array();
        for (const std::string& line : record.toolkit)
            toolkit.push_back(AsUtf8(line));
        // reason and message are null for a translated asset. nlohmann::json keeps an object's
        // fields sorted by name, so the order written here is not the order in the output.
        json out = {{"record", "asset"},
                    {"schema", kJsonSchemaVersion},
                    {"kind", AsUtf8(record.kind)},
                    {"outcome", OutcomeName(record.outcome)},
                    {"reason", record.reason.empty() ? json() : json(record.reason)},
                    {"message", Prose(record.reasonText)},
                    {"holds", holds},
                    {"textures", textures},
                    {"toolkit", toolkit},
                    {"milliseconds", record.milliseconds}};
        Name(out, "file", record.file);
        Name(out, "name", record.name);
        Name(out, "key", record.key);
        return Dump(out);
    }

    void Summary(const RunInfo& info, const Totals& totals) override
    {
        json loadFailures = json::array();
        for (const std::string& failure : info.moduleLoadFailures)
            loadFailures.push_back(AsUtf8(failure));
        json record = {{"record", "summary"},
                       {"schema", kJsonSchemaVersion},
                       {"module_failure", Prose(info.moduleFailure)},
                       {"module_load_failures", loadFailures},
                       {"options", AsUtf8(info.options)},
                       {"jobs", info.jobs},
                       {"assets", totals.assets},
                       {"translated", totals.translated},
                       {"failed", totals.failed},
                       {"skipped", totals.skipped},
                       {"problems", totals.problems},
                       {"textures", totals.textures},
                       {"detached", totals.detached},
                       {"milliseconds", totals.milliseconds},
                       {"read_milliseconds", info.readMilliseconds}};
        Name(record, "library", info.library);
        Name(record, "module_folder", info.moduleFolder);
        mOut << Dump(record);
    }

private:
    // dump without an indent puts the record on one line and escapes line breaks inside strings,
    // which keeps one record to a line. By default it throws on a string that is not UTF-8, which
    // is why free text goes through AsUtf8 first.
    static std::string Dump(const json& record) { return record.dump() + '\n'; }
};

} // namespace

// Adds no separator, since the text from Format already ends its own lines.
void Printer::Write(const std::string& text) { mOut << text; }

void Totals::Add(const AssetRecord& record)
{
    // Skipped assets touch no other count, which keeps assets equal to translated plus failed.
    if (record.outcome == Outcome::Skipped) {
        ++skipped;
        return;
    }
    ++assets;
    ++(record.outcome == Outcome::Translated ? translated : failed);
    // Textures of failed assets count too. A failed material with two textures, one of them kept,
    // adds 1 to failed, 2 to textures and 1 to detached.
    for (const Texture& texture : record.textures) {
        ++textures;
        detached += texture.proceduralKept ? 0 : 1;
    }
}

// milliseconds stays as it was: times of jobs that ran side by side would add up to more than the
// run took. Whoever merges totals sets the time separately.
void Totals::Add(const Totals& other)
{
    assets += other.assets;
    translated += other.translated;
    failed += other.failed;
    skipped += other.skipped;
    problems += other.problems;
    textures += other.textures;
    detached += other.detached;
}

std::unique_ptr<Printer> MakePrinter(std::ostream& out, Format format)
{
    // There is no default case, so compilers that check switches over enums can point out a format
    // added later. Text leaves the switch and gets the printer below. The printer keeps a
    // reference to out, so the stream must outlive it.
    switch (format) {
    case Format::Json:
        return std::make_unique<JsonPrinter>(out);
    case Format::Sarif:
        return MakeSarifPrinter(out);
    case Format::Junit:
        return MakeJunitPrinter(out);
    case Format::Text:
        break;
    }
    return std::make_unique<TextPrinter>(out);
}

const std::vector<ReasonCode>& ReasonCodeList() { return kReasons; }

std::string Count(long long count, const std::string& noun)
{
    // Only 1 takes the singular, so 0 gives "0 assets". The plural is formed by adding an s, so
    // noun must be a word for which that works.
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string ReasonCodes()
{
    std::string text;
    for (const auto& reason : kReasons) {
        std::string code = "  " + std::string(reason.code);
        // Pads the code to a column of 28 but would also cut a longer one. The longest code now,
        // bindings-outside-library, has 24 characters and makes 26 with the indent, so a new code
        // may have at most 26 to stay whole.
        code.resize(28, ' ');
        text += code + reason.meaning + "\n";
    }
    return text;
}

std::string ExitStatuses()
{
    std::string text;
    // The position in the array is the status: entry 2 prints as "  2  a wrong command line". An
    // entry inserted in the middle would renumber those after it.
    for (std::size_t status = 0; status < std::size(kExitStatuses); ++status)
        text += "  " + std::to_string(status) + "  " + kExitStatuses[status] + "\n";
    return text;
}

} // namespace SornHost

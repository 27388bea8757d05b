#include "KelSorn/samples/host/Output.h"

#include <cstdio>
#include <algorithm>
#include <ostream>

#include <nlohmann/json.hpp>

namespace SornHost {

namespace {

using nlohmann::json;

const struct {
    const char* code;
    const char* meaning;
} kReasons[] = {
    {"no-implementation-list", "the material has no implementation list"},
    {"no-implementation-entry", "its list has no ImplementationKel entry"},
    {"bindings-outside-library", "the entry's bindings document is not a path inside the library"},
    {"bindings-missing", "the bindings document is not there"},
    {"bindings-unreadable", "the bindings document cannot be read or has no bindings/desc element"},
    {"module-not-loaded", "the translation module did not load (the summary says why)"},
    {"no-function", "the module has no translation function for the asset's key"},
    {"getter-threw", "the module's getter threw when asked for the asset's key"},
    {"function-answered-null", "the module's function for the key answered nothing"},
    {"not-translatable", "a kind that is not translated by itself (texture assets); skipped"},
};

std::string Milliseconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f ms", value);
    return text;
}

// Text from files and modules as a terminal may show it: control bytes (C0,
// DEL, and C1 in UTF-8) as \xNN, so a name cannot move the cursor or recolour
// the screen.
std::string Printable(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        const auto following = index + 1 < text.size() ? static_cast<unsigned char>(text[index + 1]) : 0;
        const bool c1 = byte == 0xC2 && following >= 0x80 && following <= 0x9F;
        if (byte >= 0x20 && byte != 0x7F && !c1) {
            out += text[index];
            continue;
        }
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, c1 ? "\\xC2\\x%02X" : "\\x%02X", c1 ? following : byte);
        out += escaped;
        index += c1 ? 1 : 0;
    }
    return out;
}

// "  label       text\n": the text report's line under an asset.
void Line(std::string& out, const char* label, const std::string& text)
{
    std::string padded = std::string("  ") + label;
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
            Line(text, "", record.reasonText);
            return text;
        }
        Line(text, "key", record.keyText);
        for (const auto& [label, what] : record.holds)
            Line(text, label.c_str(), what);
        if (record.outcome == Outcome::Failed)
            Line(text, "failed", record.reasonText);
        for (const Texture& texture : record.textures) {
            const std::string size = std::to_string(texture.width) + "x" + std::to_string(texture.height);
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
        mOut << "\nSummary: " << Count(totals.assets, "asset") << ", " << totals.translated << " translated, "
             << totals.failed << " failed; " << Count(totals.textures, "texture") << " generated, " << totals.detached
             << " with procedural data detached";
        if (totals.problems > 0)
            mOut << "; " << Count(totals.problems, "fault") << " in descriptions not read";
        mOut << "\nTime: " << Milliseconds(totals.milliseconds) << " in all (reading " << Milliseconds(info.readMilliseconds)
             << "), with " << Count(info.jobs, "job") << '\n';
    }

};

class JsonPrinter final : public Printer {
public:
    explicit JsonPrinter(std::ostream& out) : Printer(out) {}

    void Begin(const RunInfo&) override {}

    void Problem(const std::string& file, std::uint64_t line, const std::string& message) override
    {
        mOut << Dump({{"record", "problem"}, {"file", file}, {"line", line}, {"message", message}});
    }

    std::string Format(const AssetRecord& record) const override
    {
        json holds = json::array();
        for (const auto& [label, text] : record.holds)
            holds.push_back({{"what", label}, {"text", text}});
        json textures = json::array();
        for (const Texture& texture : record.textures)
            textures.push_back({{"width", texture.width},
                                {"height", texture.height},
                                {"label", texture.label},
                                {"procedural", texture.proceduralKept ? "kept" : "detached"}});
        return Dump({{"record", "asset"},
               {"file", record.file},
               {"kind", record.kind},
               {"name", record.name},
               {"key", record.key},
               {"outcome", OutcomeName(record.outcome)},
               {"reason", record.reason.empty() ? json() : json(record.reason)},
               {"message", record.reasonText.empty() ? json() : json(record.reasonText)},
               {"holds", holds},
               {"textures", textures},
               {"toolkit", record.toolkit},
               {"milliseconds", record.milliseconds}});
    }

    void Summary(const RunInfo& info, const Totals& totals) override
    {
        mOut << Dump({{"record", "summary"},
               {"library", info.library},
               {"module_folder", info.moduleFolder},
               {"module_failure", info.moduleFailure.empty() ? json() : json(info.moduleFailure)},
               {"options", info.options},
               {"jobs", info.jobs},
               {"assets", totals.assets},
               {"translated", totals.translated},
               {"failed", totals.failed},
               {"skipped", totals.skipped},
               {"problems", totals.problems},
               {"textures", totals.textures},
               {"detached", totals.detached},
               {"milliseconds", totals.milliseconds},
               {"read_milliseconds", info.readMilliseconds}});
    }

private:
    // Names come from files: bytes that are not UTF-8 become U+FFFD rather than failing the record.
    static std::string Dump(const json& record)
    {
        return record.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
    }
};

} // namespace

void Printer::Write(const std::string& text) { mOut << text; }

void Totals::Add(const AssetRecord& record)
{
    if (record.outcome == Outcome::Skipped) {
        ++skipped;
        return;
    }
    ++assets;
    ++(record.outcome == Outcome::Translated ? translated : failed);
    for (const Texture& texture : record.textures) {
        ++textures;
        detached += texture.proceduralKept ? 0 : 1;
    }
}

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

std::unique_ptr<Printer> MakePrinter(std::ostream& out, bool json)
{
    if (json)
        return std::make_unique<JsonPrinter>(out);
    return std::make_unique<TextPrinter>(out);
}

std::string Count(long long count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string ReasonCodes()
{
    std::string text;
    for (const auto& reason : kReasons) {
        std::string code = "  " + std::string(reason.code);
        code.resize(28, ' ');
        text += code + reason.meaning + "\n";
    }
    return text;
}

} // namespace SornHost

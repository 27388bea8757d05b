// The report as SARIF 2.1.0, the format code-scanning services read: one run,
// a rule per reason code, a result per fault in a description and per failed
// translation, located at the description's file below the library.
#include <map>
#include <ostream>

#include <nlohmann/json.hpp>

#include "samples/host/Output.h"
#include "samples/host/Text.h"

namespace SornHost {

namespace {

using nlohmann::json;

// Where the files of the report lie: their URIs are relative to it.
constexpr const char* kBase = "LIBRARY";

class SarifPrinter final : public Printer {
public:
    explicit SarifPrinter(std::ostream& out) : Printer(out)
    {
        mRules = json::array({Rule(kFaultCode, "a description that cannot be read")});
        for (const ReasonCode& reason : ReasonCodeList())
            mRules.push_back(Rule(reason.code, reason.meaning));
        for (std::size_t index = 0; index < mRules.size(); ++index)
            mRuleIndex[mRules[index]["id"].get<std::string>()] = index;
    }

    void Begin(const RunInfo& info) override
    {
        mStrict = info.strict;
        std::string root = UriPath(info.library);
        if (root.empty() || root.back() != '/')
            root += '/';
        if (root.front() != '/')
            root.insert(0, "/"); // a Windows path: file:///C:/...
        const json driver = {{"name", "sorn-host"}, {"version", SORN_HOST_VERSION}, {"rules", mRules}};
        std::string head = json({{"$schema", "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json"},
                                 {"version", "2.1.0"}})
                               .dump();
        head.pop_back(); // the runs follow, written as the report comes
        std::string run = json({{"tool", {{"driver", driver}}},
                                {"originalUriBaseIds", {{kBase, {{"uri", "file://" + root}}}}}})
                              .dump();
        run.pop_back();
        mOut << head << ",\"runs\":[" << run << ",\"results\":[\n";
    }

    void Problem(const std::string& file, std::uint64_t line, const std::string& message) override
    {
        Write("," + Result(kFaultCode, "error", AsUtf8(message), file, line));
    }

    std::string Format(const AssetRecord& record) const override
    {
        if (record.outcome != Outcome::Failed)
            return std::string();
        return "," + Result(record.reason, mStrict ? "error" : "warning",
                            AsUtf8(record.name) + ": " + AsUtf8(record.reasonText), record.file, 0);
    }

    // Each result comes with a comma before it; the first one's is dropped.
    void Write(const std::string& text) override
    {
        if (text.empty())
            return;
        mOut << (mFirst ? text.substr(1) : text);
        mFirst = false;
    }

    void Summary(const RunInfo& info, const Totals& totals) override
    {
        json loadFailures = json::array();
        for (const std::string& failure : info.moduleLoadFailures)
            loadFailures.push_back(AsUtf8(failure));
        const json invocation = {
            {"executionSuccessful", info.moduleFailure.empty()},
            {"properties",
             {{"assets", totals.assets}, {"translated", totals.translated}, {"failed", totals.failed},
              {"skipped", totals.skipped}, {"problems", totals.problems}, {"textures", totals.textures},
              {"detached", totals.detached}, {"module_failure", AsUtf8(info.moduleFailure)},
              {"module_load_failures", loadFailures}}}};
        mOut << "],\"invocations\":[" << invocation.dump() << "]}]}\n";
    }

private:
    static json Rule(const std::string& id, const std::string& text)
    {
        return {{"id", id}, {"shortDescription", {{"text", text}}}};
    }

    std::string Result(const std::string& rule, const char* level, const std::string& message, const std::string& file,
                       std::uint64_t line) const
    {
        json location = {{"artifactLocation", {{"uri", UriPath(file)}, {"uriBaseId", kBase}}}};
        if (line > 0)
            location["region"] = {{"startLine", line}};
        const auto index = mRuleIndex.find(rule);
        json result = {{"ruleId", rule},
                       {"level", level},
                       {"message", {{"text", message}}},
                       {"locations", json::array({{{"physicalLocation", location}}})}};
        if (index != mRuleIndex.end())
            result["ruleIndex"] = index->second;
        return result.dump() + "\n";
    }

    json mRules;
    std::map<std::string, std::size_t> mRuleIndex; // rule id to its place in mRules
    bool mStrict = false;                           // set by Begin, before any Format
    bool mFirst = true;                             // no result written yet
};

} // namespace

std::unique_ptr<Printer> MakeSarifPrinter(std::ostream& out) { return std::make_unique<SarifPrinter>(out); }

} // namespace SornHost

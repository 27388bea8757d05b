/*
 * Turns argv into a CommandLine, with CLI11 doing the parsing. One option is built for each entry
 * of Settings(), and the host's own flags are bound either straight to the CommandLine or to a
 * Storage, for values that need conversion or a cross-check first. Validators run while CLI11
 * parses, so the conversions in ParseCommandLine can rely on text that has already passed. Bare
 * arguments are collected in one list and sorted into folders and descriptions last. Parse errors,
 * unknown flags and conflicting flags all come back as one line of text.
 */
#include "samples/host/CommandLine.h"

#include <algorithm>
#include <map>
#include <memory>

#include <CLI/CLI.hpp>

#include "samples/host/Output.h"

namespace SornHost {

namespace {

// What parsing fills before the settings are taken from it.
struct Storage {
    std::vector<std::string> paths;
    std::string jobs = "1";
    std::string format = "text";
    bool json = false;
    // Must itself be a valid K/N: when --shard is not given, this text is converted without
    // passing through ShardError.
    std::string shard = "1/1";
    bool noBackdrop = false;
    // CLI11 keeps references to the elements of this map and of switches until parsing ends. A
    // std::map never moves its elements on insertion, so adding later settings leaves those
    // references valid; a growing vector would not.
    std::map<const Setting*, std::string> values;
    std::map<const Setting*, bool> switches;
    // Kept so that, after parsing, count() can tell a setting that was given from one left alone.
    std::map<const Setting*, CLI::Option*> options;
};

const char* const kDescription =
    "Translates every asset of an asset library with the translation module in\n"
    "module-folder (KelMirel-2_7.dll) and reports what the device holds after each\n"
    "translation, or why it yielded nothing. Without folders: the sample library\n"
    "and the sample module that come with the host. Arguments ending in .asset\n"
    "select those descriptions of the library. Switches take --no-<flag> to turn\n"
    "them off; values may also follow '='; '--' ends the flags.";

std::string Footer()
{
    return "Reason codes (the reason of a failed or skipped asset):\n" + ReasonCodes() +
           "\nExit status (1 and 4 are findings; the others above 0, failures of the run itself):\n" + ExitStatuses();
}

// Option names as the host writes them: "--[no-]use-tarvo", a value's range
// from its type name only (defaults are said in the description).
class HelpFormatter final : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override
    {
        const auto& names = option->get_lnames();
        // Matches the pair AddSettings registers for a switch, such as use-tarvo and no-use-tarvo,
        // in that order. A lone name like no-backdrop falls through to CLI11's own format.
        if (positional || names.size() != 2 || names[1] != "no-" + names[0])
            return CLI::Formatter::make_option_name(option, positional);
        return "--[no-]" + names[0];
    }

    std::string make_option_opts(const CLI::Option* option) const override
    {
        const std::string type = option->get_type_name();
        return type.empty() || option->get_type_size() == 0 ? std::string() : " " + type;
    }

    // The usage line comes first, then what the program does.
    std::string make_description(const CLI::App* app) const override
    {
        return "Usage: sorn-host [flags] [--] [asset-library-folder [module-folder]] [description.asset...]\n\n" +
               app->get_description() + "\n";
    }

    // CLI11 prints the description before the usage, and make_description already holds the usage
    // line, so only a blank line is left to give here.
    std::string make_usage(const CLI::App*, std::string) const override { return "\n"; }
};

// text as a whole number in base 10 from 0 to most; -1 when it is not one.
long WholeNumber(const std::string& text, long most)
{
    // Nine digits at most keep the number within a 32-bit long, so std::stol cannot throw. Signs,
    // spaces and empty text are refused, while leading zeros pass and count towards the length:
    // 010 is 10.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const long number = std::stol(text);
    return number <= most ? number : -1;
}

// Empty when text is K/N, whole numbers in base 10 with 1 <= K <= N <= 1000000; else why not.
std::string ShardError(const std::string& text)
{
    const std::size_t slash = text.find('/');
    const long k = slash == std::string::npos ? -1 : WholeNumber(text.substr(0, slash), 1000000);
    const long n = slash == std::string::npos ? -1 : WholeNumber(text.substr(slash + 1), 1000000);
    // One test covers every failure, since a part that is not a number is -1. 3/8 passes; 0/4
    // fails on K, 5/4 on N, and 1/2/3 because its second part, 2/3, is not all digits.
    return k >= 1 && n >= k ? std::string() : "'" + text + "' is not K/N with 1 <= K <= N <= 1000000";
}

// Registers one option per setting. The Setting pointers become map keys and are looked up again
// after parsing, so Settings() has to yield the same objects on each call.
void AddSettings(CLI::App& app, Storage& storage)
{
    const Kel::Sorn::TranslationOptions defaults;
    for (const auto& owned : Settings()) {
        const Setting* const setting = owned.get();
        const std::string flag = std::string("--") + setting->Flag();
        const std::string about = std::string(setting->Name()) + ", default " + setting->Show(defaults);
        CLI::Option* option = nullptr;
        if (setting->IsSwitch()) {
            // The "!" makes the second name store false. The positive name has to come first, as
            // HelpFormatter takes the first as the base of the second.
            option = app.add_flag(flag + ",!--no-" + setting->Flag(), storage.switches[setting], about);
        } else {
            option = app.add_option(flag, storage.values[setting], about)->type_name(setting->Values());
            option->check(CLI::Validator(
                [setting](std::string& value) {
                    Kel::Sorn::TranslationOptions scratch; // takes the value as the translator's record will
                    std::string why;
                    // CLI11 reads an empty string as accepted, so a Set that refuses a value must
                    // also fill why, or the value would pass.
                    return setting->Set(scratch, value, why) ? std::string() : why;
                },
                ""));
        }
        option->group("Translation settings");
        storage.options[setting] = option;
    }
}

// Flags that need no further work write directly into line; the rest wait in storage. The
// validators carry empty descriptions because CLI11 would otherwise append them to the type name
// shown in the help.
void AddFlags(CLI::App& app, CommandLine& line, Storage& storage)
{
    app.add_flag("--strict", line.strict, "exit 4 when any translation failed");
    app.add_option("--format", storage.format,
                   "text (the default), json (JSON Lines: a record per fault and per asset, then a summary), "
                   "sarif (SARIF 2.1.0: a result per fault and per failed translation) or junit (JUnit XML: "
                   "a test case per asset)")
        ->check(CLI::IsMember({"text", "json", "sarif", "junit"}).description(""))
        ->type_name("text|json|sarif|junit");
    app.add_flag("--json", storage.json, "the same as --format json");
    app.add_option("-o,--output", line.output,
                   "write the report to this file, through a temporary file renamed into place once the "
                   "report is whole; default: standard output")
        ->type_name("<file>");
    app.add_option("--files-from", line.filesFrom,
                   "check the descriptions listed in this file, one path a line ('-': standard input), "
                   "as if named after the folders")
        ->type_name("<file>");
    app.add_option("--shard", storage.shard,
                   "check only shard K of N, a split of the library by the descriptions' paths that every "
                   "run makes alike: the N shards together are the whole run")
        ->check(CLI::Validator([](std::string& value) { return ShardError(value); }, ""))
        ->type_name("<K/N>");
    app.add_flag("--quiet", line.quiet, "report only faults, failed translations and the summary");
    app.add_flag("--recursive", line.recursive,
                 "read descriptions in subfolders too, never through a link; a folder met again is one fault");
    app.add_option("--kind", line.kinds, "translate only assets of this kind (repeatable)")
        ->check(CLI::IsMember({"material", "environment", "light", "scene"}).description(""))
        ->type_name("material|environment|light|scene")
        ->allow_extra_args(false); // each --kind one kind, so a path after it stays a path
    // Read as text and parsed in base 10 here: CLI11 would take 010 as octal and 0x10 as hexadecimal.
    app.add_option("-j,--jobs", storage.jobs, "translating threads, each with a device and translator of its own; 0: one per core; default 1")
        ->check(CLI::Validator(
            [](std::string& value) {
                return WholeNumber(value, 256) < 0 ? "'" + value + "' is not a whole number from 0 to 256"
                                                   : std::string();
            },
            ""))
        ->type_name("<0..256>");
    app.add_flag("--no-backdrop", storage.noBackdrop, "environments light the scene but show no backdrop");
    app.add_flag("--version", line.version, "the library's and the module's versions and the module's path");
    app.add_option("paths", storage.paths, "the library folder, the module folder, descriptions to check")
        ->type_name("");
}

// Edit distance, for suggesting the flag an unknown one was meant to be.
std::size_t Distance(const std::string& a, const std::string& b)
{
    // A single row of the edit-distance table is enough: after pass i, row[j] is the cost of
    // turning the first i characters of a into the first j of b. "jsn" and "json" give 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // At this point row[j] is still from the previous pass, row[j - 1] already from this
            // one, and diagonal is the previous pass's row[j - 1], saved before it was
            // overwritten. They stand for deleting, inserting, and keeping or replacing a
            // character.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The first argument before "--" that names no flag of app, with the nearest flag
// if one is near enough; empty when every flag is known.
std::string UnknownFlag(const CLI::App& app, int argc, const char* const* argv)
{
    std::vector<std::string> known;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            known.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            known.push_back("-" + name);
    }
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--")
            break;
        // Passes over paths and a lone "-", which --files-from takes as standard input.
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        const std::string name = argument.substr(0, argument.find('='));
        // The second test accepts a short flag with its value attached: -j4 is known because -j
        // is.
        if (std::find(known.begin(), known.end(), name) != known.end() ||
            (name.size() > 2 && name[1] != '-' &&
             std::find(known.begin(), known.end(), name.substr(0, 2)) != known.end()))
            continue;
        std::string best;
        // One above the largest distance accepted, as the comparison below is strict. Names under
        // nine characters allow 2 edits, a 12-character one 4; --strct is 1 away from --strict and
        // gets that suggestion.
        std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
        for (const std::string& candidate : known) {
            const std::size_t distance = Distance(name, candidate);
            if (distance < bestDistance)
                best = candidate, bestDistance = distance;
        }
        if (name.size() <= 2)
            best.clear(); // one letter is too little to guess from
        return "unknown flag " + name + (best.empty() ? "" : " (did you mean " + best + "?)");
    }
    return std::string();
}

// Sorts the bare arguments by their ending, so descriptions and folders may be mixed: lib
// lamp.asset mod gives library folder lib, module folder mod and one description. A single folder
// is always the library's, and a folder not given leaves its field untouched.
bool TakePaths(const Storage& storage, CommandLine& line, std::string& error)
{
    std::vector<std::string> folders;
    for (const std::string& path : storage.paths) {
        if (path.empty()) {
            error = "an empty argument where a folder or a description was expected (an unset variable?; see --help)";
            return false;
        }
        // The name needs at least one character before the ending, so a bare ".asset" counts as a
        // folder. The comparison is case-sensitive.
        const bool description = path.size() > 6 && path.compare(path.size() - 6, 6, ".asset") == 0;
        (description ? line.assetFiles : folders).push_back(path);
    }
    if (folders.size() > 2) {
        error = "more than two folders given: " + folders[2] + " (see --help)";
        return false;
    }
    if (!folders.empty())
        line.libraryFolder = folders[0];
    if (folders.size() > 1)
        line.moduleFolder = folders[1];
    return true;
}

} // namespace

// Settings not given on the command line are not in the list, so options keeps the values it came
// with for them.
void CommandLine::Apply(Kel::Sorn::TranslationOptions& options) const
{
    std::string ignored;
    for (const auto& [setting, value] : settings)
        setting->Set(options, value, ignored);
}

// On Parsed::Error, line may already be partly filled, since parsing writes into it and the format
// and path checks come afterwards.
Parsed ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& text)
{
    CLI::App app(kDescription, "sorn-host");
    app.footer(Footer());
    app.set_help_flag("-h,--help", "this text");
    app.allow_windows_style_options(false); // a path may begin with "/" on Windows too
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(48);
    Storage storage;
    AddSettings(app, storage);
    AddFlags(app, line, storage);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        text = app.help();
        return Parsed::Help;
    } catch (const CLI::ExtrasError& error) {
        // This handler has to stand before the ParseError one, its base class. When UnknownFlag
        // finds nothing to name, CLI11's own message is used.
        text = UnknownFlag(app, argc, argv);
        if (text.empty())
            text = error.what();
        text += " (see --help)";
        return Parsed::Error;
    } catch (const CLI::ParseError& error) {
        text = std::string(error.what()) + " (see --help)";
        return Parsed::Error;
    }
    for (const auto& owned : Settings()) {
        const Setting* const setting = owned.get();
        if (storage.options[setting]->count() == 0)
            continue;
        // A switch is turned into the text "on" or "off" so that Apply can pass switches and
        // values through the same Set call.
        line.settings.emplace_back(setting, setting->IsSwitch() ? (storage.switches[setting] ? "on" : "off")
                                                                : storage.values[setting]);
    }
    line.backdrop = !storage.noBackdrop;
    line.jobs = static_cast<int>(WholeNumber(storage.jobs, 256));
    // The slash is certain to be there: the text is either the default or was accepted by
    // ShardError. 3/8 gives shard 3 of 8.
    const std::size_t slash = storage.shard.find('/');
    line.shard = static_cast<unsigned>(WholeNumber(storage.shard.substr(0, slash), 1000000));
    line.shards = static_cast<unsigned>(WholeNumber(storage.shard.substr(slash + 1), 1000000));
    // "text" has no branch and relies on line.format still being Text, its initial value.
    if (storage.format == "json")
        line.format = Format::Json;
    else if (storage.format == "sarif")
        line.format = Format::Sarif;
    else if (storage.format == "junit")
        line.format = Format::Junit;
    // An explicit --format text looks the same as the default here, so --json simply overrides it;
    // only sarif and junit conflict with it.
    if (storage.json && line.format != Format::Text && line.format != Format::Json) {
        text = "--json and --format " + storage.format + " ask for two formats (see --help)";
        return Parsed::Error;
    }
    if (storage.json)
        line.format = Format::Json;
    return TakePaths(storage, line, text) ? Parsed::Run : Parsed::Error;
}

} // namespace SornHost

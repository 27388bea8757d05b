// The host's command line: translation settings as flags, the checker's own
// flags, then the asset library folder, the module folder and asset files.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "samples/host/Settings.h"

namespace SornHost {

/// The report's format: text for a person, JSON Lines, SARIF 2.1.0, JUnit XML.
enum class Format { Text, Json, Sarif, Junit };

struct CommandLine {
    std::string libraryFolder;           // empty: the shipped sample library
    std::string moduleFolder;            // empty: the sample module
    std::vector<std::string> assetFiles; // empty: every description of the library
    std::vector<std::string> kinds;      // empty: every kind
    bool backdrop = true;                // the flag of every environment-scene translation
    bool strict = false;                 // a failed translation fails the run
    Format format = Format::Text;        // --json is Format::Json
    std::string output;                  // -o: the report's file; empty: standard output
    std::string filesFrom;               // a list of descriptions, one a line; "-": standard input
    unsigned shard = 1;                  // --shard K/N: this run checks shard K (from 1) of N
    unsigned shards = 1;
    bool quiet = false;                  // faults, failures and the summary only
    bool recursive = false;              // descriptions in subfolders too
    bool version = false;
    int jobs = 1;                        // translating threads; 0: one per core
    std::vector<std::pair<const Setting*, std::string>> settings; // each value checked

    /// Stores every setting given; they were all checked at parsing.
    void Apply(Kel::Sorn::TranslationOptions& options) const;
};

/// How parsing ended.
enum class Parsed { Run, Help, Error };

/// Reads argv. Help: text holds the --help text. Error: text holds a one-line
/// reason (an unknown flag names the nearest known one).
Parsed ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& text);

} // namespace SornHost

// The host's command line: translation settings as flags, the checker's own
// flags, then the asset library folder, the module folder and asset files.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "KelSorn/samples/host/Settings.h"

namespace SornHost {

struct CommandLine {
    std::string libraryFolder;           // empty: the shipped sample library
    std::string moduleFolder;            // empty: the sample module
    std::vector<std::string> assetFiles; // empty: every description of the library
    std::vector<std::string> kinds;      // empty: every kind
    bool backdrop = true;                // the flag of every environment-scene translation
    bool strict = false;                 // a failed translation fails the run
    bool json = false;                   // JSON Lines instead of text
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

// The host's command line: translation settings as flags, then the asset
// library folder and the module folder.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "samples/host/Settings.h"

namespace SornHost {

struct CommandLine {
    bool help = false;
    std::string libraryFolder; // empty: the shipped sample library
    std::string moduleFolder;  // empty: the sample module
    bool backdrop = true;      // the flag of every environment-scene translation
    std::vector<std::pair<const Setting*, std::string>> settings; // in command-line order, each value checked

    /// Stores every setting given, in order; they were all taken at parsing.
    void Apply(Kel::Sorn::TranslationOptions& options) const;
};

/// Reads argv. False, with a one-line reason in error, on an unknown flag, a
/// missing or rejected value, or more than two folders.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

/// The --help text.
std::string Usage();

} // namespace SornHost

// Which of the library's descriptions a run checks: the files named (on the
// command line or in a list), the kinds asked for, one shard of the library.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "samples/host/CommandLine.h"
#include "standins/assets/AssetFolder.h"

namespace SornHost {

using Assets = std::vector<std::unique_ptr<norvane::platform::assets::Asset>>;
using Problems = std::vector<norvane::platform::assets::Library::Problem>;

/// Keeps, of what the library at root read, the assets and the problems of
/// the selected files: those named in files (every file when none), each
/// told by identity, links followed, one look per name and per file; and of
/// the assets, those of line.kinds. False, with error, when a named file is
/// no description of the library (neither read nor listed with a fault).
bool Select(const CommandLine& line, const std::vector<std::string>& files, const std::string& root,
            Assets& assets, Problems& problems, std::string& error);

/// Adds to files the paths listed in the file list, one a line (a CR before
/// the line's end and empty lines ignored); "-" reads standard input. False,
/// with error, when the list cannot be read.
bool ReadFileList(const std::string& list, std::vector<std::string>& files, std::string& error);

/// Keeps the assets and problems of shard k (from 1) of n: a file belongs to
/// the shard its path below root hashes to, the same in every run and on
/// every platform, so the n shards together hold every file once.
void KeepShard(unsigned k, unsigned n, const std::string& root, Assets& assets, Problems& problems);

} // namespace SornHost

#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on its built-in default:
# sorn-host over the sample asset library with the sample module. Arguments go to
# sorn-host (flags, another library folder, another module folder; see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bin/sorn-host "$@"

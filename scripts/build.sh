#!/usr/bin/env bash
# Configures (once) and builds the tree into build/; a build folder left from an
# earlier run is reused.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

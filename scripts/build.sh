#!/usr/bin/env bash
# Configures (once) and builds the tree into build/; a build folder left from an
# earlier run is reused. SORN_WARNINGS_AS_ERRORS=ON in the environment (as CI
# sets it) makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
[ -z "${SORN_WARNINGS_AS_ERRORS:-}" ] || cmake build -DSORN_WARNINGS_AS_ERRORS="$SORN_WARNINGS_AS_ERRORS" >/dev/null
cmake --build build

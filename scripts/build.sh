#!/usr/bin/env bash
# Configures (once) and builds the whole tree into build/: the library, the
# stand-ins, the samples, the tests and the benchmarks; a build folder left
# from an earlier run is reused, and one that scripts/run.sh made (tests and
# benchmarks off) gets them turned on. SORN_WARNINGS_AS_ERRORS=ON in the
# environment (as CI sets it) makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
if grep -qE '^SORN_BUILD_(TESTS|BENCHMARKS|SAMPLES):BOOL=OFF$' build/CMakeCache.txt; then
  cmake build -DSORN_BUILD_TESTS=ON -DSORN_BUILD_BENCHMARKS=ON -DSORN_BUILD_SAMPLES=ON >/dev/null
fi
sorn_forward_warnings build
cmake --build build

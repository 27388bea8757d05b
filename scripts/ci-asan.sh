#!/usr/bin/env bash
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) over the whole suite;
# every finding ends the test that made it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j"$(nproc)"

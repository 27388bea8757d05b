#!/usr/bin/env bash
# Valgrind memcheck over the whole suite, one process per test: any error or
# any leaked block (definite, indirect or possible) fails that test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh valgrind
valgrind="$(command -v valgrind)"
options=(--leak-check=full --show-leak-kinds=definite,indirect,possible
  --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=86 --num-callers=30)
suppressions="$PWD/scripts/valgrind.supp"
# Tests that run the host from a checking script put valgrind before it
# themselves (CTest's own wrapper would only see the script's interpreter).
launcher="$valgrind;-q;--suppressions=$suppressions"
for option in "${options[@]}"; do launcher+=";$option"; done
cmake --preset memcheck "-DSORN_HOST_TEST_LAUNCHER=$launcher" "${sorn_warnings[@]}"
cmake --build --preset memcheck
ctest --test-dir build-memcheck -T memcheck -j"$(nproc)" --timeout 900 --output-on-failure \
  --overwrite "MemoryCheckCommand=$valgrind" \
  --overwrite "MemoryCheckCommandOptions=${options[*]}" \
  --overwrite "MemoryCheckSuppressionFile=$suppressions"

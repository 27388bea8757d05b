#!/usr/bin/env bash
# Valgrind memcheck over the whole suite, one process per test: any error or
# any leaked block (definite, indirect or possible) fails that test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset memcheck ${SORN_WARNINGS_AS_ERRORS:+-DSORN_WARNINGS_AS_ERRORS="$SORN_WARNINGS_AS_ERRORS"}
cmake --build --preset memcheck
ctest --test-dir build-memcheck -T memcheck -j"$(nproc)" --timeout 900 --output-on-failure \
  --overwrite "MemoryCheckCommand=$(command -v valgrind)" \
  --overwrite "MemoryCheckCommandOptions=--leak-check=full --show-leak-kinds=definite,indirect,possible \
--errors-for-leak-kinds=definite,indirect,possible --error-exitcode=86 --num-callers=30" \
  --overwrite "MemoryCheckSuppressionFile=$PWD/scripts/valgrind.supp"

#!/usr/bin/env bash
# One sanitizer job over the whole suite, from its configure preset:
#   asan  AddressSanitizer and UndefinedBehaviorSanitizer; every finding ends its test
#   tsan  ThreadSanitizer; the threaded tests run translators on several threads at once
# Usage: scripts/ci-sanitizers.sh asan|tsan
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:?usage: scripts/ci-sanitizers.sh asan|tsan}"
case "$preset" in
  asan | tsan) ;;
  *) echo "unknown sanitizer job: $preset" >&2; exit 2 ;;
esac
scripts/deps.sh clang libclang-rt-14-dev
cmake --preset "$preset" ${SORN_WARNINGS_AS_ERRORS:+-DSORN_WARNINGS_AS_ERRORS="$SORN_WARNINGS_AS_ERRORS"}
cmake --build --preset "$preset"
ctest --preset "$preset" -j"$(nproc)"

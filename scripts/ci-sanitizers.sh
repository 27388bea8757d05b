#!/usr/bin/env bash
# One sanitizer job over the whole suite, from its configure preset:
#   asan  AddressSanitizer and UndefinedBehaviorSanitizer; every finding ends its test
#   tsan  ThreadSanitizer; the threaded tests run translators on several threads at once
# Usage: scripts/ci-sanitizers.sh asan|tsan
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
preset="${1:?usage: scripts/ci-sanitizers.sh asan|tsan}"
case "$preset" in
  asan | tsan) ;;
  *) echo "unknown sanitizer job: $preset" >&2; exit 2 ;;
esac
scripts/deps.sh clang libclang-rt-14-dev
cmake --preset "$preset" "${sorn_warnings[@]}"
cmake --build --preset "$preset"
ctest --preset "$preset" -j"$(nproc)"

#!/usr/bin/env bash
# ThreadSanitizer (clang) over the whole suite, whose threaded tests run
# translators on several threads at once; the first report ends the test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -j"$(nproc)"

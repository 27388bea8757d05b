#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on its built-in default.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
# Until the sample host lands: one translation of every kind through a real module.
ctest --test-dir build --output-on-failure --timeout 120 -R 'TranslatorTest.LoadsOnceAndCachesAcrossKinds'

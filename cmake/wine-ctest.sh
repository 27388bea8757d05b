#!/bin/bash
# Runs the test suite of a Windows build tree under Wine:
#   wine-ctest.sh BUILD_DIR [CTEST_ARGS...]
# Each run starts from a fresh prefix in the build tree, keeps one wineserver
# for the whole run (otherwise every test waits for the server to shut down)
# and stops that server however the run ends.
set -euo pipefail

build=$(cd "$1" && pwd)
shift
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES='winedbg.exe=d;mscoree,mshtml='

stop_server() { wineserver -k 2>/dev/null || true; }
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

stop_server
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot --init >"$build/wineboot.log" 2>&1

ctest --test-dir "$build" --timeout "${SORN_TEST_TIMEOUT:-120}" --output-on-failure "$@"

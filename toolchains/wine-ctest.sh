#!/bin/bash
# Runs the test suite of a Windows build tree under Wine:
#   wine-ctest.sh BUILD_DIR [CTEST_ARGS...]
# Each run starts from a fresh prefix in the build tree, keeps one wineserver
# for the whole run (otherwise every test waits for the server to shut down)
# and stops that server however the run ends. Launches that wine-run.sh had
# to start again (Wine ended them before the program ran) are listed at the end.
set -euo pipefail

build=$(cd "$1" && pwd)
shift
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES='winedbg.exe=d;mscoree,mshtml='

relaunches=$build/wine-relaunches.log
stop_server() { wineserver -k 2>/dev/null || true; }
finish() {
    stop_server
    if [ -s "$relaunches" ]; then
        echo "wine-ctest: $(wc -l <"$relaunches") launches ended before the program ran and were started again:"
        cat "$relaunches"
    fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

stop_server
rm -rf "$WINEPREFIX" "$relaunches"
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot --init >"$build/wineboot.log" 2>&1

ctest --test-dir "$build" --timeout "${SORN_TEST_TIMEOUT:-120}" --output-on-failure "$@"

#!/bin/bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGS...].
# A crash must end the program with a failing status, so the debugger that
# Wine would start (and that can make a crashed program exit 0) is switched
# off; Mono and Gecko are never installed. Carriage returns are dropped from
# standard output, so listings parse as they do from Linux programs.
#
# Now and then, with many programs starting at once, Wine ends a launch within
# milliseconds with a failing status and nothing written: the program never
# ran. Such a launch (failing, silent, ended within two seconds) is started
# again, at most twice, and each one is written to wine-relaunches.log beside
# the prefix, which wine-ctest.sh prints at the end of a run. A program that
# writes anything, succeeds, or runs longer keeps its first status.
set -u
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES='winedbg.exe=d;mscoree,mshtml='

seen=$(mktemp) || exit 1
trap 'rm -f "$seen"' EXIT
for attempt in 1 2 3; do
    : >"$seen"
    start=$(date +%s%N)
    # Both streams pass through as they come; a copy of each byte is kept
    # only to tell whether anything was written.
    wine "$@" 2> >(tee -a "$seen" >&2) | tee -a "$seen" | tr -d '\r'
    status=${PIPESTATUS[0]}
    wait
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    if [ "$status" -eq 0 ] || [ -s "$seen" ] || [ "$elapsed_ms" -ge 2000 ] || [ "$attempt" -eq 3 ]; then
        exit "$status"
    fi
    printf '%s status %s after %s ms, nothing written, launch %s: %s\n' \
        "$(date -u +%FT%TZ)" "$status" "$elapsed_ms" "$attempt" "$*" >>"$(dirname "$prefix")/wine-relaunches.log"
done

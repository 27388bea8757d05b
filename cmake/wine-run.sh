#!/bin/bash
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGS...].
# A crash must end the program with a failing status, so the debugger that
# Wine would start (and that can make a crashed program exit 0) is switched
# off; Mono and Gecko are never installed. Carriage returns are dropped from
# standard output, so listings parse as they do from Linux programs.
set -u
prefix=$1
shift
export WINEPREFIX=$prefix WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES='winedbg.exe=d;mscoree,mshtml='
wine "$@" | tr -d '\r'
exit "${PIPESTATUS[0]}"

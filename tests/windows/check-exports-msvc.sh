#!/bin/bash
# Checks that no export of any DLL names a standard-library type, so that a
# host built with another C++ standard library (Microsoft's own, or libc++ of
# another version) links the same declarations and layouts:
#   check-exports-msvc.sh READOBJ UNDNAME DLL...
# Every decorated export (those starting with '?') must demangle; exports with
# C names carry no type at all.
set -euo pipefail
readobj=$1 undname=$2
shift 2
status=0 names=0

for dll in "$@"; do
    decorated=$("$readobj" --coff-exports "$dll" | sed -n 's/^ *Name: //p' | grep '^?' || true)
    [[ -z $decorated ]] && continue
    names=$((names + $(wc -l <<<"$decorated")))
    # llvm-undname answers each name with the name, its declaration (none when
    # it cannot demangle it) and an empty line.
    answer=$("$undname" <<<"$decorated" 2>/dev/null || true)
    report=$(awk -v dll="$(basename "$dll")" '
        /^$/ { if (name != "" && !declared) print dll ": does not demangle: " name; name = ""; declared = 0; next }
        name == "" { name = $0; next }
        { declared = 1; if (index($0, "std::")) print dll ": names a standard-library type: " $0 }
        END { if (name != "" && !declared) print dll ": does not demangle: " name }' <<<"$answer")
    if [[ -n $report ]]; then
        echo "$report"
        status=1
    fi
done

[[ $status -eq 0 ]] && echo "$# DLLs, $names C++ exports, none with a standard-library type"
exit $status

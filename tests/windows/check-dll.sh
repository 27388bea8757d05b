#!/bin/bash
# Checks the export and import tables of a Windows DLL:
#   check-dll.sh OBJDUMP CXXFILT DLL EXPORTS_FILE IMPORT...
# Every line of EXPORTS_FILE (a demangled name, or a decorated one starting with
# _Z, compared as it stands) must be exported; every export
# must belong to namespace Kel::Sorn, so nothing leaks past the export macro;
# the DLL may import from the named DLLs only (case is ignored).
set -euo pipefail
objdump=$1 cxxfilt=$2 dll=$3 expected=$4
shift 4

table=$("$objdump" -p "$dll")
decorated=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
exports=$("$cxxfilt" <<<"$decorated")
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$table")
status=0

while IFS= read -r name; do
    [[ -z $name || $name == \#* ]] && continue
    if [[ $name == _Z* ]]; then
        grep -qxF -- "$name" <<<"$decorated" || { echo "not exported: $name"; status=1; }
    else
        grep -qxF -- "$name" <<<"$exports" || { echo "not exported: $name"; status=1; }
    fi
done <"$expected"

while IFS= read -r name; do
    [[ $name =~ ^((typeinfo|typeinfo\ name|vtable)\ for\ )?Kel::Sorn:: ]] || { echo "exported by mistake: $name"; status=1; }
done <<<"$exports"

allowed=$(printf '%s\n' "$@" | tr '[:upper:]' '[:lower:]')
while IFS= read -r name; do
    grep -qxF -- "${name,,}" <<<"$allowed" || { echo "unexpected import: $name"; status=1; }
done <<<"$imports"

[[ $status -eq 0 ]] && echo "$(wc -l <<<"$exports") exports, imports: $(echo $imports)"
exit $status

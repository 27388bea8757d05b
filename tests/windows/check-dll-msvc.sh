#!/bin/bash
# Checks the export and import tables of a DLL in the MSVC C++ ABI:
#   check-dll-msvc.sh READOBJ UNDNAME DLL EXPORTS_FILE IMPORT...
# Every export is demangled, must be __cdecl and belong to namespace Kel::Sorn;
# written in the form of EXPORTS_FILE (no access, return type or calling
# convention; class/struct/enum dropped; "(void)" as "()"), every line of that
# file must be among them, but the Itanium-decorated ones (_Z...), which this
# ABI has no use for. The DLL may import from the named DLLs only (case is
# ignored), and delay-loads the ray-tracing toolkit only.
set -euo pipefail
readobj=$1 undname=$2 dll=$3 expected=$4
shift 4
status=0

decorated=$("$readobj" --coff-exports "$dll" | sed -n 's/^ *Name: //p')
demangled=$("$undname" <<<"$decorated" | sed -n '/^$/d;/^[?]/d;p')
while IFS= read -r name; do
    case $name in
    *"Kel::Sorn::"*"\`vftable'"*) continue ;;
    *"__cdecl Kel::Sorn::"*) ;;
    *) echo "exported by mistake or not __cdecl: $name"; status=1 ;;
    esac
done <<<"$demangled"
exports=$(sed -e 's/^.*__cdecl //' -e 's/\b\(class\|struct\|enum\|union\) //g' -e 's/ &/\&/g' -e 's/ \*/*/g' \
    -e 's/(void)/()/' -e 's/__int64/long long/g' <<<"$demangled")

while IFS= read -r name; do
    [[ -z $name || $name == \#* || $name == _Z* || $name == "vtable for "* || $name == "typeinfo"* ]] && continue
    grep -qxF -- "$name" <<<"$exports" || { echo "not exported: $name"; status=1; }
done <"$expected"

table=$("$readobj" --coff-imports "$dll")
imports=$(sed -n '/^Import {/,/^}/s/^ *Name: //p' <<<"$table")
delayed=$(sed -n '/^DelayImport {/,/^}/s/^ *Name: //p' <<<"$table")
allowed=$(printf '%s\n' "$@" | tr '[:upper:]' '[:lower:]')
while IFS= read -r name; do
    grep -qxF -- "${name,,}" <<<"$allowed" || { echo "unexpected import: $name"; status=1; }
done <<<"$imports"
[[ ${delayed,,} == keltarvo-2_7.dll ]] || { echo "delay-loaded: $delayed, not the toolkit alone"; status=1; }

[[ $status -eq 0 ]] && echo "$(wc -l <<<"$demangled") exports, imports: $(echo $imports), delay-loaded: $delayed"
exit $status

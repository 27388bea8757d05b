#!/bin/bash
# Compiles every installed header on its own as a host built by Microsoft's
# compiler in its strict mode would, with clang in that compiler's mode:
#   check-headers-msvc.sh COMPILER BUILD WORK SYSTEM_INCLUDE...
# The components Development and Standins of the build BUILD are installed
# into WORK; each header there is compiled alone in a source of one #include,
# with /W4 /WX /permissive- /Zc:__cplusplus, as C++17, as C++20, and as C++17
# with /Zp1 /Gv (the layout checks beside every class then also check that the
# header pins its packing). SYSTEM_INCLUDE folders are the toolchain's (libc++,
# its shims, clang's own, the C runtime's and Windows'), whose warnings are
# not the headers'.
set -euo pipefail
compiler=$1 build=$2 work=$3
shift 3

rm -rf "$work"
for component in Development Standins; do
    cmake --install "$build" --prefix "$work/prefix" --component "$component" >/dev/null
done
# Searched in the order given, as system folders, instead of the compiler's own.
system=(/clang:-nostdinc)
for folder in "$@"; do
    system+=("/clang:-isystem$folder")
done
common=(--driver-mode=cl --target=x86_64-pc-windows-msvc -fms-compatibility-version=19.38 /nologo /Zs /EHsc /MD
    /W4 /WX /permissive- /Zc:__cplusplus -DWINE_UNICODE_NATIVE -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS
    -D_LIBCPP_HAS_THREAD_API_WIN32 "${system[@]}" /I "$work/prefix/include")
variants=("/std:c++17" "/std:c++20" "/std:c++17 /Zp1 /Gv")

cd "$work/prefix/include"
mapfile -t headers < <(find KelSorn -name '*.h' | sort)
[[ ${#headers[@]} -gt 0 ]] || { echo "no installed header in $work/prefix/include"; exit 1; }
mkdir -p "$work/sources"
status=0
for header in "${headers[@]}"; do
    source=$work/sources/$(tr '/.' '__' <<<"$header").cpp
    printf '#include "%s"\n' "$header" >"$source"
    for variant in "${variants[@]}"; do
        # shellcheck disable=SC2086 # a variant is words
        if ! output=$("$compiler" "${common[@]}" $variant /Tp "$source" 2>&1); then
            echo "$header ($variant):"
            echo "$output"
            status=1
        fi
    done
done
[[ $status -eq 0 ]] && echo "${#headers[@]} installed headers, each alone, clean in ${#variants[@]} variants"
exit $status

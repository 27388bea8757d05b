#!/usr/bin/env bash
# Builds the MSVC C++ ABI probe (tests/msvc-probe/) with the toolchain in
# toolchains/msvc/ and runs it under Wine. Installs what is missing; build-msvc-probe/
# is reused, and so are libc++'s sources fetched into it. Fails unless the DLL
# exports the decorated names of the MSVC ABI, imports nothing but Windows'
# and the C and C++ runtime's DLLs, and the host passes every check.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh "${sorn_msvc_packages[@]}"

build=build-msvc-probe
step() { sorn_step msvc-probe "$@"; }
fail() { sorn_fail msvc-probe "$@"; }

[ -f $build/CMakeCache.txt ] || step "configure" cmake -S tests/msvc-probe -B $build -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchains/msvc/x86_64-windows-msvc.cmake" -DCMAKE_BUILD_TYPE=Release
step "build" cmake --build $build

# Each export, demangled, against the declaration it must come from.
expected_exports=(
    "public: __cdecl Probe::Registry::Registry(void)"
    "public: virtual __cdecl Probe::Registry::~Registry(void)"
    "const Probe::Registry::\`vftable'"
    "public: virtual int __cdecl Probe::Registry::add(char const *)"
    "public: virtual int __cdecl Probe::Registry::count(char const *) const"
    "public: int __cdecl Probe::Registry::countVirtually(char const *) const"
    "public: virtual bool __cdecl Probe::Registry::survivesExhaustion(void) const"
    "char const * __cdecl Probe::greeting(void)"
    "void __cdecl Probe::throwBadAlloc(void)"
    "void __cdecl Probe::throwLengthError(void)"
    "void __cdecl Probe::watchUnload(int *)"
    "bool __cdecl Probe::usesCompiledLibcxx(void)"
    "CreateRegistry"
    "CallsOnThisThread"
    "SharedStaticBuilds"
)
demangle() {
    local name
    while read -r name; do
        if [[ $name == '?'* ]]; then llvm-undname-16 "$name" | sed -n 2p; else echo "$name"; fi
    done
}
exports=$(llvm-readobj-16 --coff-exports $build/bin/Probe.dll | sed -n 's/^ *Name: \(..*\)$/\1/p' | demangle | sort)
want=$(printf '%s\n' "${expected_exports[@]}" | sort)
[ "$exports" == "$want" ] || fail "exports differ from the MSVC ABI's:"$'\n'"$(diff <(echo "$want") <(echo "$exports"))"
echo "msvc-probe: ${#expected_exports[@]} exports carry the MSVC ABI's decorated names"

for binary in $build/bin/Probe.dll $build/bin/ProbePlugin.dll $build/bin/ProbeHost.exe; do
    imports=$(llvm-readobj-16 --coff-imports "$binary" | sed -n 's/^ *Name: //p' | sort | tr '\n' ' ')
    for dll in $imports; do
        case $dll in
            kernel32.dll | ucrtbase.dll | vcruntime140.dll | msvcp140.dll | Probe.dll) ;;
            *) fail "$binary imports $dll" ;;
        esac
    done
done
echo "msvc-probe: binaries import only kernel32 and the C and C++ runtime DLLs"

# A fresh prefix per run; its server stops however the run ends.
sorn_wine_prefix $build
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineboot --init >$build/wineboot.log 2>&1
output=$(cd $build/bin && step "run under Wine" "$OLDPWD/toolchains/wine-run.sh" "$WINEPREFIX" ./ProbeHost.exe) ||
    fail "the host failed:"$'\n'"$output"
echo "$output"
# A miscompiled host can print a failed check and still exit 0.
grep -q '^FAIL' <<<"$output" && fail "a check failed"
grep -q '^probe passed$' <<<"$output" || fail "the host did not finish"
echo "msvc-probe: passed"

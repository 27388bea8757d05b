#!/usr/bin/env bash
# The library in a host's build, and installed in parts. Builds build/ with the
# package tests on and runs them (hosts that build the library through
# add_subdirectory and through FetchContent), then installs each component into
# a prefix of its own and checks what each holds; builds the sample consumer
# from Runtime and Development alone against platform libraries found by their
# file names; builds a host whose own platform/, options/ and translator/
# headers come first on its include path against a full installation; and runs
# sorn-host from a full installation with Host and Sample. Then, from a clean
# copy of the tree, the package's edges: a static build refused, the build
# tree's package, components asked for, a lib64 layout, and the minimal
# translation module built with kelsorn_add_translation_module against each.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh git pkgconf
scripts/build.sh
cmake build -DSORN_BUILD_PACKAGE_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build -L package --output-on-failure -j2

out=$PWD/build-components
rm -rf "$out"
fail() { sorn_fail components "$@"; }
# Every file and link below a prefix, relative to it.
listing() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }
version=$(sed -n 's/^#define KELSORN_VERSION_STRING "\(.*\)"$/\1/p' build/generated/KelSorn/translator/Version.h)
major=${version%%.*}
[ -n "$version" ] || fail "no version in the generated header"

for component in Runtime Development Standins Host Sample; do
    cmake --install build --prefix "$out/$component" --component "$component" >/dev/null
done

# Runtime: the translator library, its soname link and its licence, nothing else.
runtime=$(listing "$out/Runtime")
[ "$runtime" = "$(printf 'lib/libKelSorn-2_7.so.%s\nlib/libKelSorn-2_7.so.%s\nshare/doc/KelSorn/LICENSE' "$major" "$version")" ] ||
    fail "Runtime holds: $runtime"
# Development: headers, package files and the namelink; no library of its own.
development=$(listing "$out/Development")
for file in lib/libKelSorn-2_7.so include/KelSorn/translator/KelSorn.h include/KelSorn/translator/Version.h \
    lib/cmake/KelSorn/KelSornConfig.cmake lib/cmake/KelSorn/KelSornConfigVersion.cmake lib/pkgconfig/kelsorn.pc; do
    grep -qxF "$file" <<<"$development" || fail "Development lacks $file"
done
! grep -E '\.so\.|standins/|KelSornPlatform/' <<<"$development" || fail "Development holds the above"
# Nothing of Runtime or Development bears a platform library's name.
! grep -E 'KelObjects|KelDevices|norvaneassetapi|qor_core|sornsdk|KelTarvo' <<<"$runtime$development" ||
    fail "Runtime or Development holds a platform library"
# Standins: the platform libraries, the toolkit, their headers and package; not the translator.
standins=$(listing "$out/Standins")
for file in lib/libKelObjects-2_7.so lib/libKelDevices-2_7.so lib/libnorvaneassetapi_new-2_5.so lib/libqor_core-2_5.so \
    lib/libsornsdk-2_5.so lib/libKelTarvo-2_7.so include/KelSornPlatform/standins/devices/VirtualDevice.h \
    lib/cmake/KelSornPlatform/KelSornPlatformConfig.cmake; do
    grep -qxF "$file" <<<"$standins" || fail "Standins lacks $file"
done
! grep -E 'KelSorn-|include/KelSorn/translator/' <<<"$standins" || fail "Standins holds the translator"
# Host: sorn-host and its imported target; Sample: the module, the asset
# library and the module's imported target.
host=$(listing "$out/Host" | grep -v '^lib/cmake/KelSorn/KelSornHostTargets')
[ "$host" = "bin/sorn-host" ] || fail "Host holds: $host"
listing "$out/Host" | grep -qxF lib/cmake/KelSorn/KelSornHostTargets.cmake || fail "Host lacks its targets"
! listing "$out/Sample" |
    grep -vE '^lib/kelsorn/sample-module/|^share/kelsorn/sample-assets/|^lib/cmake/KelSorn/KelSornSampleTargets' ||
    fail "Sample holds the above"
listing "$out/Sample" | grep -qxF lib/kelsorn/sample-module/KelMirel-2_7.dll || fail "Sample lacks the module"
echo "components: Runtime $(wc -l <<<"$runtime") files, Development $(wc -l <<<"$development"), Standins $(wc -l <<<"$standins")"

# A host on a platform of its own: Runtime and Development in one prefix, the
# platform's libraries and headers elsewhere, without the stand-ins' package.
cmake --install build --prefix "$out/host-prefix" --component Runtime >/dev/null
cmake --install build --prefix "$out/host-prefix" --component Development >/dev/null
cp -a "$out/Standins" "$out/platform"
rm -rf "$out/platform/lib/cmake"
consumer=(cmake -S samples/consumer -G Ninja -DCMAKE_PREFIX_PATH="$out/host-prefix"
    -DCMAKE_CXX_FLAGS="-I$out/platform/include/KelSornPlatform")
if "${consumer[@]}" -B "$out/no-platform" >"$out/no-platform.log" 2>&1; then
    fail "the package was found without any platform libraries"
fi
grep -q "platform libraries not found" "$out/no-platform.log" || fail "no reason given: $(cat "$out/no-platform.log")"
"${consumer[@]}" -B "$out/platform-consumer" -DKelSornPlatform_LIBRARY_DIR="$out/platform/lib" >/dev/null
cmake --build "$out/platform-consumer"
# The loader finds the platform's libraries where a platform keeps them: on its path.
LD_LIBRARY_PATH="$out/platform/lib" "$out/platform-consumer/sorn-consumer"

# A host with headers named like the library's, against a full installation.
cmake --install build --prefix "$out/full" >/dev/null
cmake -S tests/package/colliding -B "$out/colliding" -G Ninja -DCMAKE_PREFIX_PATH="$out/full" >/dev/null
cmake --build "$out/colliding"
"$out/colliding/sorn-colliding-host"

# sorn-host from the same installation with Host and Sample added.
cmake --install build --prefix "$out/full" --component Host >/dev/null
cmake --install build --prefix "$out/full" --component Sample >/dev/null
summary=$("$out/full/bin/sorn-host" | grep '^Summary: ')
[ "$summary" = "Summary: 13 assets, 9 translated, 4 failed; 3 textures generated, 0 with procedural data detached" ] ||
    fail "installed sorn-host: $summary"
echo "components: installed sorn-host: $summary"

# The package's edges, from a clean copy of the tree: the files git tracks, as
# they stand now, which is what a clean clone of this state holds.
copy=$out/copy
mkdir -p "$copy/tree"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$copy/tree"
# Warnings are errors in the copy's builds, and in the module's, as CI asks.
module_flags="-Wall -Wextra"
[ "${SORN_WARNINGS_AS_ERRORS:-}" != ON ] || module_flags+=" -Werror"
configure_copy() {
    cmake -S "$copy/tree" -G Ninja -DSORN_BUILD_TESTS=OFF -DSORN_BUILD_BENCHMARKS=OFF \
        "${sorn_warnings[@]}" "$@"
}
# The value of a cache entry in a build folder.
cached() { sed -n "s|^$2:[A-Z]*=||p" "$1/CMakeCache.txt"; }

# The library is shared by contract: a static build stops at the configure.
if configure_copy -B "$copy/static" -DBUILD_SHARED_LIBS=OFF >"$copy/static.log" 2>&1; then
    fail "BUILD_SHARED_LIBS=OFF configured"
fi
grep -q "shared library by contract" "$copy/static.log" || fail "a static build refused without the reason: $(cat "$copy/static.log")"

# The minimal module of docs/writing-a-module.md against a package: built with
# the helper, its file checked, and its test (sorn-host --strict over its asset
# library) run; the package must have the Host component.
module_against() {
    local name=$1
    shift
    cmake -S "$copy/tree/samples/minimal-module" -B "$copy/module-$name" -G Ninja -DCMAKE_CXX_FLAGS="$module_flags" "$@" \
        >/dev/null
    cmake --build "$copy/module-$name" >/dev/null
    [ -f "$copy/module-$name/MinimalModule/KelMirel-2_7.dll" ] || fail "module ($name): no MinimalModule/KelMirel-2_7.dll"
    exported=$(nm -D --defined-only "$copy/module-$name/MinimalModule/KelMirel-2_7.dll" | awk '{print $3}' | sort | tr '\n' ' ')
    [ "$exported" = "GetEnvironmentReflectionTranslationFunction GetEnvironmentSceneTranslationFunction GetLightTranslationFunction GetMaterialTranslationFunction GetSceneEffectTranslationFunction KelInitialize " ] ||
        fail "module ($name) exports: $exported"
    ctest --test-dir "$copy/module-$name" --no-tests=error --output-on-failure >/dev/null ||
        fail "module ($name): sorn-host over it failed"
    echo "components: the minimal module against the $name package loads and translates its library"
}

# The build tree's own package, with the stand-ins' package beside it.
configure_copy -B "$copy/build" >/dev/null
cmake --build "$copy/build" >/dev/null
cmake -S samples/consumer -B "$copy/tree-consumer" -G Ninja -DKelSorn_DIR="$copy/build/packaging" >/dev/null
cmake --build "$copy/tree-consumer" >/dev/null
"$copy/tree-consumer/sorn-consumer"
[ "$(cached "$copy/tree-consumer" KelSornPlatform_DIR)" = "$copy/build/packaging" ] ||
    fail "the build tree's package found KelSornPlatform in $(cached "$copy/tree-consumer" KelSornPlatform_DIR)"
module_against build-tree -DKelSorn_DIR="$copy/build/packaging"

# Installed: all of it, and the default components only.
cmake --install "$copy/build" --prefix "$copy/full" >/dev/null
cmake --install "$copy/build" --prefix "$copy/plain" >/dev/null
for component in Host Sample; do
    cmake --install "$copy/build" --prefix "$copy/full" --component $component >/dev/null
done
module_against installed -DCMAKE_PREFIX_PATH="$copy/full"
# Runtime and Development alone, the platform's libraries found by file names.
for component in Runtime Development; do
    cmake --install "$copy/build" --prefix "$copy/bare" --component $component >/dev/null
done

# Components: prefix | cache settings | outcome (ok, or what the failure says).
by_file_names="-DKelSornPlatform_LIBRARY_DIR=$copy/plain/lib;-DCMAKE_CXX_FLAGS=-I$copy/plain/include/KelSornPlatform"
component_cases=(
    "full|-DREQUIRED=Runtime;Development;Standins;Host;Sample;-DEXPECT_FOUND=Runtime;Development;Standins;Host;Sample|ok"
    "plain|-DREQUIRED=Runtime;-DOPTIONAL=Host;Sample;-DEXPECT_FOUND=Runtime|ok"
    "plain|-DREQUIRED=Runtime;Host|components not found: Host \(not in this package: cmake --install <build> --component Host\)"
    "full|-DREQUIRED=Runtime;Frobnicate|no component Frobnicate: the components are Runtime, Development, Standins, Host, Sample"
    "full|-DREQUIRED=Runtime;-DOPTIONAL=Frobnicate;-DEXPECT_FOUND=Runtime|ok"
    "bare|-DREQUIRED=Runtime;Development;-DOPTIONAL=Standins;-DEXPECT_FOUND=Runtime;Development;$by_file_names|ok"
    "bare|-DREQUIRED=Standins;$by_file_names|components not found: Standins \(the platform libraries were found by their file names instead\)"
)
index=0
for case in "${component_cases[@]}"; do
    IFS='|' read -r prefix settings outcome <<<"$case"
    index=$((index + 1))
    # Each setting is one argument; a list value's items follow it up to the next -D.
    arguments=()
    IFS=';' read -r -a items <<<"$settings"
    for item in "${items[@]}"; do
        if [[ $item == -D* ]] || [ ${#arguments[@]} -eq 0 ]; then arguments+=("$item"); else arguments[-1]+=";$item"; fi
    done
    build_dir=$copy/components-$index
    status=0
    cmake -S "$copy/tree/tests/package/components" -B "$build_dir" -G Ninja -DCMAKE_PREFIX_PATH="$copy/$prefix" \
        "${arguments[@]}" >"$build_dir.log" 2>&1 || status=$?
    if [ "$outcome" = ok ]; then
        [ "$status" -eq 0 ] || fail "components case $index: $(cat "$build_dir.log")"
        cmake --build "$build_dir" >/dev/null
        LD_LIBRARY_PATH="$copy/plain/lib" "$build_dir/sorn-components-host" >/dev/null ||
            fail "components case $index: the consumer failed"
    else
        [ "$status" -ne 0 ] || fail "components case $index configured; expected: $outcome"
        tr -s ' \n' ' ' <"$build_dir.log" | grep -qE "$outcome" || fail "components case $index: $(cat "$build_dir.log")"
    fi
done
echo "components: ${#component_cases[@]} find_package(KelSorn COMPONENTS ...) cases"

# Another layout: every file below its own CMAKE_INSTALL_*DIR, found through
# KelSorn_DIR alone; the stand-ins' package beside it is the one used.
configure_copy -B "$copy/build64" -DCMAKE_INSTALL_LIBDIR=lib64 -DCMAKE_INSTALL_INCLUDEDIR=include/kelsorn \
    -DCMAKE_INSTALL_BINDIR=programs -DCMAKE_INSTALL_DATADIR=data >/dev/null
cmake --build "$copy/build64" >/dev/null
for component in "" Host Sample; do
    cmake --install "$copy/build64" --prefix "$copy/lib64" ${component:+--component $component} >/dev/null
done
cmake -S samples/consumer -B "$copy/consumer64" -G Ninja -DKelSorn_DIR="$copy/lib64/lib64/cmake/KelSorn" >/dev/null
cmake --build "$copy/consumer64" >/dev/null
"$copy/consumer64/sorn-consumer"
[ "$(cached "$copy/consumer64" KelSornPlatform_DIR)" = "$copy/lib64/lib64/cmake/KelSornPlatform" ] ||
    fail "the lib64 package found KelSornPlatform in $(cached "$copy/consumer64" KelSornPlatform_DIR)"
summary=$("$copy/lib64/programs/sorn-host" | grep '^Summary: ')
[ "$summary" = "Summary: 13 assets, 9 translated, 4 failed; 3 textures generated, 0 with procedural data detached" ] ||
    fail "sorn-host of the lib64 layout: $summary"
export PKG_CONFIG_PATH=$copy/lib64/lib64/pkgconfig
# shellcheck disable=SC2046 # the flags are words
g++ -std=c++17 samples/consumer/Consumer.cpp $(pkg-config --cflags --libs kelsorn) \
    -DSORN_PACKAGE_VERSION="\"$(pkg-config --modversion kelsorn)\"" -Wl,-rpath,"$(pkg-config --variable=libdir kelsorn)" \
    -o "$copy/pkg-config-consumer64"
"$copy/pkg-config-consumer64"
module_against lib64 -DKelSorn_DIR="$copy/lib64/lib64/cmake/KelSorn"
echo "components: the lib64 layout finds its stand-ins, runs sorn-host and serves pkg-config"

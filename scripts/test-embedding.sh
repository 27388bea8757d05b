#!/usr/bin/env bash
# The library in a host's build, and installed in parts. Builds build/ with the
# package tests on and runs them (hosts that build the library through
# add_subdirectory and through FetchContent), then installs each component into
# a prefix of its own and checks what each holds; builds the sample consumer
# from Runtime and Development alone against platform libraries found by their
# file names; builds a host whose own platform/, options/ and translator/
# headers come first on its include path against a full installation; and runs
# sorn-host from a full installation with Host and Sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cmake build -DSORN_BUILD_PACKAGE_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build -L package --output-on-failure -j2

out=$PWD/build-components
rm -rf "$out"
fail() {
    echo "components: $*" >&2
    exit 1
}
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

#!/usr/bin/env bash
# Builds the 64-bit Windows binaries with mingw-w64 and runs the whole test
# suite under Wine, then hosts of the installed package and the minimal
# translation module, checked by the package's sorn-host. Installs what is
# missing; build-windows/ is reused, and so is the libxml2 cross-built inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev xz-utils

step() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "windows: $name took $((SECONDS - start)) s"
}

step "libxml2 cross-build" toolchains/build-libxml2-windows.sh build-windows/libxml2
[ -f build-windows/CMakeCache.txt ] || step "configure" cmake --preset windows
[ -z "${SORN_WARNINGS_AS_ERRORS:-}" ] || cmake build-windows -DSORN_WARNINGS_AS_ERRORS="$SORN_WARNINGS_AS_ERRORS" >/dev/null
step "build" cmake --build --preset windows
step "tests under Wine" toolchains/wine-ctest.sh build-windows -j"$(nproc)" -LE package
# Hosts that build the library in their own tree with the same toolchain.
cmake build-windows -DSORN_BUILD_PACKAGE_TESTS=ON >/dev/null
step "embedding hosts under Wine" toolchains/wine-ctest.sh build-windows -L package -j2

# The installed package, consumed by a host built with the same compiler.
export WINEPREFIX=$PWD/build-windows/wineprefix
trap 'wineserver -k 2>/dev/null || true' EXIT
package=$PWD/build-windows/package
rm -rf "$package"
# Installed component by component; Runtime holds the DLL, the libxml2 it links and its licence only.
for component in Runtime Development Standins; do
    cmake --install build-windows --prefix "$package/prefix" --component "$component" >/dev/null
done
cmake --install build-windows --prefix "$package/runtime" --component Runtime >/dev/null
runtime=$(cd "$package/runtime" && find . -type f | sort | tr '\n' ' ')
[ "$runtime" = "./bin/KelSorn-2_7.dll ./bin/libxml2.dll ./share/doc/KelSorn/LICENSE " ] || { echo "windows: Runtime holds $runtime" >&2; exit 1; }
echo "windows: package $(du -sh "$package/prefix" | cut -f1) installed"
# The sample consumer, and a host whose own platform/, options/ and translator/
# headers come first on its include path.
for consumer in samples/consumer:sorn-consumer tests/package/colliding:sorn-colliding-host; do
    cmake -S "${consumer%%:*}" -B "$package/${consumer##*:}" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_FIND_ROOT_PATH="$package/prefix" >/dev/null
    cmake --build "$package/${consumer##*:}"
    WINEPATH="Z:$package/prefix/bin" toolchains/wine-run.sh "$WINEPREFIX" "$package/${consumer##*:}/${consumer##*:}.exe"
done
# The minimal translation module built against the package with its helper,
# checked by the package's sorn-host under Wine: every asset translates.
cmake --install build-windows --prefix "$package/prefix" --component Host >/dev/null
cmake -S samples/minimal-module -B "$package/minimal-module" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$package/prefix" >/dev/null
cmake --build "$package/minimal-module"
WINEPATH="Z:$package/prefix/bin" toolchains/wine-run.sh "$WINEPREFIX" "$package/prefix/bin/sorn-host.exe" --strict --quiet \
    "Z:$PWD/samples/minimal-module/assets" "Z:$package/minimal-module/MinimalModule"

#!/usr/bin/env bash
# Builds the 64-bit Windows binaries with mingw-w64 and runs the whole test
# suite under Wine, then hosts of the installed package and the minimal
# translation module, checked by the package's sorn-host. Installs what is
# missing; build-windows/ is reused, and so is the libxml2 cross-built inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev xz-utils

step() { sorn_step windows "$@"; }

step "libxml2 cross-build" toolchains/build-libxml2-windows.sh build-windows/libxml2
[ -f build-windows/CMakeCache.txt ] || step "configure" cmake --preset windows
sorn_forward_warnings build-windows
step "build" cmake --build --preset windows
step "tests under Wine" toolchains/wine-ctest.sh build-windows -j"$(nproc)" -LE package
# Hosts that build the library in their own tree with the same toolchain.
cmake build-windows -DSORN_BUILD_PACKAGE_TESTS=ON >/dev/null
step "embedding hosts under Wine" toolchains/wine-ctest.sh build-windows -L package -j2

# The installed package, consumed by a host built with the same compiler.
sorn_wine_prefix build-windows
package=$PWD/build-windows/package
sorn_install_windows_package windows build-windows "$package"
# The sample consumer, and a host whose own platform/, options/ and translator/
# headers come first on its include path.
for consumer in samples/consumer:sorn-consumer tests/package/colliding:sorn-colliding-host; do
    cmake -S "${consumer%%:*}" -B "$package/${consumer##*:}" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_FIND_ROOT_PATH="$package/prefix" >/dev/null
    cmake --build "$package/${consumer##*:}"
    WINEPATH="Z:$package/prefix/bin" toolchains/wine-run.sh "$WINEPREFIX" "$package/${consumer##*:}/${consumer##*:}.exe"
done
# A host in each configuration, mapped to what is installed.
WINEPATH="Z:$package/prefix/bin" scripts/consume-configurations.sh "$package/prefix" "$package/configurations" \
    "toolchains/wine-run.sh $WINEPREFIX" -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$package/prefix"
# The minimal translation module built against the package with its helper,
# checked by the package's sorn-host under Wine: every asset translates.
cmake --install build-windows --prefix "$package/prefix" --component Host >/dev/null
cmake -S samples/minimal-module -B "$package/minimal-module" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$package/prefix" >/dev/null
cmake --build "$package/minimal-module"
WINEPATH="Z:$package/prefix/bin" toolchains/wine-run.sh "$WINEPREFIX" "$package/prefix/bin/sorn-host.exe" --strict --quiet \
    "Z:$PWD/samples/minimal-module/assets" "Z:$package/minimal-module/MinimalModule"

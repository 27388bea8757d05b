#!/usr/bin/env bash
# Builds the 64-bit Windows binaries in the MSVC C++ ABI (cmake/msvc/) and runs
# the whole test suite under Wine, then installs the package and builds and
# runs a host against it with the same toolchain. Installs what is missing;
# build-windows-msvc/ is reused, and so are libc++'s sources and the libxml2
# built inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang-16 lld-16 llvm-16 libc++-16-dev libwine-dev wine wine64 dpkg-dev xz-utils

step() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    echo "windows-msvc: $name took $((SECONDS - start)) s"
}

build=build-windows-msvc
[ -f $build/CMakeCache.txt ] || step "configure (libc++'s sources, libxml2)" cmake --preset windows-msvc
step "build" cmake --build --preset windows-msvc -j"${SORN_JOBS:-$(nproc)}"
step "tests under Wine" cmake/wine-ctest.sh $build -j"${SORN_JOBS:-$(nproc)}"

# The installed package, consumed by a host built with the same toolchain; the
# host's build reuses the libc++ sources already fetched.
export WINEPREFIX=$PWD/$build/wineprefix
trap 'wineserver -k 2>/dev/null || true' EXIT
package=$PWD/$build/package
rm -rf "$package"
cmake --install $build --prefix "$package/prefix" >/dev/null
echo "windows-msvc: package $(du -sh "$package/prefix" | cut -f1) installed"
cmake -S samples/consumer -B "$package/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/msvc/x86_64-windows-msvc.cmake" -DCMAKE_FIND_ROOT_PATH="$package/prefix" \
    -DSORN_LIBCXX_SOURCE_ROOT="$PWD/$build/libcxx-source" >/dev/null
cmake --build "$package/consumer"
WINEPATH="Z:$package/prefix/bin" cmake/wine-run.sh "$WINEPREFIX" "$package/consumer/sorn-consumer.exe"

#!/usr/bin/env bash
# Builds the 64-bit Windows binaries in the MSVC C++ ABI (toolchains/msvc/) and runs
# the whole test suite under Wine, the hosts that build the library in their
# own tree, then installs the package and builds and runs a host against it
# with the same toolchain. Installs what is missing;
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
jobs=${SORN_JOBS:-$(nproc)}
[ -f $build/CMakeCache.txt ] || step "configure (libc++'s sources, libxml2)" cmake --preset windows-msvc
[ -z "${SORN_WARNINGS_AS_ERRORS:-}" ] || cmake $build -DSORN_WARNINGS_AS_ERRORS="$SORN_WARNINGS_AS_ERRORS" >/dev/null
step "build" cmake --build --preset windows-msvc -j"$jobs"
step "tests under Wine" toolchains/wine-ctest.sh $build -j"$jobs" -LE package
# Hosts that build the library in their own tree with the same toolchain.
cmake $build -DSORN_BUILD_PACKAGE_TESTS=ON >/dev/null
step "embedding hosts under Wine" toolchains/wine-ctest.sh $build -L package -j2

# The installed package, consumed by a host built with the same toolchain; the
# host's build reuses the libc++ sources already fetched.
export WINEPREFIX=$PWD/$build/wineprefix
trap 'wineserver -k 2>/dev/null || true' EXIT
package=$PWD/$build/package
rm -rf "$package"
# Installed component by component; Runtime holds the DLL, the libxml2 it links and its licence only.
for component in Runtime Development Standins; do
    cmake --install $build --prefix "$package/prefix" --component "$component" >/dev/null
done
cmake --install $build --prefix "$package/runtime" --component Runtime >/dev/null
runtime=$(cd "$package/runtime" && find . -type f | sort | tr '\n' ' ')
[ "$runtime" = "./bin/KelSorn-2_7.dll ./bin/libxml2.dll ./share/doc/KelSorn/LICENSE " ] ||
    { echo "windows-msvc: Runtime holds $runtime" >&2; exit 1; }
echo "windows-msvc: package $(du -sh "$package/prefix" | cut -f1) installed"
cmake -S samples/consumer -B "$package/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchains/msvc/x86_64-windows-msvc.cmake" -DCMAKE_FIND_ROOT_PATH="$package/prefix" \
    -DSORN_LIBCXX_SOURCE_ROOT="$PWD/$build/libcxx-source" >/dev/null
cmake --build "$package/consumer"
export WINEPATH="Z:$package/prefix/bin"
toolchains/wine-run.sh "$WINEPREFIX" "$package/consumer/sorn-consumer.exe"
# A host in each configuration, mapped to what is installed: all four are
# generated, Debug (Visual Studio's default) is built and run, as each build
# makes a static runtime of its own.
SORN_CONSUMER_CONFIGS=Debug scripts/consume-configurations.sh "$package/prefix" "$package/configurations" \
    "toolchains/wine-run.sh $WINEPREFIX" -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchains/msvc/x86_64-windows-msvc.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$package/prefix" -DSORN_LIBCXX_SOURCE_ROOT="$PWD/$build/libcxx-source"

#!/usr/bin/env bash
# Builds the 64-bit Windows binaries in the MSVC C++ ABI (toolchains/msvc/) and runs
# the whole test suite under Wine, the hosts that build the library in their
# own tree, then installs the package and builds and runs a host against it
# with the same toolchain. Installs what is missing;
# build-windows-msvc/ is reused, and so are libc++'s sources and the libxml2
# built inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh "${sorn_msvc_packages[@]}"

step() { sorn_step windows-msvc "$@"; }

build=build-windows-msvc
jobs=${SORN_JOBS:-$(nproc)}
[ -f $build/CMakeCache.txt ] || step "configure (libc++'s sources, libxml2)" cmake --preset windows-msvc
sorn_forward_warnings $build
step "build" cmake --build --preset windows-msvc -j"$jobs"
step "tests under Wine" toolchains/wine-ctest.sh $build -j"$jobs" -LE package
# Hosts that build the library in their own tree with the same toolchain.
cmake $build -DSORN_BUILD_PACKAGE_TESTS=ON >/dev/null
step "embedding hosts under Wine" toolchains/wine-ctest.sh $build -L package -j2

# The installed package, consumed by a host built with the same toolchain; the
# host's build reuses the libc++ sources already fetched.
sorn_wine_prefix $build
package=$PWD/$build/package
sorn_install_windows_package windows-msvc $build "$package"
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

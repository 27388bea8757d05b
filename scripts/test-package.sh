#!/usr/bin/env bash
# Installs the Linux build into a fresh prefix and builds and runs the sample
# consumer against it twice: through find_package(KelSorn) and through
# pkg-config. Builds build/ first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh pkgconf
scripts/build.sh

out=$PWD/build-package
rm -rf "$out"
cmake --install build --prefix "$out/prefix" >/dev/null
echo "package: $(du -sh "$out/prefix" | cut -f1) installed"

cmake -S samples/consumer -B "$out/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$out/prefix" >/dev/null
cmake --build "$out/cmake"
"$out/cmake/sorn-consumer"

export PKG_CONFIG_PATH=$out/prefix/lib/pkgconfig
libdir=$(pkg-config --variable=libdir kelsorn)
mkdir -p "$out/pkg-config"
# shellcheck disable=SC2046 # the flags are words
g++ -std=c++17 -Wall -Wextra samples/consumer/Consumer.cpp $(pkg-config --cflags --libs kelsorn) \
    -DSORN_PACKAGE_VERSION="\"$(pkg-config --modversion kelsorn)\"" -Wl,-rpath,"$libdir" -o "$out/pkg-config/sorn-consumer"
"$out/pkg-config/sorn-consumer"

# A host in each configuration, mapped to what is installed.
scripts/consume-configurations.sh "$out/prefix" "$out/configurations" ""

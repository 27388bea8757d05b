#!/usr/bin/env bash
# Builds sorn-bench in the MSVC C++ ABI (toolchains/msvc/, with Google
# Benchmark compiled from Debian's sources by the same toolchain) and runs its
# CPU-bound benchmarks under Wine: the cached translations against their
# floors and bare calls, over 1 to 100k keys, and the map walk. They make no
# system call in their loops, so Wine adds nothing to them. Each runs five
# times, interleaved in random order, and the ratios are printed as
# scripts/bench.sh prints them, every one from this run. Arguments go to
# sorn-bench after the defaults, so they win; with --check the script exits
# non-zero when a goal of these benchmarks is missed or could not be measured.
# build-windows-msvc/ is reused, as scripts/test-windows-msvc.sh leaves it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh "${sorn_msvc_packages[@]}"

build=build-windows-msvc
jobs=${SORN_JOBS:-$(nproc)}
[ -f $build/CMakeCache.txt ] || cmake --preset windows-msvc
cmake $build -DSORN_BUILD_BENCHMARKS=ON >/dev/null
sorn_forward_warnings $build
cmake --build $build -j"$jobs" --target sorn-bench
sorn_wine_prefix $build
toolchains/wine-run.sh "$WINEPREFIX" $build/bin/sorn-bench.exe '--benchmark_filter=^(Cached|Floor|Direct|Keys|KeysFloor|Map)/' \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 "$@"

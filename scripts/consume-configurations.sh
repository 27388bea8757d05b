#!/usr/bin/env bash
# Builds and runs the sample consumer against an installed package in the
# configurations a host builds that the package does not hold (Debug,
# MinSizeRel, Release, beside its RelWithDebInfo), as a host that maps each of
# its configurations to the same name does (CMAKE_MAP_IMPORTED_CONFIG_<CONFIG>):
# without the package's own mapping no such host finds the libraries.
#   consume-configurations.sh PREFIX DIR "RUNNER" [CMAKE_ARGUMENT...]
# RUNNER is put before the program (empty on Linux); the arguments go to the
# configure (a toolchain file, a find root). SORN_CONSUMER_CONFIGS lists the
# configurations built and run (all four by default); every one is generated.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$1 dir=$2 runner=$3
shift 3
configs=(Debug MinSizeRel RelWithDebInfo Release)
maps=()
for config in "${configs[@]}"; do
    maps+=("-DCMAKE_MAP_IMPORTED_CONFIG_${config^^}=$config")
done
rm -rf "$dir"
cmake -S samples/consumer -B "$dir" -G "Ninja Multi-Config" "-DCMAKE_CONFIGURATION_TYPES=$(IFS=';'; echo "${configs[*]}")" \
    -DCMAKE_PREFIX_PATH="$prefix" "${maps[@]}" "$@" >/dev/null
for config in ${SORN_CONSUMER_CONFIGS:-${configs[*]}}; do
    cmake --build "$dir" --config "$config"
    program=$dir/$config/sorn-consumer
    [[ -f $program.exe ]] && program+=.exe
    # shellcheck disable=SC2086 # the runner is words
    $runner "$program"
done

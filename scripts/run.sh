#!/usr/bin/env bash
# Installs what is missing, builds what the main job runs, and runs it on its
# built-in default: sorn-host over the sample asset library with the sample
# module. Only the library, the stand-ins, the sample module and sorn-host are
# installed for and built: a build/ made here has the tests and benchmarks off,
# one that scripts/build.sh made is reused as it is. The build's output goes to
# build/run-build.log and is shown only when the build fails. Arguments go to
# sorn-host (flags, another library folder, another module folder; see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh --run

log=build/run-build.log
build() {
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DSORN_BUILD_TESTS=OFF -DSORN_BUILD_BENCHMARKS=OFF -DSORN_BUILD_SAMPLES=ON || return
  fi
  sorn_forward_warnings build || return
  # The host depends on the sample module and asset library, the library and the stand-ins.
  cmake --build build --target sorn-host
}
mkdir -p build
[ ! -t 2 ] || echo "Building the library, the stand-ins, the sample module and sorn-host (output in $log)" >&2
status=0
build >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  echo "scripts/run.sh: the build failed (exit status $status); its output is above and in $log" >&2
  exit "$status"
fi
exec build/bin/sorn-host "$@"

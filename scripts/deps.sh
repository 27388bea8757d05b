#!/usr/bin/env bash
# Installs the Debian packages a job needs, only those that are missing.
# Usage: scripts/deps.sh [--run] [extra packages...]
#   --run  what the library, the stand-ins, the sample module and sorn-host
#          need, and no more (scripts/run.sh)
#   else   that and what the whole test suite adds: GoogleTest, Google
#          Benchmark, jsonschema (scripts/build.sh, scripts/test.sh)
# A job that needs more names it: clang for the sanitizers and the fuzzers,
# valgrind for memcheck, the cross compilers and Wine for the Windows builds.
set -euo pipefail

packages=(cmake ninja-build g++ libxml2-dev nlohmann-json3-dev libcli11-dev)
if [ "${1:-}" = "--run" ]; then
  shift
else
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev python3-jsonschema)
fi
packages+=("$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# One line on stderr says what is installed; apt-get's own output is shown only
# when it fails, so that a job's standard output (run.sh's: the report) is its own.
echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
{
  $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
} >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  echo "scripts/deps.sh: installing ${missing[*]} failed (exit status $status); apt-get's output is above" >&2
  exit "$status"
fi

#!/usr/bin/env bash
# Builds, generates a library of COUNT assets (default 100000) in a temporary
# folder and checks it with sorn-host -j 1 and -j 0 (one thread per core),
# RUNS times each (default 5), the two interleaved so that a busy spell of the
# machine falls on both. Prints each run's wall clock and peak resident memory,
# then the medians and their ratios (-j 1 over -j 0 for time, -j 0 over -j 1
# for memory), with the spread of the runs.
# Usage: scripts/bench-host.sh [count] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-100000}"
runs="${2:-5}"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
scripts/build.sh >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
scripts/generate-library.sh "$work/library" "$count" >/dev/null

# One run: "<seconds> <kilobytes>"; the generated library has faults on purpose,
# so sorn-host exits 1, and any other status fails the measurement.
measure() {
  local status=0
  /usr/bin/time -f '%e %M' -o "$work/time" build/bin/sorn-host --json -j "$1" "$work/library" \
    >/dev/null 2>"$work/stderr" || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    echo "sorn-host -j $1 exited $status:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  tail -n 1 "$work/time"
}

: >"$work/serial"
: >"$work/parallel"
for run in $(seq "$runs"); do
  measure 1 | tee -a "$work/serial" | sed "s/^/run $run -j 1: /; s/ \([0-9]*\)$/ s, \1 KB/"
  measure 0 | tee -a "$work/parallel" | sed "s/^/run $run -j 0: /; s/ \([0-9]*\)$/ s, \1 KB/"
done

# The median, lowest and highest of column $2 of file $1.
summary() { sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'; }
read -r serialTime serialTimeLow serialTimeHigh < <(summary "$work/serial" 1)
read -r parallelTime parallelTimeLow parallelTimeHigh < <(summary "$work/parallel" 1)
read -r serialMemory _ _ < <(summary "$work/serial" 2)
read -r parallelMemory _ _ < <(summary "$work/parallel" 2)
echo
echo "$count assets, $runs runs each, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-j 1: ${serialTime} s (${serialTimeLow}-${serialTimeHigh}), ${serialMemory} KB peak resident"
echo "-j 0: ${parallelTime} s (${parallelTimeLow}-${parallelTimeHigh}), ${parallelMemory} KB peak resident"
awk -v s="$serialTime" -v p="$parallelTime" -v sm="$serialMemory" -v pm="$parallelMemory" \
  'BEGIN { printf "speed-up %.2fx [goal >= 5x], memory %.2fx [goal < 2x]\n", s / p, pm / sm }'

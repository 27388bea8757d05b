#!/usr/bin/env bash
# Builds, generates a library of COUNT assets (default 100000) in a temporary
# folder and checks it with sorn-host, RUNS times each (default 5), the runs
# interleaved so that a busy spell of the machine falls on all of them:
#   -j 1 and -j 0 (one thread per core) over the whole library;
#   -j 1 and -j 0 over NAMED of its files (default 1000), named on the command line.
# Prints each run's wall clock and peak resident memory, then the medians, with
# the spread of the runs, and their ratios: -j 1 over -j 0 for time, -j 0 over
# -j 1 for memory, the named files' run over the whole library's.
# Usage: scripts/bench-host.sh [count] [runs] [named]
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-100000}"
runs="${2:-5}"
named="${3:-1000}"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
scripts/build.sh >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
scripts/generate-library.sh "$work/library" "$count" >/dev/null
# Files spread over the whole library, every (count / named)th.
mapfile -t files < <(find "$work/library" -maxdepth 1 -name '*.asset' | sort |
  awk -v step="$(( count / named > 0 ? count / named : 1 ))" -v most="$named" 'NR % step == 1 && n < most { print; ++n }')

# One run: "<seconds> <kilobytes>". The generated library has faults on
# purpose, so sorn-host over the whole library exits 1; over files without
# a fault, 0; any other status fails the measurement.
measure() {
  local status=0
  /usr/bin/time -f '%e %M' -o "$work/time" build/bin/sorn-host --json "$@" >/dev/null 2>"$work/stderr" || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    echo "sorn-host $* exited $status:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  tail -n 1 "$work/time"
}

kinds=(serial parallel serial-named parallel-named)
for kind in "${kinds[@]}"; do : >"$work/$kind"; done
for run in $(seq "$runs"); do
  show() { sed "s/^/run $run $1: /; s/ \([0-9]*\)$/ s, \1 KB/"; }
  measure -j 1 "$work/library" | tee -a "$work/serial" | show "-j 1"
  measure -j 0 "$work/library" | tee -a "$work/parallel" | show "-j 0"
  measure -j 1 "$work/library" "${files[@]}" | tee -a "$work/serial-named" | show "-j 1, ${#files[@]} named"
  measure -j 0 "$work/library" "${files[@]}" | tee -a "$work/parallel-named" | show "-j 0, ${#files[@]} named"
done

# The median, lowest and highest of column $2 of file $1.
summary() { sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'; }
declare -A time low high memory
for kind in "${kinds[@]}"; do
  read -r "time[$kind]" "low[$kind]" "high[$kind]" < <(summary "$work/$kind" 1)
  read -r "memory[$kind]" _ _ < <(summary "$work/$kind" 2)
done
echo
echo "$count assets, ${#files[@]} of them named, $runs runs each, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in "${kinds[@]}"; do
  echo "$kind: ${time[$kind]} s (${low[$kind]}-${high[$kind]}), ${memory[$kind]} KB peak resident"
done
awk -v s="${time[serial]}" -v p="${time[parallel]}" -v sm="${memory[serial]}" -v pm="${memory[parallel]}" \
  -v sn="${time[serial-named]}" -v pn="${time[parallel-named]}" 'BEGIN {
  printf "speed-up %.2fx [goal >= 5x], memory %.2fx [goal < 2x]\n", s / p, pm / sm
  printf "named files over the whole library: -j 1 %.2fx, -j 0 %.2fx [goal <= 1.5x]\n", sn / s, pn / p
}'

#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan + UBSan), replays each seed
# corpus, then fuzzes each harness for a bounded time (SORN_FUZZ_SECONDS, 60 by
# default). New inputs go to a scratch corpus; an input that fails is kept in
# build-fuzz/artifacts/ and fails the job.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
seconds="${SORN_FUZZ_SECONDS:-60}"
scripts/deps.sh --run clang libclang-rt-14-dev
cmake --preset fuzz "${sorn_warnings[@]}"
cmake --build --preset fuzz

artifacts="$PWD/build-fuzz/artifacts"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"

# harness:corpus:extra options
for job in "MapFuzzer:map:" "BindingsFuzzer:bindings:-dict=fuzz/bindings.dict" \
  "DescriptionFuzzer:descriptions:-dict=fuzz/descriptions.dict"; do
  IFS=: read -r harness corpus extra <<<"$job"
  binary="build-fuzz/bin/$harness"
  echo "== $harness: replaying fuzz/corpus/$corpus"
  "$binary" fuzz/corpus/"$corpus"/*

  echo "== $harness: fuzzing for ${seconds}s"
  mkdir -p "$scratch/$corpus"
  log="$scratch/$harness.log"
  status=0
  # shellcheck disable=SC2086 # extra is one option or none
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$harness-" $extra "$scratch/$corpus" fuzz/corpus/"$corpus" >"$log" 2>&1 || status=$?
  executions=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$log")
  echo "$harness: ${executions:-0} executions, ${rate:-0} per second, exit status $status"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    exit "$status"
  fi
done

#!/usr/bin/env bash
# Installs what is missing, builds, runs each benchmark five times, interleaved
# in random order so that a busy spell of the machine spreads over all, and
# prints the ratios between them (medians of this one run, with the lowest and
# highest value over the repetitions). The benchmarks that goals are judged on
# run in two further rounds, each interleaved the same way; a goal's ratio is
# the median of its three ratios, each taken within one round, so that one busy
# spell cannot decide a verdict. Arguments go to sorn-bench after the
# defaults, so they win: --benchmark_filter=Cached, --benchmark_repetitions=1,
# --benchmark_format=json (the ratios then go to stderr). With --check the
# script exits non-zero when a goal is missed or could not be measured.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/bin/sorn-bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 "$@"

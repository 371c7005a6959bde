#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, ASan, UBSan) and runs each for a
# bounded time from a seed corpus made by the test image builder. Any crash,
# hang, leak or sanitizer report fails the run.
#   fuzz/run.sh [SECONDS_PER_FUZZER]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz
cmake --build --preset fuzz

work=build-fuzz/run
rm -rf "$work"
mkdir -p "$work/seed" "$work/artifacts"
build-fuzz/make-fuzz-corpus "$work/seed"

for fuzzer in reader_fuzzer plan_fuzzer info_fuzzer imd_fuzzer hfe_fuzzer scp_fuzzer; do
  mkdir -p "$work/$fuzzer"
  printf '\n=== %s for %s s\n' "$fuzzer" "$seconds"
  # -timeout: per input; -rss_limit_mb: memory; a hang or crash exits non-zero.
  build-fuzz/$fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$work/artifacts/$fuzzer-" \
    "$work/$fuzzer" "$work/seed" 2>"$work/$fuzzer.log" || {
      tail -n 60 "$work/$fuzzer.log"
      echo "$fuzzer failed; the input is in $work/artifacts" >&2
      exit 1
    }
  grep -E '^Done|number_of_executed_units|peak_rss' "$work/$fuzzer.log"
done

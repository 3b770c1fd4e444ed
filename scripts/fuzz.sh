#!/usr/bin/env bash
# Runs each libFuzzer target for FUZZ_SECONDS (default 60), seeded from tests/corpus/<target>/.
# New coverage goes to build-fuzz/corpus/<target>/; an input that crashes, hangs or runs out of
# memory is written into tests/corpus/<target>/ and stays there, so the unit suite replays it.
# Prints one summary line per target and writes them to build-fuzz/fuzz-summary.txt.
set -uo pipefail
build=$1
shift
seconds=${FUZZ_SECONDS:-60}
summary=$build/fuzz-summary.txt
: >"$summary"
failed=0
for target in "$@"; do
  seeds=tests/corpus/$target
  work=$build/corpus/$target
  mkdir -p "$work"
  log=$build/fuzz-$target.log
  # A result of a few triangles, images and warnings fits in 4 KiB; longer inputs only slow it.
  case $target in
    result) max_len=4096 ;;
    *) max_len=65536 ;;
  esac
  echo "fuzz $target: ${seconds}s from $(ls "$seeds" | wc -l) kept inputs"
  # Leaks inside the libraries the suppressions name are theirs, not the target's.
  LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0 \
  "$build/bin/${target}_fuzzer" "$work" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$seeds/" -print_final_stats=1 >"$log" 2>&1
  status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  kept=$(ls "$seeds" | wc -l)
  found=$(ls "$work" | wc -l)
  line="fuzz $target: ${execs:-0} executions in ${seconds}s, corpus $kept kept + $found found, status $status"
  echo "$line" | tee -a "$summary"
  if ((status != 0)); then
    failed=1
    grep -E 'ERROR|SUMMARY|Test unit written|geometry:|tga:|model:|result:' "$log" | head -20 >&2
  fi
done
exit $failed

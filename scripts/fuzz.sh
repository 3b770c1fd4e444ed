#!/usr/bin/env bash
# Runs each libFuzzer target for FUZZ_SECONDS (default 60), seeded from tests/corpus/<target>/,
# and prints its executions and executions a second; the lines also go to
# build-fuzz/fuzz-summary.txt. New coverage goes to build-fuzz/corpus/<target>/.
#
# Every target but the model stops at its first fault, and the input is written into
# tests/corpus/<target>/, where the unit suite replays it.
#
# The model target runs in libFuzzer's fork mode (FUZZ_JOBS jobs, default up to 4), which carries
# on past crashes, memory running out and hangs, since assimp 5.2 has many of its own. Each input
# a job stopped on is run again alone and judged by the first frame of its report that is neither
# the sanitizers', libFuzzer's nor the C and C++ runtime's:
#   - a frame of our sources (or any UndefinedBehaviorSanitizer report: only our code is built
#     with it) is our fault: the input goes to tests/corpus/model/ and the run stops, failed;
#   - anything else is assimp's (or a library it calls): an input of a fault site not kept before
#     goes to tests/corpus/model-contained/, named KIND-SITE-HASH, where the unit suite replays it
#     through the isolated import. KIND is asan-... for what only AddressSanitizer sees.
set -uo pipefail
build=$1
shift
seconds=${FUZZ_SECONDS:-60}
nproc=$(nproc)
jobs=${FUZZ_JOBS:-$((nproc < 4 ? nproc : 4))}
root=$PWD
summary=$build/fuzz-summary.txt
: >"$summary"
failed=0

# Leaks inside the libraries the suppressions name are theirs, not the target's.
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1

report() {
  echo "$1" | tee -a "$summary"
}

# Options of one target: a result of a few triangles, images and warnings fits in 4 KiB, and no
# allocation for one may come near 64 MiB.
targetOptions() {
  case $1 in
    result) echo "-max_len=4096 -malloc_limit_mb=64" ;;
    *) echo "-max_len=65536 -malloc_limit_mb=2048" ;;
  esac
}

runStopping() {
  local target=$1 seeds=tests/corpus/$1 work=$build/corpus/$1 log=$build/fuzz-$1.log
  mkdir -p "$work"
  echo "fuzz $target: ${seconds}s from $(ls "$seeds" | wc -l) kept inputs"
  local started=$SECONDS
  # shellcheck disable=SC2046
  "$build/bin/${target}_fuzzer" "$work" "$seeds" $(targetOptions "$target") \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$seeds/" -print_final_stats=1 >"$log" 2>&1
  local status=$? elapsed=$((SECONDS - started))
  local execs rate
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  # A run a fault stopped early says so by its own time, not the time it was given.
  report "fuzz $target: ${execs:-0} executions in ${elapsed}s, ${rate:-0} a second, corpus $(ls "$seeds" | wc -l) kept + $(ls "$work" | wc -l) found, status $status"
  if ((status != 0)); then
    failed=1
    grep -E "ERROR|SUMMARY|Test unit written|^$target:" "$log" | head -20 >&2
  fi
}

# Where the report in the log $1 of a fault of kind $2 places it: "ours FRAME", "assimp SITE" or
# "library SITE" (another library, reached through assimp), "unplaced" without a frame. A hang
# with assimp on its stack is assimp's, wherever it was caught: a frame of ours above it is a
# callback (its logger, its file reads) that returns; one whose stack libFuzzer could not take is
# unplaced.
faultPlace() {
  if grep -q 'runtime error:' "$1"; then
    echo "ours $(grep -m1 'runtime error:' "$1" | sed 's/: runtime error.*//; s/^.*\/\(.*\)$/\1/')"
    return
  fi
  # assimp's own assertions all end in one handler: the assertion's place tells them apart.
  local assertion
  assertion=$(sed -n 's/.*ai_assert failure in .*\/\([^/]*\)(\([0-9]*\)).*/\1-\2/p' "$1" | head -1)
  if [[ -n $assertion ]]; then
    echo "assimp $assertion"
    return
  fi
  awk -v root="$root/" -v hang="$([[ $2 == timeout ]] && echo 1)" '
    hang && /^ *#[0-9]+ 0x.*libassimp\.so/ && !found { found = 1; match($0, /libassimp\.so[^+]*\+0x[0-9a-f]+/); hung = substr($0, RSTART, RLENGTH) }
    hang && /^ *#[0-9]+ 0x/ { frames = 1 }
    hang { next }
    /^ *#[0-9]+ 0x/ {
      if ($0 ~ /libassimp\.so/) { match($0, /libassimp\.so[^+]*\+0x[0-9a-f]+/); site = substr($0, RSTART, RLENGTH); sub(/\.so[^+]*/, "", site); print "assimp " site; exit }
      if ($0 ~ (" " root "[^ ()]*:[0-9]+")) { sub(/^ *#[0-9]+ 0x[0-9a-f]+ in /, ""); print "ours " $0; exit }
      if ($0 ~ /\/(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^/]*)\.so/) next
      if ($0 ~ /\((\/[^ )]*\/)?[^ )]*_fuzzer\+0x/) next  # the runtime linked into the target
      if ($0 ~ /\.so[.0-9]*\+0x/) { match($0, /[^\/]*\.so[^+]*\+0x[0-9a-f]+/); print "library " substr($0, RSTART, RLENGTH); exit }
    }
    END { if (hang && found) { sub(/\.so[^+]*/, "", hung); print "assimp " hung } else if (hang && frames) print "ours a hang outside assimp" }
  ' "$1" | head -1 | grep . || echo "unplaced"
}

# The kind of fault the log $1 reports, as a file name begins.
faultKind() {
  local asan
  asan=$(sed -n 's/.*ERROR: AddressSanitizer: \([a-z-]*\).*/\1/p' "$1" | head -1)
  case $asan in
    SEGV | "") ;;
    stack-overflow) echo "stack-overflow" && return ;;
    allocation-size-too-big | calloc-overflow | out-of-memory | allocator | requested) echo "oom" && return ;;
    *) echo "asan-$asan" && return ;;
  esac
  if grep -q 'AddressSanitizer: SEGV' "$1"; then echo segv
  elif grep -q 'libFuzzer: timeout' "$1"; then echo timeout
  elif grep -q 'libFuzzer: out-of-memory' "$1"; then echo oom
  elif grep -q 'LeakSanitizer' "$1"; then echo leak
  else echo abort
  fi
}

# The format a model input's first byte names: kModelNames of tests/fuzz/fuzz_entries.h, modulo
# their count, without "in.".
mapfile -t modelNames < <(sed -n '/kModelNames\[\] = {/,/};/p' tests/fuzz/fuzz_entries.h |
  grep -o '"in\.[^"]*"' | tr -d '"')
modelFormat() {
  local first
  first=$(od -An -tu1 -N1 "$1" | tr -d ' ')
  local name=${modelNames[$((${first:-0} % ${#modelNames[@]}))]}
  echo "${name#in.}"
}

# Runs the input $1 alone and keeps it where it belongs; false when the fault is ours.
judgeModelFault() {
  local input=$1 log="$1.log" hash place kind
  "$build/bin/model_fuzzer" "$input" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    >"$log" 2>&1
  if (($? == 0)); then
    echo "model: $(basename "$input") no longer fails alone; left in $build" >&2
    return 0
  fi
  kind=$(faultKind "$log")
  place=$(faultPlace "$log" "$kind")
  hash=$(sha1sum "$input" | cut -c1-8)
  if [[ $place == ours* ]]; then
    cp "$input" "tests/corpus/model/$kind-$hash"
    echo "model: a fault of ours ($kind in ${place#ours }), kept as tests/corpus/model/$kind-$hash" >&2
    grep -E 'ERROR|SUMMARY|runtime error|^model:' "$log" | head -10 >&2
    return 1
  fi
  local site=${place#* }
  site=${site//\//_}
  # A hang is caught wherever its loop happens to be: one kept a format is enough, and each costs
  # the replay the whole of the import's CPU bound.
  [[ $kind == timeout ]] && site=$(modelFormat "$input")
  if [[ $kind == leak ]]; then
    echo "model: a leak in $site, which the importing child leaves to its end" >&2
  elif compgen -G "tests/corpus/model-contained/$kind-$site-*" >/dev/null; then
    contained_known=$((contained_known + 1))
  else
    cp "$input" "tests/corpus/model-contained/$kind-$site-$hash"
    contained_new=$((contained_new + 1))
    echo "model: assimp's $kind in $site, kept as tests/corpus/model-contained/$kind-$site-$hash" >&2
  fi
  return 0
}

runModel() {
  local seeds=tests/corpus/model work=$build/corpus/model log=$build/fuzz-model.log
  local faults=$build/model-faults
  rm -rf "$faults" && mkdir -p "$work" "$faults"
  contained_new=0 contained_known=0
  echo "fuzz model: ${seconds}s in $jobs jobs from $(ls "$seeds" | wc -l) kept inputs"
  local started=$SECONDS
  # shellcheck disable=SC2046
  setsid "$build/bin/model_fuzzer" "$work" "$seeds" $(targetOptions model) \
    -fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$faults/" >"$log" 2>&1 &
  local fuzzer=$! ours=0 fuzzed=
  declare -A judged=()
  while :; do
    local running=0
    kill -0 "$fuzzer" 2>/dev/null && running=1
    ((running)) || fuzzed=${fuzzed:-$((SECONDS - started))}
    for input in "$faults"/*; do
      [[ -f $input && $input != *.log && -z ${judged[$input]:-} ]] || continue
      judged[$input]=1
      if ! judgeModelFault "$input"; then
        ours=1
        kill -- -"$fuzzer" 2>/dev/null
        break
      fi
    done
    ((running && !ours)) || break
    sleep 1
  done
  wait "$fuzzer" 2>/dev/null
  # The rate is over the time the fuzzer ran; judging the last inputs alone comes after.
  local elapsed=${fuzzed:-$((SECONDS - started))} execs
  execs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -1)
  execs=${execs:-0}
  local faulted=$(("${#judged[@]}"))
  report "fuzz model: $execs executions in ${elapsed}s, $((execs / (elapsed > 0 ? elapsed : 1))) a second, $faulted inputs that failed judged ($contained_new new assimp faults kept, $contained_known at sites kept before), corpus $(ls "$seeds" | wc -l) kept + $(ls "$work" | wc -l) found, $( ((ours)) && echo "stopped by a fault of ours" || echo "none of ours")"
  ((ours)) && failed=1
}

for target in "$@"; do
  if [[ $target == model ]]; then runModel; else runStopping "$target"; fi
done
exit $failed

#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz, checks that the committed seed corpus is what its generator
# makes, replays the seeds and every input kept in fuzz/regressions, then runs
# each target for a bounded time, as many at once as there are cores (or
# FUZZ_AT_ONCE). Any finding fails the script.
#
#   scripts/fuzz.sh                 2 minutes a target
#   FUZZ_SECONDS=600 scripts/fuzz.sh
#   FUZZ_TARGETS="reader" scripts/fuzz.sh
#   FUZZ_AT_ONCE=5 scripts/fuzz.sh  five targets side by side, sharing the cores
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-120}
read -r -a targets <<<"${FUZZ_TARGETS:-reader volume info diff cutter merge}"
build="build-fuzz"
jobs=$(nproc)
at_once=${FUZZ_AT_ONCE:-$jobs}

echo "== build the fuzz targets"
cmake -S . -B "$build" -DD88_FUZZ=ON -DD88_BUILD_TESTS=OFF -DD88_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j "$jobs" --target make_fuzz_corpus "${targets[@]/#/fuzz_}"

echo "== the seed corpus is what fuzz/make_corpus.cpp makes"
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$build/fuzz/make_fuzz_corpus" "$fresh"
diff -r "$fresh" fuzz/corpus || {
  echo "fuzz: fuzz/corpus differs from what the generator makes (after a change to it or to" >&2
  echo "testsupport/d88_builder.cpp); remake it: rm -r fuzz/corpus && $build/fuzz/make_fuzz_corpus fuzz/corpus" >&2
  exit 1
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  findings="$build/findings/$target"
  mkdir -p "$findings" "$build/corpus/$target"
  echo "== $target: replay the seeds and the kept crash inputs"
  mapfile -t inputs < <(find "fuzz/corpus/$target" "fuzz/regressions/$target" -type f ! -name '.gitkeep' | sort)
  "$binary" -rss_limit_mb=2048 -timeout=10 "${inputs[@]}" >"$findings/replay.log" 2>&1 || {
    tail -n 40 "$findings/replay.log"
    echo "fuzz: $target: a kept input fails (log: $findings/replay.log)" >&2
    exit 1
  }
  echo "${#inputs[@]} inputs pass"
done

# fuzz TARGET: a bounded run; its work corpus grows from run to run and is
# never committed.
fuzz() {
  "$build/fuzz/fuzz_$1" -max_len=65536 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$1/" "$build/corpus/$1" "fuzz/corpus/$1" \
    "fuzz/regressions/$1" >"$build/findings/$1/run.log" 2>&1
}

# Each target runs on one core: as many at once as there are cores, each for
# the whole time.
finding=0
for ((first = 0; first < ${#targets[@]}; first += at_once)); do
  batch=("${targets[@]:first:at_once}")
  echo "== fuzz ${batch[*]} for $seconds s$([ ${#batch[@]} -eq 1 ] || echo ' each, side by side')"
  pids=()
  for target in "${batch[@]}"; do
    fuzz "$target" &
    pids+=($!)
  done
  for k in "${!batch[@]}"; do
    target=${batch[k]}
    if wait "${pids[k]}"; then
      echo "-- $target"
      grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec)' \
        "$build/findings/$target/run.log" || true
    else
      tail -n 60 "$build/findings/$target/run.log"
      echo "fuzz: $target: finding; input in $build/findings/$target/ (keep it in fuzz/regressions/$target/)" >&2
      finding=1
    fi
  done
  [ "$finding" = 0 ] || exit 1
done
echo "fuzz: no findings"

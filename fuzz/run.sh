#!/usr/bin/env bash
# Runs the fuzz targets, each for a fixed time, starting from its seed corpus
# in fuzz/corpus/<target>/, and the DIMACS reader also from the command
# line's fixtures in tests/cnf/, read in place so that no copy of them can
# drift. Seed folders are never written to: what a run finds goes to a work
# corpus in the build tree, kept between runs. CI runs every target for a
# minute; a long run is the same command with more time.
#
#   fuzz/run.sh [-t SECONDS] [-j JOBS] [-b BUILD_DIR] [TARGET...]
#
# -t  seconds per target (default 60)
# -j  parallel fuzzing processes per target, libFuzzer's -fork (default 1)
# -b  build tree of the fuzz preset (default build/fuzz; configured and
#     built when it lacks a target)
# Targets default to every target with a seed folder in fuzz/corpus/. A
# crash, leak, timeout or failed check leaves its input in
# BUILD_DIR/fuzz/artifacts/<target>/ and makes the script exit 1 after all
# targets ran; replay one with
# BUILD_DIR/fuzz/<target> FILE (TOVRA_FUZZ_TRACE=1 prints each step).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
jobs=1
build=build/fuzz
while getopts "t:j:b:" option; do
  case "$option" in
  t) seconds="$OPTARG" ;;
  j) jobs="$OPTARG" ;;
  b) build="$OPTARG" ;;
  *) sed -n '2,/^set/p' "$0" | sed '$d' >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$target" ]; then
    cmake --preset fuzz -B "$build" >/dev/null
    cmake --build "$build" --target fuzz_targets -j "${TOVRA_BUILD_JOBS:-8}"
    break
  fi
done

failed=()
summary=()
for target in "${targets[@]}"; do
  seeds=("fuzz/corpus/$target")
  [ "$target" = dimacs_fuzz ] && seeds+=(tests/cnf)
  work="$build/fuzz/work/$target"
  artifacts="$build/fuzz/artifacts/$target"
  log="$build/fuzz/$target.log"
  mkdir -p "$work" "$artifacts"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
           -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  [ "$jobs" -gt 1 ] && options+=(-fork="$jobs" -ignore_crashes=1)
  echo "fuzz: $target for ${seconds}s (log $log)"
  before=$(find "$artifacts" -type f | wc -l)
  status=0
  "$build/fuzz/$target" "${options[@]}" "$work" "${seeds[@]}" >"$log" 2>&1 ||
    status=$?
  # A forked run has no final statistics; its last status line counts.
  if [ "$jobs" -gt 1 ]; then
    runs=$( (grep -o '^#[0-9]*' "$log" || true) | tail -1 | tr -d '#')
  else
    runs=$( (grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" ||
             true) | awk '{s += $2} END {print s + 0}')
  fi
  found=$(($(find "$artifacts" -type f | wc -l) - before))
  summary+=("$target: ${runs:-0} inputs, $found artifacts")
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed+=("$target")
    grep -E 'fuzz check failed|ERROR:|SUMMARY:|Assertion' "$log" |
      head -5 >&2 || true
  fi
done

printf 'fuzz: %s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failures in ${failed[*]}; inputs in $build/fuzz/artifacts/" >&2
  exit 1
fi
echo "fuzz: no failures"

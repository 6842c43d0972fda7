#!/bin/sh
# Runs tovra-sat against minisat -no-pre (the baseline) and cadical on the
# shared benchmark set, one process at a time, and writes every run to a
# JSON file. The harness checks each model against the formula; a wrong
# answer makes the exit status 1. Arguments go on to compare.py, e.g.
#
#   bench/run_compare.sh --max-ref-time 0.1     # a quick smoke run
#   bench/run_compare.sh --only '^uuf250'
#
# Environment:
#   TOVRA_BENCH_DIR   the benchmark folder (default: ../shared/bench from the
#                     repository root)
#   TOVRA_SAT         the program (default: build/release/tovra-sat)
#   TOVRA_BENCH_JSON  the results file (default: build/compare-results.json)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${TOVRA_BENCH_DIR:-$root/../shared/bench}
program=${TOVRA_SAT:-$root/build/release/tovra-sat}
json=${TOVRA_BENCH_JSON:-$root/build/compare-results.json}

fail() {
  echo "run_compare.sh: $*" >&2
  exit 1
}

[ -f "$bench/compare.py" ] && [ -f "$bench/manifest.tsv" ] ||
  fail "no compare.py and manifest.tsv in $bench; set TOVRA_BENCH_DIR"
[ -x "$program" ] ||
  fail "$program not built; run: cmake --preset release && cmake --build --preset release"
for tool in python3 minisat cadical; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool not found on PATH"
done
mkdir -p "$(dirname "$json")"

# Our program reads plain DIMACS only, so it gets a decompressed copy. Plain
# cadical (not -q) prints the conflicts and propagations the summary shows.
exec python3 "$bench/compare.py" "$bench/manifest.tsv" \
  --solver ours="'$program' {file}" \
  --solver minisat='minisat -no-pre {file} {model}' \
  --solver cadical='cadical {file}' \
  --baseline minisat --decompress ours --require-model \
  --timeout 60 --json "$json" "$@"

#!/usr/bin/env bash
# Many tiny solves under full assumption stacks: solves per second through
# our IPASIR library and through cadical's (libcadical-dev), interleaved
# round by round on the same questions, then the cost of one call of
# sat(1, {}, opts) with assumptions in Octave. Prints figures; exits 1 only
# when the two libraries disagree on an answer.
#
#   bench/incremental_bench.sh [--rounds N] [--quick] [BUILD_DIR]
#
# BUILD_DIR is a release build (default build/release), with the IPASIR
# library and the sat module built. libcadical-dev is installed when
# missing (scripts/setup.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rounds=5
scale=1
build=$root/build/release
while [ $# -gt 0 ]; do
  case $1 in
  --rounds) rounds=$2; shift 2 ;;
  --quick) rounds=1; scale=10; shift ;;
  *) build=$1; shift ;;
  esac
done

"$root/scripts/setup.sh" libcadical-dev
cadical_library=$(dpkg -L libcadical-dev | grep '/libcadical\.a$')
ours=(
  "$build/ipasir/libtovra-sat-ipasir.a" "$build/solver/libTovra-SAT.a"
  "$build/sort/libtovra_qsort.a")
for library in "${ours[@]}"; do
  if [ ! -f "$library" ]; then
    echo "no $library: build the release preset first" >&2
    exit 1
  fi
done

work=$build/bench-incremental
mkdir -p "$work"
compile() {
  cc -O2 -std=c99 -Wall -Wextra -I"$root/ipasir" -o "$1" \
    "$here/ipasir_throughput.c" "${@:2}" -lstdc++ -lm
}
compile "$work/ours" "${ours[@]}"
compile "$work/cadical" "$cadical_library"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Workloads: variables, clauses (ratio 3, easy), solves.
workloads=("20 60 $((200000 / scale))" "100 300 $((40000 / scale))"
           "1000 3000 $((4000 / scale))")
printf "%-28s %14s %14s %8s\n" "IPASIR, full assumption stacks" \
  "ours solves/s" "cadical" "ratio"
status=0
for workload in "${workloads[@]}"; do
  read -r vars clauses solves <<<"$workload"
  : >"$work/ours.rates"
  : >"$work/cadical.rates"
  for round in $(seq "$rounds"); do
    for solver in ours cadical; do
      line=$("$work/$solver" "$vars" "$clauses" "$solves" "$round")
      echo "${line%% *}" >>"$work/$solver.rates"
      answers=$(sed -n 's/.*answers \([0-9a-f]*\).*/\1/p' <<<"$line")
      echo "$answers" >"$work/$solver.answers.$round"
    done
    if ! cmp -s "$work/ours.answers.$round" "$work/cadical.answers.$round"; then
      echo "round $round, $vars variables: the answers differ" >&2
      status=1
    fi
  done
  ours_rate=$(median <"$work/ours.rates")
  cadical_rate=$(median <"$work/cadical.rates")
  printf "%-28s %14.0f %14.0f %8.2f\n" \
    "$vars vars, $clauses clauses" "$ours_rate" "$cadical_rate" \
    "$(awk -v a="$ours_rate" -v b="$cadical_rate" 'BEGIN { print a / b }')"
done

if [ -f "$build/mex/sat.mex" ] && command -v octave-cli >/dev/null; then
  echo
  TOVRA_BENCH_SCALE=$scale octave-cli --norc --no-history --quiet \
    --path "$build/mex" "$here/incremental_gateway_bench.m"
else
  echo "no sat.mex in $build/mex or no octave-cli: the Octave part is skipped"
fi
exit $status

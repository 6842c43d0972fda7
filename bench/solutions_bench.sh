#!/bin/sh
# The time per solution of sat_solutions as the listing grows, and what a
# sat call costs beside it (solutions_bench.m).
#   bench/solutions_bench.sh [directory of sat.mex]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
module_dir=${1:-$here/../build/release/mex}
if [ ! -f "$module_dir/sat.mex" ]; then
  echo "no sat.mex in $module_dir: build the sat_mex target first" >&2
  exit 1
fi
exec octave-cli --norc --no-history --quiet --path "$module_dir" \
  "$here/solutions_bench.m"

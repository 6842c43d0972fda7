#!/bin/sh
# sat_minimize, by bound and by cores, against Octave's glpk on vertex
# cover, weighted set cover and schedules with conflicts: prints the
# optimum and the three times of each instance (minimize_bench.m).
#   bench/minimize_bench.sh [directory of sat.mex]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
module_dir=${1:-$here/../build/release/mex}
if [ ! -f "$module_dir/sat.mex" ]; then
  echo "no sat.mex in $module_dir: build the sat_mex target first" >&2
  exit 1
fi
exec octave-cli --norc --no-history --quiet --path "$module_dir" \
  "$here/minimize_bench.m"

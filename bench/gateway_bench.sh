#!/bin/sh
# Runs gateway_bench.m against a built sat module.
#   bench/gateway_bench.sh [directory of sat.mex]   (default build/release/mex)
# GATEWAY_REPEAT=k makes each clause-creation case k times in the process.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
module_dir=${1:-$here/../build/release/mex}
if [ ! -f "$module_dir/sat.mex" ]; then
  echo "no sat.mex in $module_dir: build the sat_mex target first" >&2
  exit 1
fi
exec octave-cli --norc --no-history --quiet --path "$module_dir" \
  "$here/gateway_bench.m"

#!/bin/sh
# Times sat_batch on 100 random 3-SAT formulas near the threshold (200
# variables, 852 clauses: a tenth of a second or so each), serially and
# with 4 workers, checks that both give the same answers and models, and
# prints the times and the speed-up.
#   bench/batch_bench.sh [directory of sat.mex] [workers] [variables]
# Needs Octave's parallel package (apt-get install -y octave-parallel).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
module_dir=${1:-$here/../build/release/mex}
workers=${2:-4}
var_n=${3:-200}
if [ ! -f "$module_dir/sat.mex" ]; then
  echo "no sat.mex in $module_dir: build the sat_mex target first" >&2
  exit 1
fi
exec octave-cli --norc --no-history --quiet --path "$module_dir" \
  --path "$here/../tests/gateway" --eval "
  Ms = batch_formulas(100, $var_n, 5);
  tic; [r1, X1] = sat_batch(Ms); serial = toc;
  tic; [r, X] = sat_batch(Ms, struct('workers', $workers)); parallel = toc;
  assert(isequal(r, r1) && isequal(X, X1), 'the workers answered otherwise');
  printf('batch_bench: 100 formulas, %d variables, %d satisfiable\n', ...
         $var_n, sum(r == 1));
  printf('batch_bench: serial %.2f s, %d workers %.2f s, speed-up %.2f\n', ...
         serial, $workers, parallel, serial / parallel);"

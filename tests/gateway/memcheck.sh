#!/usr/bin/env bash
# Runs the Octave tests of the real sat module once under valgrind's
# memcheck, each in its own octave-cli, a few at a time: any invalid read or
# write, use of an uninitialised value, or leak from the module fails the
# run. Octave's own reports are suppressed by octave.supp beside this file.
#   tests/gateway/memcheck.sh [directory of sat.mex]  (build/release/mex)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
module_dir=$(cd "${1:-$here/../../build/release/mex}" && pwd)
if [ ! -f "$module_dir/sat.mex" ]; then
  echo "memcheck: no sat.mex in $module_dir" >&2
  exit 1
fi
command -v valgrind >/dev/null || {
  echo "memcheck: valgrind not found (apt-get install -y valgrind)" >&2
  exit 1
}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_one() {
  local script=$1 name
  name=$(basename "$script" .m)
  if valgrind --quiet --error-exitcode=99 --leak-check=full \
      --errors-for-leak-kinds=definite --track-origins=yes --num-callers=40 \
      --suppressions="$here/octave.supp" \
      octave-cli --norc --no-history --quiet --path "$module_dir" \
      --path "$here" "$script" >"$logs/$name.log" 2>&1; then
    echo "memcheck: $name clean"
  else
    echo "memcheck: $name FAILED" >&2
    cat "$logs/$name.log" >&2
    return 1
  fi
}
export -f run_one
# The random test's full 220 trials take minutes under memcheck; 30 of
# them, spread over its sizes, reach the same code.
export TOVRA_TRIALS=30
export here module_dir logs
ls "$here"/*_test.m | xargs -P 4 -I{} bash -c 'run_one "$@"' _ {}
echo "memcheck: all clean"

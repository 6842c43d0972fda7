#!/usr/bin/env bash
# Times sat_read_dimacs and sat_write_dimacs in Octave on an easy random
# formula of about 24 MB (250,000 variables, 1.02 million clauses), plain
# and gzip-compressed, and prints one line per measurement.
#   bench/dimacs_bench.sh [DIR]...         the functions of each DIR (the
#                                          build's mex directory by default)
#   bench/dimacs_bench.sh --rev REV [DIR]  also the m-files of git revision
#                                          REV, with the sat module of DIR
# Each DIR is measured in its own octave-cli, one after the other, on the
# same file; the machine is shared, so compare runs made side by side.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rev=""
if [ "${1:-}" = "--rev" ]; then
  rev=$2
  shift 2
fi
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=("$repo/build/release/mex")

python3 "$here/gen_easy_cnf.py" --vars 250000 --clauses 1020000 --seed 3 \
  -o "$work/easy.cnf"
gzip -k "$work/easy.cnf"
echo "dimacs_bench: $(du -m "$work/easy.cnf" | cut -f1) MB, 1020000 clauses"

measure() {
  local label=$1 functions=$2
  octave-cli --norc --no-history --quiet --path "$functions" --eval "
    for file = {'$work/easy.cnf', '$work/easy.cnf.gz'}
      try
        tic; M = sat_read_dimacs(file{1}); t = toc;
        printf('%-10s read  %-12s %7.2f s  (%d x %d, %d entries)\n', ...
               '$label', regexprep(file{1}, '.*/', ''), t, rows(M), ...
               columns(M), nnz(M));
      catch e
        printf('%-10s read  %-12s failed: %s\n', '$label', ...
               regexprep(file{1}, '.*/', ''), e.message);
      end
    end
    tic; sat_write_dimacs('$work/out.cnf', M); t = toc;
    printf('%-10s write sparse       %7.2f s\n', '$label', t);
    " 2>/dev/null
}

if [ -n "$rev" ]; then
  # The functions of REV beside a copy of the sat module alone, so that
  # no module of the same name in DIR takes their place.
  mkdir -p "$work/rev"
  cp "${dirs[0]}/sat.mex" "$work/rev/"
  for f in sat_read_dimacs.m sat_write_dimacs.m; do
    git -C "$repo" show "$rev:mex/$f" >"$work/rev/$f"
  done
  measure "$rev" "$work/rev"
fi
for dir in "${dirs[@]}"; do
  measure "$(basename "$(dirname "$dir")")" "$dir"
done

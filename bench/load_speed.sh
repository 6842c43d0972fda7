#!/usr/bin/env bash
# Times the load of a big generated formula, interleaved: the reader alone
# (read_speed), tovra-sat's load (reading plus clause creation, its "c parse
# time") and minisat's "Parse time" (reading plus its clause creation).
#
# usage: bench/load_speed.sh [BUILD_DIR [ROUNDS]]
# The formula: 10^6 variables, 4 x 10^6 clauses of 3 literals over random
# variables, each with a negative literal first, so the first assignment
# satisfies it. It is written once to $TMPDIR and reused.
set -euo pipefail
build=${1:-build/release}
rounds=${2:-3}
formula=${TMPDIR:-/tmp}/tovra-load-1e6x4e6.cnf
if [ ! -s "$formula" ]; then
  python3 - "$formula" <<'PY'
import random, sys
rng = random.Random(1)
var_n, clause_n = 10**6, 4 * 10**6
with open(sys.argv[1], 'w') as out:
    out.write(f'c random 3-clauses, a negative literal first\n'
              f'p cnf {var_n} {clause_n}\n')
    for _ in range(clause_n // 100000):
        out.write(''.join(
            f'-{rng.randint(1, var_n)} {rng.choice(("", "-"))}'
            f'{rng.randint(1, var_n)} {rng.choice(("", "-"))}'
            f'{rng.randint(1, var_n)} 0\n' for _ in range(100000)))
PY
fi
echo "formula: $formula ($(du -hL "$formula" | cut -f1))"
printf '%-6s %12s %12s %14s\n' round 'reader s' 'load s' 'minisat s'
for round in $(seq "$rounds"); do
  reader=$("$build/bench/read_speed" "$formula" | sed 's/.* in \([0-9.]*\) s/\1/')
  # Both exit with 10 (satisfiable).
  load=$( ("$build/tovra-sat" -n "$formula" || true) |
    sed -n 's/^c parse time: \([0-9.]*\) s/\1/p')
  minisat=$( (minisat -no-pre -verb=1 "$formula" 2>/dev/null || true) |
    sed -n 's/.*Parse time: *\([0-9.]*\) s.*/\1/p')
  printf '%-6s %12s %12s %14s\n' "$round" "$reader" "$load" "$minisat"
done

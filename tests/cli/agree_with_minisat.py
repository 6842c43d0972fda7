#!/usr/bin/env python3
"""Compares tovra-sat's answers with minisat's on seeded random formulas.

usage: agree_with_minisat.py TOVRA_SAT [--drat-check CHECKER]
                             [FIRST_SEED [COUNT]]

Formula k is built from seed FIRST_SEED + k, so a failure names the seed
that replays it alone (COUNT 1). The formulas sit around the 3-SAT
threshold, where about half are satisfiable, and mix in units, repeated
literals and tautologies. minisat is a black box here: only its exit code
is used. With a checker, every UNSAT answer also writes a DRAT proof that
the checker must verify. Exits 77 (skipped) when minisat is not installed.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

# The helper module sits in the source tree; keep its bytecode out of it.
sys.dont_write_bytecode = True
from cli_check import answer_problem, run

SKIP = 77


def random_formula(rng):
    var_n = rng.randint(3, 40)
    clause_n = int(var_n * rng.uniform(2.0, 5.0))
    clauses = []
    for _ in range(clause_n):
        size = rng.choice((1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 5)) if var_n > 8 else 3
        # Drawing with replacement gives repeated literals and tautologies.
        clauses.append([rng.choice((-1, 1)) * rng.randint(1, var_n)
                        for _ in range(size)])
    return var_n, clauses


def write_cnf(path, seed, var_n, clauses):
    with open(path, 'w') as f:
        f.write(f'c random formula, seed {seed}\np cnf {var_n} {len(clauses)}\n')
        for clause in clauses:
            f.write(' '.join(map(str, clause)) + ' 0\n')


def proof_problem(program, drat_check, path, folder):
    proof = os.path.join(folder, 'proof.drat')
    code, _, _ = run(program, ['-q', '--proof', proof, path])
    if code != 20:
        return f'exit code {code} with --proof'
    checked = subprocess.run([drat_check, path, proof], capture_output=True,
                             timeout=60)
    if checked.returncode != 0:
        return f'proof not verified: {checked.stdout.decode().strip()[:200]}'
    return None


def main(argv):
    drat_check = None
    if len(argv) >= 3 and argv[2] == '--drat-check':
        drat_check = argv[3]
        argv = argv[:2] + argv[4:]
    if len(argv) not in (2, 3, 4):
        sys.exit(__doc__)
    program = argv[1]
    first_seed = int(argv[2]) if len(argv) > 2 else 1
    count = int(argv[3]) if len(argv) > 3 else 150
    minisat = shutil.which('minisat')
    if minisat is None:
        print('minisat not found on PATH: skipping the comparison')
        return SKIP

    failures, sat_n = [], 0
    with tempfile.TemporaryDirectory(prefix='tovra-cli-') as tmp:
        for seed in range(first_seed, first_seed + count):
            var_n, clauses = random_formula(random.Random(seed))
            path = os.path.join(tmp, f'seed{seed}.cnf')
            write_cnf(path, seed, var_n, clauses)
            reference = subprocess.run([minisat, '-verb=0', path],
                                       capture_output=True, timeout=60).returncode
            if reference not in (10, 20):
                failures.append(f'seed {seed}: minisat exited with {reference}')
                continue
            code, out, err = run(program, [path])
            problem = None
            if code != reference:
                problem = f'exit code {code}, minisat says {reference}'
            else:
                problem = answer_problem(path, code, out)
            if not problem and code == 20 and drat_check:
                problem = proof_problem(program, drat_check, path, tmp)
            if problem:
                failures.append(f'seed {seed}: {problem}; replay with '
                                f'{argv[0]} {program} {seed} 1\n  {err.strip()[:300]}')
            sat_n += reference == 10
    for failure in failures:
        print('FAIL', failure)
    print(f'{count} formulas ({sat_n} satisfiable), {len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Compares tovra-sat's answers with minisat's on seeded random formulas.

usage: agree_with_minisat.py TOVRA_SAT [--drat-check CHECKER]
                             [--profile NAME] [FIRST_SEED [COUNT]]

Formula k is built from seed FIRST_SEED + k, so a failure names the seed
that replays it alone (COUNT 1). The formulas sit around the 3-SAT
threshold, where about half are satisfiable, and mix in units, repeated
literals and tautologies. minisat is a black box here: only its exit code
is used. With a checker, every UNSAT answer also writes a DRAT proof that
the checker must verify. --profile runs tovra-sat with that search
profile. Exits 77 (skipped) when minisat is not installed.

Every third seed also makes an incremental CNF file: blocks of such clauses, each
followed by queries under a few random assumptions (repeats and both
polarities of a variable among them). Every query is put to minisat as the
clauses before it with its assumptions as units; a model must satisfy
both, a failed set must be assumptions that minisat finds unsatisfiable
with the clauses, and an empty one needs clauses unsatisfiable alone. The
proof of the run must check step by step.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

# The helper module sits in the source tree; keep its bytecode out of it.
sys.dont_write_bytecode = True
from cli_check import (answer_blocks, answer_problem, queries_of_icnf,
                       read_icnf, refuted_by_an_answer, run)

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


def random_queries(rng):
    """The lines of an incremental CNF file: blocks of clauses that end
    near the threshold, each followed by one to three queries, some of
    whose assumptions name variables no clause has yet."""
    var_n = rng.randint(3, 24)
    lines = ['p inccnf']
    for _ in range(rng.randint(2, 5)):
        for _ in range(int(var_n * rng.uniform(0.3, 1.4))):
            size = rng.choice((1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 5))
            lines.append(' '.join(str(rng.choice((-1, 1)) *
                                      rng.randint(1, var_n))
                                  for _ in range(size)) + ' 0')
        for _ in range(rng.randint(1, 3)):
            assumptions = [rng.choice((-1, 1)) * rng.randint(1, var_n + 2)
                           for _ in range(rng.randint(0, 5))]
            lines.append(' '.join(['a'] + [str(x) for x in assumptions] +
                                  ['0']))
    return lines


def minisat_says(minisat, clauses, folder):
    path = os.path.join(folder, 'query.cnf')
    var_n = max([abs(x) for c in clauses for x in c] + [1])
    with open(path, 'w') as f:
        f.write(f'p cnf {var_n} {len(clauses)}\n')
        for clause in clauses:
            f.write(' '.join(map(str, clause)) + ' 0\n')
    return subprocess.run([minisat, '-verb=0', path], capture_output=True,
                          timeout=60).returncode


def query_problem(minisat, block, query, folder):
    status, _, lits, _ = block
    clauses, assumptions, var_n = query
    units = [[x] for x in assumptions]
    reference = minisat_says(minisat, clauses + units, folder)
    if status != {10: 'SATISFIABLE', 20: 'UNSATISFIABLE'}.get(reference):
        return f's {status}, minisat exits with {reference}'
    if status == 'SATISFIABLE':
        values = {abs(x): x > 0 for x in lits}
        if sorted(values) != list(range(1, var_n + 1)) or \
                len(lits) != var_n:
            return f'the model does not give variables 1 to {var_n}'
        broken = [c for c in clauses + units
                  if not any(values[abs(x)] == (x > 0) for x in c)]
        return f'the model leaves {broken[0]} unsatisfied' if broken else None
    if any(x not in assumptions for x in lits):
        return f'failed set {lits} is not made of assumptions {assumptions}'
    if minisat_says(minisat, clauses + [[x] for x in lits], folder) != 20:
        return f'failed set {lits}: minisat satisfies the clauses with it'
    return None


def queries_problem(program, minisat, drat_check, seed, folder):
    lines = random_queries(random.Random(seed))
    path = os.path.join(folder, f'seed{seed}.icnf')
    with open(path, 'w') as f:
        f.write(f'c random queries, seed {seed}\n' + '\n'.join(lines) + '\n')
    code, out, err = run(program, ['-q', path])
    queries = queries_of_icnf(read_icnf(path), at_end=True)
    blocks = answer_blocks(out)
    if blocks is None or len(blocks) != len(queries):
        return f'exit code {code}, answers {out[:200]!r}, {err[:200]}'
    for k, (block, query) in enumerate(zip(blocks, queries), 1):
        problem = query_problem(minisat, block, query, folder)
        if problem:
            return f'query {k}: {problem}'
    if code != {'SATISFIABLE': 10, 'UNSATISFIABLE': 20}[blocks[-1][0]]:
        return f'exit code {code} for the last answer {blocks[-1][0]}'
    if drat_check:
        return queries_proof_problem(program, drat_check, path, out, folder)
    return None


def queries_proof_problem(program, drat_check, path, out, folder):
    clauses = [lits for kind, lits in read_icnf(path) if kind == 'clause']
    formula = os.path.join(folder, 'clauses.cnf')
    var_n = max([abs(x) for c in clauses for x in c] + [0])
    with open(formula, 'w') as f:
        f.write(f'p cnf {var_n} {len(clauses)}\n')
        for clause in clauses:
            f.write(' '.join(map(str, clause)) + ' 0\n')
    proof = os.path.join(folder, 'proof.drat')
    again = run(program, ['-q', '--proof', proof, path])[1]
    if again != out:
        return 'other answers with --proof'
    checked = subprocess.run([drat_check, formula, proof],
                             capture_output=True, timeout=60)
    said = checked.stdout.decode()
    if refuted_by_an_answer(out) != (checked.returncode == 0) or \
            (checked.returncode != 0 and 'never derived' not in said):
        return f'proof: {said.strip()[:200]}'
    return None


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
    profile = []
    if len(argv) >= 3 and argv[2] == '--profile':
        profile = ['--profile', argv[3]]
        argv = argv[:2] + argv[4:]
    if len(argv) not in (2, 3, 4):
        sys.exit(__doc__)
    program = [argv[1]] + profile
    replay = ' '.join([argv[0], argv[1]] + profile)
    first_seed = int(argv[2]) if len(argv) > 2 else 1
    count = int(argv[3]) if len(argv) > 3 else 150
    minisat = shutil.which('minisat')
    if minisat is None:
        print('minisat not found on PATH: skipping the comparison')
        return SKIP

    failures, sat_n, query_file_n = [], 0, 0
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
                                f'{replay} {seed} 1\n  {err.strip()[:300]}')
            sat_n += reference == 10
            # Each query costs minisat a run or two: a third of the seeds.
            problem = seed % 3 == 0 and queries_problem(
                program, minisat, drat_check, seed, tmp)
            query_file_n += seed % 3 == 0
            if problem:
                failures.append(f'seed {seed}, queries: {problem}; replay '
                                f'with {replay} {seed} 1')
    for failure in failures:
        print('FAIL', failure)
    print(f'{count} formulas ({sat_n} satisfiable), {query_file_n} files of '
          f'queries, {len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/python3
"""Stress figures: large inputs through the command line, ours against
minisat -no-pre.

- 200-queens (bench/stress.py writes it, with the clauses in the order of
  examples/gen_queens.py; about 205 MB);
- 10^7 random clauses: the easy family of bench/gen_easy_cnf.py (3
  literals, at least one negative) over 2.5*10^6 variables.

For each: CPU and wall time, peak memory, and the peak per variable and per
literal. Every model is checked: the queens placement directly (one queen
per row and column, none on a shared diagonal), the random formula clause
by clause against the file. A benchmark that prints figures, not a test.

    bench/stress.py                    # about five minutes
    bench/stress.py --queens 100 --clauses 1000000   # a quicker look
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402
from gen_easy_cnf import write_easy_cnf  # noqa: E402

CHUNK = 100_000


def queens_clauses(n):
    """The clauses of examples/gen_queens.py, in its order, without
    enumerating every pair of squares (8*10^8 pairs at n = 200)."""
    def var(row, col):
        return row * n + col + 1

    for r in range(n):
        yield [var(r, c) for c in range(n)]
    for r1 in range(n):
        for c1 in range(n):
            me = -var(r1, c1)
            for c2 in range(c1 + 1, n):
                yield [me, -var(r1, c2)]
            for r2 in range(r1 + 1, n):
                d = r2 - r1
                for c2 in (c1 - d, c1, c1 + d):  # ascending, like pairs
                    if 0 <= c2 < n:
                        yield [me, -var(r2, c2)]


def queens_clause_count(n):
    """Rows, then the pairs sharing a row or a column (n * C(n, 2) each),
    then those on a diagonal: (n - d)^2 per direction and distance d."""
    line_pairs = n * n * (n - 1) // 2
    return n + 2 * line_pairs + sum(2 * (n - d) ** 2 for d in range(1, n))


def write_lines(out, clauses):
    lines = []
    for clause in clauses:
        lines.append(' '.join(map(str, clause)) + ' 0\n')
        if len(lines) == CHUNK:
            out.write(''.join(lines))
            lines = []
    out.write(''.join(lines))


def write_queens(path, n):
    with open(path + '.part', 'w', encoding='ascii') as out:
        out.write(f'c {n}-queens: variable r*{n}+c+1 means a queen on row '
                  f'r, column c (from 0)\n'
                  f'c written by bench/stress.py: the clauses of '
                  f'examples/gen_queens.py {n}\n'
                  f'p cnf {n * n} {queens_clause_count(n)}\n')
        write_lines(out, queens_clauses(n))
    os.replace(path + '.part', path)


def cached(path, write):
    if not os.path.exists(path):
        print(f'generating {path}', file=sys.stderr, flush=True)
        write(path)
    return path


def write_easy(path, variables, clauses, seed):
    with open(path + '.part', 'w', encoding='ascii') as out:
        write_easy_cnf(out, variables, clauses, seed)
    os.replace(path + '.part', path)


# ---------------------------------------------------------------- models

def model_from_stdout(path):
    literals = []
    with open(path, encoding='ascii') as f:
        for line in f:
            if line.startswith('v'):
                literals.extend(map(int, line[1:].split()))
    return literals


def model_from_result_file(path):
    with open(path, encoding='ascii') as f:
        lines = f.read().split('\n')
    if lines[0].strip() != 'SAT':
        return []
    return [int(t) for line in lines[1:] for t in line.split()]


def queens_failure(n, literals):
    """Why the model is no n-queens placement, or None."""
    queens = [((v - 1) // n, (v - 1) % n) for v in literals if v > 0]
    if len(queens) != n:
        return f'{len(queens)} queens on the board'
    for key, what in ((lambda q: q[0], 'row'), (lambda q: q[1], 'column'),
                      (lambda q: q[0] - q[1], 'diagonal'),
                      (lambda q: q[0] + q[1], 'anti-diagonal')):
        if len({key(q) for q in queens}) != n:
            return f'two queens share a {what}'
    return None


def cnf_failure(path, variables, literals):
    """Why the model falsifies a clause of the file, or None. The file has
    one clause per line (as bench/gen_easy_cnf.py writes it)."""
    value = bytearray(variables + 1)
    for lit in literals:
        if lit:
            value[abs(lit)] = 1 if lit > 0 else 2
    with open(path, encoding='ascii') as f:
        for number, line in enumerate(f, 1):
            if line[0] in 'cp':
                continue
            clause = [int(t) for t in line.split()[:-1]]
            if not any(value[abs(l)] == (1 if l > 0 else 2)
                       for l in clause):
                return f'line {number} falsified'
    return None


# ---------------------------------------------------------------- runs

def run_pair(path, ours, work, timeout, repeat):
    """Runs ours and minisat -no-pre `repeat` times, alternating the order;
    returns {solver: [run, ...]} with each run's model."""
    out = os.path.join(work, 'stdout')
    result = os.path.join(work, 'result')
    programs = [('ours', [ours, path]),
                ('minisat -no-pre', ['minisat', '-no-pre', path, result])]
    runs = {name: [] for name, _ in programs}
    for round_ in range(repeat):
        for name, cmd in (programs if round_ % 2 == 0 else programs[::-1]):
            if os.path.exists(result):
                os.remove(result)
            run = measure.run_measured(cmd, out, timeout)
            if run['exit'] == 10:
                run['model'] = (model_from_stdout(out) if name == 'ours'
                                else model_from_result_file(result))
            print(f'{os.path.basename(path)}: {name}: exit {run["exit"]}, '
                  f'{run["cpu"]:.2f} s, {measure.mb(run["peak_kb"]):.0f} MB',
                  file=sys.stderr, flush=True)
            runs[name].append(run)
    return runs


def median_run(runs):
    ordered = sorted(runs, key=lambda r: r['cpu'])
    return ordered[len(ordered) // 2]


def answer(run, check):
    if run['exit'] == 20:
        return 'UNSAT (wrong)'
    if run['exit'] != 10:
        return f'no answer (exit {run["exit"]})'
    failure = check(run['model'])
    return f'SAT, **model wrong: {failure}**' if failure else 'SAT, checked'


def print_rows(label, size, runs, check):
    variables, clauses, literals = size
    base = median_run(runs['minisat -no-pre'])
    for name, rs in runs.items():
        run = median_run(rs)
        peak = run['peak_kb'] * 1024
        print(f'| {label} | {variables:,} | {clauses:,} | {literals:,} | '
              f'{name} | {answer(run, check)} | {run["cpu"]:.2f} | '
              f'{run["wall"]:.2f} | {peak / 2**20:.0f} | '
              f'{peak / variables:.0f} | {peak / literals:.1f} | '
              f'{run["peak_kb"] / base["peak_kb"]:.2f}× | '
              f'{run["cpu"] / base["cpu"]:.2f}× |')


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('--ours', default=measure.OURS)
    p.add_argument('--queens', type=int, default=200)
    p.add_argument('--clauses', type=int, default=10**7)
    p.add_argument('--vars', type=int, default=None,
                   help='variables of the random formula (default: a '
                   'quarter of the clauses)')
    p.add_argument('--seed', type=int, default=1)
    p.add_argument('--repeat', type=int, default=1)
    p.add_argument('--timeout', type=float, default=600,
                   help='CPU seconds per run')
    p.add_argument('--work', default=os.path.join(measure.ROOT, 'build',
                                                  'bench', 'stress'))
    args = p.parse_args(argv)
    variables = args.vars or max(3, args.clauses // 4)
    ours = os.path.abspath(args.ours)
    measure.check_programs(ours, 'minisat')
    os.makedirs(args.work, exist_ok=True)
    n = args.queens

    queens = cached(os.path.join(args.work, f'queens{n}.cnf'),
                    lambda path: write_queens(path, n))
    easy = cached(os.path.join(
        args.work, f'easy-{variables}-{args.clauses}-{args.seed}.cnf'),
        lambda path: write_easy(path, variables, args.clauses, args.seed))
    queens_count = queens_clause_count(n)
    cases = [
        (f'{n}-queens', queens,
         (n * n, queens_count, n * n + 2 * (queens_count - n)),
         lambda model: queens_failure(n, model)),
        (f'random {args.clauses:,} clauses', easy,
         (variables, args.clauses, 3 * args.clauses),
         lambda model: cnf_failure(easy, variables, model)),
    ]
    results = [(label, size, run_pair(path, ours, args.work, args.timeout,
                                      args.repeat), check)
               for label, path, size, check in cases]

    print(f'Stress through the command line (median of {args.repeat}; '
          'peak per variable and per literal: the whole peak divided; '
          'ratios: to minisat -no-pre)\n')
    print('| formula | variables | clauses | literals | solver | answer | '
          'CPU s | wall s | peak MB | bytes/variable | bytes/literal | '
          'peak ratio | CPU ratio |')
    print('|---|' + '---:|' * 3 + '---|---|' + '---:|' * 7)
    for label, size, runs, check in results:
        print_rows(label, size, runs, check)
    print(f'\nReproduce: bench/stress.py --queens {n} --clauses '
          f'{args.clauses} --vars {variables} --seed {args.seed} '
          f'--repeat {args.repeat}')


if __name__ == '__main__':
    main(sys.argv[1:])

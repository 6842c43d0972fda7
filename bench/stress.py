#!/usr/bin/python3
"""Stress figures: large inputs through the command line and through sat in
Octave, ours against minisat -no-pre.

Through the command line:
- 200-queens (bench/stress.py writes it, with the clauses in the order of
  examples/gen_queens.py; about 205 MB);
- 10^7 random clauses: the easy family of bench/gen_easy_cnf.py (3
  literals, at least one negative) over 2.5*10^6 variables.
Through sat (bench/stress_gateway.m, the module of build/release/mex):
- 10^6 random clauses of the same family over 2.5*10^5 variables, given as
  a sparse matrix; minisat reads the same formula as DIMACS. The peak of
  octave-cli counts less that of an idle octave-cli (the interpreter's own
  footprint, which is not ours); the growth of the resident set during the
  call of sat alone is printed too.

For each: CPU and wall time, peak memory, and the peak per variable and per
literal. Every model is checked: the queens placement directly (one queen
per row and column, none on a shared diagonal), the random formulas clause
by clause against their file. A benchmark that prints figures, not a test.

    bench/stress.py                    # about five minutes
    bench/stress.py --queens 100 --clauses 1000000   # a quicker look
    bench/stress.py --part gateway     # sat in Octave only, a minute
"""

import argparse
import array
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402
from gen_easy_cnf import easy_clauses, write_easy_cnf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OCTAVE = ['octave-cli', '--norc', '--no-history', '--quiet']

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


def write_easy_literals(path, variables, clauses, seed):
    """The clauses of write_easy(path, variables, clauses, seed) as int32
    literals, three a clause, for bench/stress_gateway.m to read."""
    with open(path + '.part', 'wb') as out:
        chunk = array.array('i')
        for clause in easy_clauses(variables, clauses, seed):
            chunk.extend(clause)
            if len(chunk) >= 3 * CHUNK:
                chunk.tofile(out)
                chunk = array.array('i')
        chunk.tofile(out)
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


def model_from_int8_file(path):
    """The literals of a model written as int8, +1 or -1 per variable."""
    with open(path, 'rb') as f:
        signs = array.array('b', f.read())
    return [v if sign > 0 else -v for v, sign in enumerate(signs, 1)]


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


# ---------------------------------------------------------------- sat

def key_values(path):
    """The "key: value" lines of bench/stress_gateway.m, as numbers."""
    found = {}
    with open(path, encoding='ascii', errors='replace') as f:
        for line in f:
            key, sep, value = line.partition(':')
            if sep:
                try:
                    found[key.strip()] = float(value)
                except ValueError:
                    pass
    return found


def run_gateway(path, literals, variables, mex_dir, work, timeout, repeat):
    """Runs an idle octave-cli, octave-cli solving the formula through sat,
    and minisat -no-pre on its DIMACS file, `repeat` times each, the order
    rotating; returns {name: [run, ...]}, sat's runs with the figures the
    script printed and the model, minisat's with its model."""
    out = os.path.join(work, 'stdout')
    result = os.path.join(work, 'result')
    model = os.path.join(work, 'model.int8')
    octave = OCTAVE + ['--path', mex_dir]
    programs = [
        ('idle octave-cli', octave + ['--eval', '1;']),
        ('ours (sat)', octave + [os.path.join(HERE, 'stress_gateway.m'),
                                 literals, str(variables), model]),
        ('minisat -no-pre', ['minisat', '-no-pre', path, result])]
    runs = {name: [] for name, _ in programs}
    for round_ in range(repeat):
        shift = round_ % len(programs)
        for name, cmd in programs[shift:] + programs[:shift]:
            for stale in (result, model):
                if os.path.exists(stale):
                    os.remove(stale)
            run = measure.run_measured(cmd, out, timeout)
            if name == 'ours (sat)':
                run['figures'] = key_values(out)
                if run['exit'] == 0 and run['figures'].get('status') == 1:
                    run['exit'] = 10
                    run['model'] = model_from_int8_file(model)
            elif name == 'minisat -no-pre' and run['exit'] == 10:
                run['model'] = model_from_result_file(result)
            print(f'sat stress: {name}: exit {run["exit"]}, '
                  f'{run["cpu"]:.2f} s, {measure.mb(run["peak_kb"]):.0f} MB',
                  file=sys.stderr, flush=True)
            runs[name].append(run)
    return runs


def print_gateway(size, runs, check, repeat):
    variables, clauses, literals = size
    idle = median_run(runs['idle octave-cli'])
    ours = median_run(runs['ours (sat)'])
    base = median_run(runs['minisat -no-pre'])
    figures = ours.get('figures', {})
    print(f'\nStress through sat in Octave: {clauses:,} random clauses '
          f'({literals:,} literals) over {variables:,} variables (median '
          f'of {repeat}; ratios: to minisat -no-pre on the same formula as '
          'DIMACS)\n')
    print(f'Idle octave-cli: peak {measure.mb(idle["peak_kb"]):.0f} MB, '
          f'{idle["cpu"]:.2f} s CPU.')
    if 'call_s' in figures:
        print(f'Call of sat: {figures["call_s"]:.3f} s, of which transfer '
              f'{figures["transfer_s"]:.3f} s '
              f'({literals / figures["transfer_s"] / 1e6:.1f} M literals/s) '
              f'and solve {figures["solve_s"]:.3f} s '
              f'({figures["conflicts"]:.0f} conflicts). Reading the matrix '
              f'alone (into a problem already unsatisfiable, no clause '
              f'created): {figures["read_only_s"]:.3f} s '
              f'({literals / figures["read_only_s"] / 1e6:.1f} M '
              'literals/s).')
    print('\n| solver | answer | CPU s | wall s | peak MB | counted MB | '
          'bytes/variable | bytes/literal | counted ratio |')
    print('|---|---|' + '---:|' * 7)

    def row(name, run, counted_kb):
        counted = counted_kb * 1024
        print(f'| {name} | {answer(run, check)} | {run["cpu"]:.2f} | '
              f'{run["wall"]:.2f} | {measure.mb(run["peak_kb"]):.0f} | '
              f'{counted / 2**20:.0f} | {counted / variables:.0f} | '
              f'{counted / literals:.1f} | '
              f'{counted_kb / base["peak_kb"]:.2f}× |')

    row('ours: octave-cli peak less idle', ours,
        ours['peak_kb'] - idle['peak_kb'])
    if figures.get('peak_reset') == 1:
        row('ours: growth during the call of sat', ours,
            figures['peak_in_call_kb'] - figures['rss_before_kb'])
    row('minisat -no-pre: whole peak', base, base['peak_kb'])
    print('\nThe octave-cli peak includes building the sparse matrix '
          f'({8 * (2 * literals + clauses + 1) / 2**20:.0f} MB when built) '
          'and its transient arrays; the growth during the call is what sat '
          'takes beyond the matrix it is given.')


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
    p.add_argument('--part', choices=('all', 'cli', 'gateway'),
                   default='all', help='the command line, sat in Octave, '
                   'or both (default)')
    p.add_argument('--gateway-clauses', type=int, default=10**6)
    p.add_argument('--gateway-vars', type=int, default=None,
                   help='variables of the formula given to sat (default: '
                   'a quarter of its clauses)')
    p.add_argument('--mex-dir', default=os.path.join(measure.ROOT, 'build',
                                                     'release', 'mex'),
                   help='the directory of sat.mex')
    args = p.parse_args(argv)
    os.makedirs(args.work, exist_ok=True)
    if args.part in ('all', 'cli'):
        stress_cli(args)
    if args.part in ('all', 'gateway'):
        stress_gateway(args)


def stress_gateway(args):
    clauses = args.gateway_clauses
    variables = args.gateway_vars or max(3, clauses // 4)
    mex_dir = os.path.abspath(args.mex_dir)
    measure.check_programs('octave-cli', 'minisat')
    if not os.path.isfile(os.path.join(mex_dir, 'sat.mex')):
        raise SystemExit(f'no sat.mex in {mex_dir}: build it with cmake '
                         '--preset release -DTOVRA_REQUIRE_OCTAVE=ON && '
                         'cmake --build --preset release --target sat_mex')
    stem = os.path.join(args.work,
                        f'easy-{variables}-{clauses}-{args.seed}')
    dimacs = cached(stem + '.cnf', lambda path: write_easy(
        path, variables, clauses, args.seed))
    literals = cached(stem + '.int32', lambda path: write_easy_literals(
        path, variables, clauses, args.seed))
    runs = run_gateway(dimacs, literals, variables, mex_dir, args.work,
                       args.timeout, args.repeat)
    print_gateway((variables, clauses, 3 * clauses), runs,
                  lambda model: cnf_failure(dimacs, variables, model),
                  args.repeat)
    print(f'\nReproduce: bench/stress.py --part gateway --gateway-clauses '
          f'{clauses} --gateway-vars {variables} --seed {args.seed} '
          f'--repeat {args.repeat}')


def stress_cli(args):
    variables = args.vars or max(3, args.clauses // 4)
    ours = os.path.abspath(args.ours)
    measure.check_programs(ours, 'minisat')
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
    print(f'\nReproduce: bench/stress.py --part cli --queens {n} '
          f'--clauses {args.clauses} --vars {variables} --seed {args.seed} '
          f'--repeat {args.repeat}')


if __name__ == '__main__':
    main(sys.argv[1:])

#!/usr/bin/python3
"""Peak memory and loading time of tovra-sat against minisat -no-pre.

Prints figures (a benchmark, not a test) for:
- the generated easy formula of 10^6 variables and 4*10^6 clauses
  (bench/gen_easy_cnf.py): no conflict is needed, so the process time is the
  loading plus one conflict-free descent; and the same formula with the
  units 1 and -1 at its end, where the process time is the loading alone
  (parse and clause creation);
- the three largest instances of bench/instances (by literals);
- a declared variable that no clause uses: `p cnf 10000000 1` against
  `p cnf 1 1`, the difference of the peaks divided by the extra variables;
- the loading alone of the largest instances of bench/hard, read as gzip
  by both solvers (minisat through zlib too, so the decompression counts
  on both sides), each with a fresh variable's two contradicting units at
  its end, and of the generated formula with the units 1 and -1.

Each run is repeated (interleaved, the order alternating) and the median
taken. Our program runs with -n (no model printed), minisat without a
result file, so neither spends time writing a model.

    bench/memory.py                 # about three minutes
    bench/memory.py --repeat 5
    bench/memory.py --loading-only --load-repeat 11
    bench/memory.py --doc docs/benchmarks.md   # the figures into its section
"""

import argparse
import contextlib
import datetime
import gzip
import io
import os
import platform
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402
from gen_easy_cnf import write_easy_cnf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
UNUSED_VARS = 10_000_000


def solvers(ours):
    return [('ours', [ours, '-n', '{file}']),
            ('minisat -no-pre', ['minisat', '-no-pre', '{file}'])]


def easy_formula(work, variables, clauses, seed):
    path = os.path.join(work, f'easy-{variables}-{clauses}-{seed}.cnf')
    if not os.path.exists(path):
        print(f'generating {path}', file=sys.stderr, flush=True)
        with open(path + '.part', 'w', encoding='ascii') as out:
            write_easy_cnf(out, variables, clauses, seed)
        os.replace(path + '.part', path)
    return path


def load_only_formula(path):
    """The formula followed by the units 1 and -1: each solver reads and
    creates every clause, then finds the contradiction without a search,
    so its whole process time is the loading."""
    target = path[:-len('.cnf')] + '-load.cnf'
    if os.path.exists(target):
        return target
    with open(path, encoding='ascii') as src, \
            open(target + '.part', 'w', encoding='ascii') as dst:
        for line in src:
            if line.startswith('p'):
                _, _, variables, clauses = line.split()
                dst.write(f'c then the units 1 and -1: loading only\n'
                          f'p cnf {variables} {int(clauses) + 2}\n')
                break
            dst.write(line)
        while True:
            block = src.read(1 << 24)
            if not block:
                break
            dst.write(block)
        dst.write('1 0\n-1 0\n')
    os.replace(target + '.part', target)
    return target


def size_of(data):
    """Variables, clauses, literals of a DIMACS text (SATLIB '%' ends it)."""
    variables = clauses = tokens = 0
    for line in data.split(b'\n'):
        line = line.strip()
        if line.startswith(b'%'):
            break
        if line.startswith(b'p'):
            variables, clauses = int(line.split()[2]), int(line.split()[3])
        elif line and not line.startswith(b'c'):
            tokens += len(line.split())
    return variables, clauses, tokens - clauses


def largest_instances(work, count=3):
    sized = []
    folder = os.path.join(HERE, 'instances')
    for name in sorted(os.listdir(folder)):
        if name.endswith('.cnf.gz'):
            with gzip.open(os.path.join(folder, name)) as f:
                data = f.read()
            sized.append((size_of(data)[2], name[:-len('.cnf.gz')], data))
    chosen = sorted(sized, key=lambda s: -s[0])[:count]
    paths = []
    for _, name, data in chosen:
        path = os.path.join(work, name + '.cnf')
        with open(path, 'wb') as f:
            f.write(data)
        paths.append((name, path))
    return paths


def hard_load_only(work, count=5):
    """The count largest instances of bench/hard (by literals), each with
    one more variable whose two units end it: every clause is read and
    created, then the contradiction stops each solver without a search,
    and no unit of an existing variable sets off a propagation. Written
    back as gzip at level 9, as the shipped files are, so that each solver
    decompresses what it would decompress for the original."""
    folder = os.path.join(HERE, 'hard')
    sized = []
    for name in sorted(os.listdir(folder)):
        if name.endswith('.cnf.gz'):
            with gzip.open(os.path.join(folder, name)) as f:
                data = f.read()
            sized.append((size_of(data)[2], name[:-len('.cnf.gz')], data))
    paths = []
    for _, name, data in sorted(sized, key=lambda s: -s[0])[:count]:
        path = os.path.join(work, name + '-load.cnf.gz')
        paths.append((name, path))
        if os.path.exists(path):
            continue
        start = 0
        while not data.startswith(b'p', start):
            start = data.index(b'\n', start) + 1
        end = data.index(b'\n', start)
        _, _, variables, clauses = data[start:end].split()
        extra = int(variables) + 1
        body = data[end:]
        text = (data[:start] + b'p cnf %d %d' % (extra, int(clauses) + 2)
                + body + (b'' if body.endswith(b'\n') else b'\n')
                + b'%d 0\n-%d 0\n' % (extra, extra))
        with gzip.open(path + '.part', 'wb', compresslevel=9) as f:
            f.write(text)
        os.replace(path + '.part', path)
    return paths


def print_loading(rows, names):
    print('| formula | literals | ' + ' | '.join(
        f'{n}: CPU s | {n}: best CPU s | {n}: peak MB' for n in names)
        + ' | CPU ratio | best CPU ratio | peak ratio |')
    print('|---|---:|' + '---:|' * (3 * len(names) + 3))
    for label, literals, figures in rows:
        ours, base = figures[names[0]], figures[names[1]]
        cells = []
        for n in names:
            cells += [f'{figures[n]["cpu"]:.3f}',
                      f'{figures[n]["cpu_best"]:.3f}',
                      f'{measure.mb(figures[n]["peak_kb"]):.1f}']
        print(f'| {label} | {literals:,} | ' + ' | '.join(cells)
              + f' | {ours["cpu"] / base["cpu"]:.2f}×'
              f' | {ours["cpu_best"] / base["cpu_best"]:.2f}×'
              f' | {ours["peak_kb"] / base["peak_kb"]:.2f}× |')


def loading(args, work, programs, names, easy):
    formulas = [(f'easy {args.easy_vars:,} x {args.easy_clauses:,} + units '
                 '1, -1', load_only_formula(easy))]
    formulas += [(name + ' (gzip) + units', path)
                 for name, path in hard_load_only(work)]
    rows = []
    for label, path in formulas:
        opener = gzip.open if path.endswith('.gz') else open
        with opener(path, 'rb') as f:
            literals = size_of(f.read())[2]
        print(f'measuring the loading of {label}', file=sys.stderr,
              flush=True)
        rows.append((label, literals, measure_formula(
            path, programs, args.load_repeat, work)))
    print(f'\nLoading alone (median of {args.load_repeat} interleaved runs; '
          'ratios: ours / minisat -no-pre): CPU s is the whole process, '
          'which reads the file (decompressing it), creates every clause '
          'and stops at the contradicting units at its end; best CPU s is '
          'the fastest run, which a shared machine disturbs least.\n')
    print_loading(rows, names)


def declared_formula(work, variables):
    path = os.path.join(work, f'declared-{variables}.cnf')
    with open(path, 'w', encoding='ascii') as f:
        f.write(f'p cnf {variables} 1\n1 0\n')
    return path


def measure_formula(path, programs, repeat, work):
    """Median figures per solver over `repeat` interleaved runs."""
    runs = {name: [] for name, _ in programs}
    for round_ in range(repeat):
        order = programs if round_ % 2 == 0 else programs[::-1]
        for name, cmd in order:
            run = measure.run_measured(
                [a.replace('{file}', path) for a in cmd],
                os.path.join(work, 'stdout'))
            if run['exit'] not in (10, 20):
                raise SystemExit(f'{name} failed on {path} (exit '
                                 f'{run["exit"]}):\n{run["tail"]}')
            runs[name].append(run)
    return {name: {
        'cpu': statistics.median(r['cpu'] for r in rs),
        'cpu_best': min(r['cpu'] for r in rs),
        'wall': statistics.median(r['wall'] for r in rs),
        'peak_kb': statistics.median(r['peak_kb'] for r in rs),
        'parse': statistics.median(r['stats'].get('parse time', 0.0)
                                   for r in rs),
    } for name, rs in runs.items()}


def print_table(rows, names):
    print('| formula | variables | clauses | literals | '
          + ' | '.join(f'{n}: CPU s | {n}: parse s | {n}: peak MB'
                       for n in names)
          + ' | peak ratio | CPU ratio |')
    print('|---|' + '---:|' * (3 + 3 * len(names) + 2))
    for label, (variables, clauses, literals), figures in rows:
        ours, base = figures[names[0]], figures[names[1]]
        cells = []
        for n in names:
            f = figures[n]
            cells += [f'{f["cpu"]:.2f}', f'{f["parse"]:.2f}',
                      f'{measure.mb(f["peak_kb"]):.1f}']
        print(f'| {label} | {variables:,} | {clauses:,} | {literals:,} | '
              + ' | '.join(cells)
              + f' | {ours["peak_kb"] / base["peak_kb"]:.2f}×'
              f' | {ours["cpu"] / base["cpu"]:.2f}× |')


DOC_HEADING = '## Loading and memory'


def doc_section(text, ours):
    """The section of docs/benchmarks.md that this script owns."""
    commit = subprocess.run(['git', '-C', measure.ROOT, 'rev-parse', '--short',
                             'HEAD'], capture_output=True, text=True).stdout
    minisat = subprocess.run(['dpkg-query', '-W', '-f=${Version}', 'minisat'],
                             capture_output=True, text=True).stdout
    now = datetime.datetime.now(datetime.timezone.utc)
    return (f'{DOC_HEADING}\n\nWritten by `bench/memory.py --doc '
            'docs/benchmarks.md` (the command below, with `--doc`); '
            'bench/run.sh keeps this section as it is. '
            f'`{os.path.relpath(ours, measure.ROOT)}` built from commit '
            f'{commit.strip() or "?"}, minisat {minisat.strip() or "?"}; '
            f'{now:%Y-%m-%d %H:%M} UTC on {os.cpu_count()} cores, Linux '
            f'{platform.release()}, load average '
            f'{os.getloadavg()[0]:.1f} at the end (the machine is '
            'shared).\n\n' + text.strip() + '\n')


def doc_write(path, section):
    """Puts section in place of the file's own (from its heading to the
    next heading of its level), or at the end."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    start = text.find(DOC_HEADING + '\n')
    if start < 0:
        text = text.rstrip('\n') + '\n\n' + section
    else:
        end = text.find('\n## ', start + len(DOC_HEADING))
        text = (text[:start] + section
                + (text[end:] if end >= 0 else ''))
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('--doc', metavar='FILE',
                   help='also write the figures into the section "'
                   + DOC_HEADING + '" of FILE (docs/benchmarks.md)')
    p.add_argument('--ours', default=measure.OURS)
    p.add_argument('--repeat', type=int, default=3)
    p.add_argument('--load-repeat', type=int, default=7,
                   help='runs of each loading measurement')
    p.add_argument('--loading-only', action='store_true',
                   help='measure the loading table alone')
    p.add_argument('--seed', type=int, default=1)
    p.add_argument('--easy-vars', type=int, default=10**6)
    p.add_argument('--easy-clauses', type=int, default=4 * 10**6)
    p.add_argument('--work', default=os.path.join(measure.ROOT, 'build',
                                                  'bench', 'memory'))
    args = p.parse_args(argv)
    if not args.doc:
        measure_all(args)
        return
    figures = io.StringIO()
    with contextlib.redirect_stdout(figures):
        measure_all(args)
    print(figures.getvalue(), end='')
    doc_write(args.doc, doc_section(figures.getvalue(),
                                    os.path.abspath(args.ours)))
    print(f'wrote the section "{DOC_HEADING}" of {args.doc}',
          file=sys.stderr)


def measure_all(args):
    measure.check_programs(args.ours, 'minisat')
    os.makedirs(args.work, exist_ok=True)
    programs = solvers(os.path.abspath(args.ours))
    names = [n for n, _ in programs]

    easy = easy_formula(args.work, args.easy_vars, args.easy_clauses,
                        args.seed)
    if args.loading_only:
        loading(args, args.work, programs, names, easy)
        print(f'\nReproduce: bench/memory.py --loading-only --load-repeat '
              f'{args.load_repeat} --seed {args.seed} --easy-vars '
              f'{args.easy_vars} --easy-clauses {args.easy_clauses}')
        return
    formulas = [(f'easy {args.easy_vars:,} x {args.easy_clauses:,}', easy),
                ('the same + units 1, -1 (loading only)',
                 load_only_formula(easy))]
    formulas += largest_instances(args.work)
    rows = []
    for label, path in formulas:
        with open(path, 'rb') as f:
            size = size_of(f.read())
        print(f'measuring {label}', file=sys.stderr, flush=True)
        rows.append((label, size,
                     measure_formula(path, programs, args.repeat, args.work)))

    print('Peak memory and loading (median of '
          f'{args.repeat} interleaved runs; ratios: ours / minisat -no-pre). '
          'CPU s is the whole process: on the easy formula the loading '
          'and one conflict-free descent, with the two contradicting units '
          'at its end the loading alone (parse and clause creation), on '
          'the instances the whole solve. Parse s as each solver reports '
          'it, both including the creation of the clauses: minisat\'s in '
          'user CPU time, ours in wall-clock time.\n')
    print_table(rows, names)

    small = measure_formula(declared_formula(args.work, 1), programs,
                            args.repeat, args.work)
    large = measure_formula(declared_formula(args.work, UNUSED_VARS),
                            programs, args.repeat, args.work)
    print(f'\nA declared variable that no clause uses (p cnf {UNUSED_VARS} 1 '
          'against p cnf 1 1):\n')
    print('| solver | peak MB, 1 variable | peak MB, 10^7 variables | '
          'bytes per variable | CPU s |')
    print('|---|---:|---:|---:|---:|')
    for n in names:
        extra = (large[n]['peak_kb'] - small[n]['peak_kb']) * 1024
        print(f'| {n} | {measure.mb(small[n]["peak_kb"]):.1f} | '
              f'{measure.mb(large[n]["peak_kb"]):.1f} | '
              f'{extra / (UNUSED_VARS - 1):.1f} | {large[n]["cpu"]:.2f} |')
    loading(args, args.work, programs, names, easy)
    print(f'\nReproduce: bench/memory.py --repeat {args.repeat} '
          f'--load-repeat {args.load_repeat} '
          f'--seed {args.seed} --easy-vars {args.easy_vars} '
          f'--easy-clauses {args.easy_clauses}')


if __name__ == '__main__':
    main(sys.argv[1:])

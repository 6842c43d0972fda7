#!/usr/bin/python3
"""Compare tovra-sat with peer solvers on the shipped benchmark instances.

One interleaved run: for each instance every solver runs once, one process at
a time, the order rotating from instance to instance so that a slow spell of
the shared machine does not fall on one solver only. Every SAT model is
checked against the formula and every answer against the manifest; a wrong
answer makes the exit status 1. The results go to a markdown report with a
per-instance table, a summary and a cactus plot, and to a JSON file.

Time is the CPU time (user + system) of the solver process, which is what a
noisy shared machine disturbs least; the timeout limits it the same way
(RLIMIT_CPU), with a wall-clock backstop. Peak memory is the maximum
resident set size as GNU time reports it (see measure.py).

Usually started through bench/run.sh, which installs the peers and builds
tovra-sat first:

    bench/compare_solvers.py --timeout 120      # docs/benchmarks.md
    bench/compare_solvers.py --quick            # a smoke run of seconds
    bench/compare_solvers.py --only '^uuf250'   # a subset (regex on names)
    bench/compare_solvers.py --from-json build/bench-results.json

A partial run (--quick, --only) writes its report under build/bench-report/
unless --report says otherwise; --from-json rewrites a report from the raw
results of an earlier run without running anything.
"""

import argparse
import datetime
import gzip
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = measure.ROOT
BASELINE = 'minisat -no-pre'
# Quick mode keeps the instances the manifest records as solved by
# minisat -no-pre in at most this many seconds.
QUICK_REFERENCE_S = 0.5
QUICK_TIMEOUT_S = 10


# ---------------------------------------------------------------- solvers

def solver_table(ours):
    """Name, command (with {file} and {model}) and where the model is read.

    Every peer gets the same plain DIMACS file: ours reads no gzip, and
    decompressing once keeps the peers' reading comparable. Plain cadical
    (not -q) prints the statistics the summary needs.
    """
    return [
        {'name': 'ours', 'cmd': [ours, '{file}'], 'model': 'stdout'},
        {'name': 'minisat -no-pre',
         'cmd': ['minisat', '-no-pre', '{file}', '{model}'],
         'model': 'file'},
        {'name': 'minisat', 'cmd': ['minisat', '{file}', '{model}'],
         'model': 'file'},
        {'name': 'cadical', 'cmd': ['cadical', '{file}'], 'model': 'stdout'},
    ]


# ---------------------------------------------------------------- formulas

def read_manifest(path):
    with open(path, encoding='utf-8') as f:
        lines = [line.rstrip('\n').split('\t') for line in f if line.strip()]
    header, rows = lines[0], lines[1:]
    return [dict(zip(header, row)) for row in rows]


def decompress(instance_dir, name, work_dir):
    target = os.path.join(work_dir, name + '.cnf')
    with gzip.open(os.path.join(instance_dir, name + '.cnf.gz')) as src:
        data = src.read()
    with open(target, 'wb') as dst:
        dst.write(data)
    return target, data


def parse_cnf(data):
    """The clauses of a DIMACS text, up to a SATLIB-style '%' end marker."""
    body = []
    for line in data.decode('ascii', 'replace').splitlines():
        stripped = line.strip()
        if stripped.startswith('%'):
            break
        if not stripped or stripped[0] in 'cp':
            continue
        body.append(stripped)
    clauses, clause = [], []
    for token in ' '.join(body).split():
        literal = int(token)
        if literal == 0:
            clauses.append(clause)
            clause = []
        else:
            clause.append(literal)
    if clause:
        clauses.append(clause)
    return clauses


def read_model(solver, stdout_path, model_path):
    """The literals a solver reported true, or None if it gave none."""
    literals = []
    if solver['model'] == 'file':
        try:
            with open(model_path, encoding='ascii', errors='replace') as f:
                lines = f.read().split('\n')
        except OSError:
            return None
        if not lines or lines[0].strip() != 'SAT':
            return None
        for line in lines[1:]:
            literals.extend(int(t) for t in line.split())
    else:
        found = False
        with open(stdout_path, encoding='ascii', errors='replace') as f:
            for line in f:
                if line.startswith('v'):
                    found = True
                    literals.extend(int(t) for t in line[1:].split())
        if not found:
            return None
    return [lit for lit in literals if lit != 0]


def model_failure(clauses, literals):
    """Why a model does not satisfy the clauses, or None if it does."""
    top = max((abs(l) for l in literals), default=0)
    for clause in clauses:
        top = max(top, max((abs(l) for l in clause), default=0))
    value = bytearray(top + 1)  # 0 unset, 1 true, 2 false
    for lit in literals:
        want = 1 if lit > 0 else 2
        if value[abs(lit)] not in (0, want):
            return f'variable {abs(lit)} given both values'
        value[abs(lit)] = want
    for index, clause in enumerate(clauses):
        if not any(value[abs(l)] == (1 if l > 0 else 2) for l in clause):
            return f'clause {index + 1} falsified'
    return None


# ---------------------------------------------------------------- running

def run_once(solver, path, timeout, scratch):
    stdout_path = os.path.join(scratch, 'stdout')
    model_path = os.path.join(scratch, 'model')
    if os.path.exists(model_path):
        os.remove(model_path)
    cmd = [a.replace('{file}', path).replace('{model}', model_path)
           for a in solver['cmd']]
    run = measure.run_measured(cmd, stdout_path, timeout)
    run.update(stdout_path=stdout_path, model_path=model_path)
    return run


def answer_of(run):
    if run['exit'] == 10:
        return 'SAT'
    if run['exit'] == 20:
        return 'UNSAT'
    return None


def judge(solver, run, expected, timeout, clauses_of):
    """Sets run['result']: SAT, UNSAT, TIMEOUT, WRONG or ERROR."""
    answer = answer_of(run)
    if answer is None:
        stopped = run['exit'] in (-signal.SIGXCPU, -signal.SIGKILL)
        if stopped or run['cpu'] >= timeout or run['wall'] >= 2 * timeout:
            run['result'] = 'TIMEOUT'
        else:
            run['result'] = 'ERROR'
            run['why'] = f'exit status {run["exit"]}'
        return
    if run['cpu'] > timeout:
        run['result'] = 'TIMEOUT'
        return
    if expected in ('SAT', 'UNSAT') and answer != expected:
        run['result'] = 'WRONG'
        run['why'] = f'answered {answer}, manifest says {expected}'
        return
    if answer == 'SAT':
        literals = read_model(solver, run['stdout_path'], run['model_path'])
        if literals is None:
            run['result'] = 'WRONG'
            run['why'] = 'SAT without a model'
            return
        failure = model_failure(clauses_of(), literals)
        if failure:
            run['result'] = 'WRONG'
            run['why'] = 'model: ' + failure
            return
    run['result'] = answer


def rotated(items, shift):
    shift %= len(items)
    return items[shift:] + items[:shift]


def progress(index, count, inst, solver, run):
    shown = (f'{run["cpu"]:8.3f} s' if run['result'] in ('SAT', 'UNSAT')
             else run['result'])
    why = f'  ({run["why"]})' if run.get('why') else ''
    print(f'[{index + 1}/{count}] {inst["name"]:28} {solver["name"]:16} '
          f'{shown}{why}', file=sys.stderr, flush=True)
    if run['result'] in ('WRONG', 'ERROR'):
        print(run['tail'], file=sys.stderr)


def run_instance(inst, solvers, timeout, path, data, scratch, on_run):
    """One run of each solver, in the given order, each passed to on_run
    as it ends; the formula is parsed (for the model checks and its size)
    once, when first needed."""
    parsed = []

    def clauses_of():
        if not parsed:
            parsed.append(parse_cnf(data))
        return parsed[0]

    runs = []
    for solver in solvers:
        run = run_once(solver, path, timeout, scratch)
        judge(solver, run, inst.get('expected', ''), timeout, clauses_of)
        on_run(solver, run)
        runs.append((solver, run))
    inst['literals'] = sum(len(c) for c in clauses_of())
    return runs


def run_all(instances, solvers, timeout, instance_dir, work_dir):
    results = []
    scratch = tempfile.mkdtemp(prefix='run-', dir=work_dir)
    for index, inst in enumerate(instances):
        path, data = decompress(instance_dir, inst['name'], work_dir)
        order = rotated(solvers, index)
        for solver, run in run_instance(
                inst, order, timeout, path, data, scratch,
                lambda s, r: progress(index, len(instances), inst, s, r)):
            results.append({
                'instance': inst['name'], 'solver': solver['name'],
                'result': run['result'], 'why': run.get('why', ''),
                'cpu': round(run['cpu'], 4), 'wall': round(run['wall'], 4),
                'peak_kb': run['peak_kb'], 'exit': run['exit'],
                'conflicts': run['stats'].get('conflicts'),
                'propagations': run['stats'].get('propagations'),
            })
        os.remove(path)
    shutil.rmtree(scratch)
    return results


# ---------------------------------------------------------------- summary

def solved(run):
    return run['result'] in ('SAT', 'UNSAT')


def par2(runs, timeout):
    return sum(r['cpu'] if solved(r) else 2 * timeout for r in runs)


def summarise(instances, solvers, results, timeout):
    by = {(r['instance'], r['solver']): r for r in results}
    names = [s['name'] for s in solvers]
    common = [i['name'] for i in instances
              if all(solved(by[(i['name'], n)]) and
                     by[(i['name'], n)]['propagations'] is not None
                     for n in names)]
    largest = sorted(instances, key=lambda i: -i['literals'])[:3]
    rows = {}
    for name in names:
        runs = [by[(i['name'], name)] for i in instances]
        ok = [r for r in runs if solved(r)]
        shared = [by[(i, name)] for i in common]
        cpu = sum(r['cpu'] for r in shared)
        props = sum(r['propagations'] for r in shared)
        rows[name] = {
            'solved': len(ok),
            'sat': sum(r['result'] == 'SAT' for r in runs),
            'unsat': sum(r['result'] == 'UNSAT' for r in runs),
            'wrong': sum(r['result'] in ('WRONG', 'ERROR') for r in runs),
            'par2': par2(runs, timeout),
            'conflicts': sum(r['conflicts'] or 0 for r in shared),
            'props_per_s': props / cpu if cpu > 0 else 0.0,
            'peak_max_mb': max(r['peak_kb'] for r in runs) / 1024,
            'peak_median_mb': statistics.median(
                r['peak_kb'] for r in runs) / 1024,
            'peak_largest_mb': sum(by[(i['name'], name)]['peak_kb']
                                   for i in largest) / 1024,
        }
    return rows, common, largest


def ratio(value, base):
    return f'{value / base:.2f}×' if base else '–'


def machine_lines(started, finished, loads):
    cpu = 'unknown CPU'
    try:
        with open('/proc/cpuinfo', encoding='ascii', errors='replace') as f:
            for line in f:
                if line.startswith('model name'):
                    cpu = line.split(':', 1)[1].strip()
                    break
    except OSError:
        pass
    return [
        f'- Run: {started:%Y-%m-%d %H:%M} to {finished:%H:%M} UTC on '
        f'{cpu}, {os.cpu_count()} cores, Linux {platform.release()}; '
        f'load average {loads[0]:.1f} at the start, {loads[1]:.1f} at '
        'the end (the machine is shared).',
    ]


def package_version(package):
    try:
        out = subprocess.run(['dpkg-query', '-W', '-f=${Version}', package],
                             capture_output=True, text=True, check=False)
        return out.stdout.strip() or 'unknown'
    except OSError:
        return 'unknown'


def our_version(ours):
    """The program and the last commit that changed what it is built from."""
    code = ['solver', 'sort', 'cli', 'CMakeLists.txt', 'CMakePresets.json']

    def git(*words):
        try:
            return subprocess.run(['git', '-C', ROOT, *words], check=False,
                                  capture_output=True,
                                  text=True).stdout.strip()
        except OSError:
            return ''
    commit = git('log', '-1', '--format=%h', '--', *code) or 'unknown'
    if git('status', '--porcelain', '--', *code):
        commit += ' with uncommitted changes'
    return f'`{os.path.relpath(ours, ROOT)}` built from commit {commit}'


def cell_time(run):
    if solved(run):
        return f'{run["cpu"]:.3f}'
    return {'TIMEOUT': '–', 'WRONG': '**WRONG**', 'ERROR': '**ERROR**'}[
        run['result']]


def cell_int(run, key):
    value = run.get(key)
    return f'{value:,}' if solved(run) and value is not None else '–'


def cell_rate(run):
    if not solved(run) or not run['propagations'] or run['cpu'] <= 0:
        return '–'
    return f'{run["propagations"] / run["cpu"] / 1e6:.2f}'


def cell_mb(run):
    return f'{run["peak_kb"] / 1024:.1f}'


def instance_table(title, note, instances, names, by, cell):
    lines = [f'### {title}', '', note, '',
             '| instance | expected | ' + ' | '.join(names) + ' |',
             '|---|---|' + '---:|' * len(names)]
    for inst in instances:
        cells = [cell(by[(inst['name'], n)]) for n in names]
        lines.append(f'| {inst["name"]} | {inst.get("expected", "")} | '
                     + ' | '.join(cells) + ' |')
    return lines + ['']


def report(args, run, solvers, plot_name):
    instances, results = run['instances'], run['results']
    started = datetime.datetime.fromisoformat(run['started'])
    finished = datetime.datetime.fromisoformat(run['finished'])
    names = [s['name'] for s in solvers]
    by = {(r['instance'], r['solver']): r for r in results}
    rows, common, largest = summarise(instances, solvers, results,
                                      args.timeout)
    base = rows.get(BASELINE)
    lines = [
        '# Benchmarks',
        '',
        'Written by `bench/run.sh` (`bench/compare_solvers.py`); rerun it '
        'to reproduce. Do not edit by hand.',
        '',
        f'- Instances: {len(instances)} from `bench/instances/` (sources '
        'and expected answers in `manifest.tsv`).',
        f'- Solvers: {run["ours_version"]}; minisat '
        f'{run["peer_versions"]["minisat"]} with `-no-pre` (the baseline) '
        'and with its preprocessing; cadical '
        f'{run["peer_versions"]["cadical"]} '
        '(Debian packages).',
        f'- Timeout {args.timeout:g} s of CPU time per run; one interleaved '
        'run (each instance by every solver once, one process at a time, '
        'the order rotating from instance to instance).',
        '- Time: CPU time (user + system) of the whole process, reading '
        'the file included. PAR-2 counts an unsolved instance as twice '
        'the timeout. Peak memory: maximum resident set size (GNU time).',
        '- Every SAT model was checked against every clause of its '
        'formula, every answer against the manifest.',
    ]
    lines += machine_lines(started, finished, run['loads'])
    lines += ['', '## Summary', '',
              f'Conflicts and propagations per second are taken over the '
              f'{len(common)} instances that every solver solved, from '
              'each solver\'s own statistics (cadical counts its '
              'preprocessing and inprocessing too, so its figures compare '
              'less directly). Peak memory of the three largest instances '
              f'({", ".join(i["name"] for i in largest)}) is their sum.', '',
              '| solver | solved | SAT | UNSAT | PAR-2 (s) | PAR-2 ratio | '
              'conflicts | propagations/s | ratio | peak MB (largest 3) | '
              'peak MB (max) | peak MB (median) | wrong |',
              '|---|' + '---:|' * 12]
    for name in names:
        row = rows[name]
        lines.append(
            f'| {name} | {row["solved"]}/{len(instances)} | {row["sat"]} | '
            f'{row["unsat"]} | {row["par2"]:.2f} | '
            f'{ratio(row["par2"], base["par2"]) if base else "–"} | '
            f'{row["conflicts"]:,} | {row["props_per_s"] / 1e6:.2f} M | '
            f'{ratio(row["props_per_s"], base["props_per_s"]) if base else "–"}'
            f' | {row["peak_largest_mb"]:.1f} | {row["peak_max_mb"]:.1f} | '
            f'{row["peak_median_mb"]:.1f} | {row["wrong"]} |')
    lines += ['', 'Ratios are to `minisat -no-pre`.', '',
              f'![Instances solved against time]({plot_name})', '',
              '## Per instance', '']
    lines += instance_table(
        'CPU time (s)', '"–" is a timeout.', instances, names, by, cell_time)
    lines += instance_table(
        'Conflicts', 'From each solver\'s statistics.', instances, names, by,
        lambda r: cell_int(r, 'conflicts'))
    lines += instance_table(
        'Propagations per second (millions)',
        'Propagations from the solver\'s statistics over the CPU time of '
        'the process.', instances, names, by, cell_rate)
    lines += instance_table(
        'Peak memory (MB)', 'Maximum resident set size, timeouts included.',
        instances, names, by, cell_mb)
    lines += ['## More figures', '',
              '- `bench/memory.py`: peak memory and loading time against '
              '`minisat -no-pre` on the generated 10^6 × 4·10^6 formula '
              '(`bench/gen_easy_cnf.py`) and the three largest instances, '
              'and the memory of a declared variable that no clause uses.',
              '- `bench/stress.py`: 200-queens and 10^7 random clauses '
              'through the command line: time, peak memory, memory per '
              'variable and per literal.',
              '- `bench/gateway_bench.sh`: the transfer rate of the `sat` '
              'function in Octave.', '']
    wrong = [r for r in results if r['result'] in ('WRONG', 'ERROR')]
    if wrong:
        lines += ['## Wrong answers and errors', '']
        lines += [f'- {r["solver"]} on {r["instance"]}: {r["result"]} '
                  f'({r["why"]})' for r in wrong]
        lines.append('')
    return '\n'.join(lines)


def cactus_plot(path, solvers, results, timeout, count):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8, 5), dpi=100)
    styles = ['-', '--', '-.', ':']
    for index, solver in enumerate(solvers):
        times = sorted(max(r['cpu'], 1e-3) for r in results
                       if r['solver'] == solver['name'] and solved(r))
        ax.step(times, range(1, len(times) + 1), where='post',
                linestyle=styles[index % len(styles)], linewidth=1.8,
                label=f'{solver["name"]} ({len(times)})')
    ax.set_xscale('log')
    ax.set_xlim(1e-3, timeout)
    ax.set_ylim(0, count + 1)
    ax.set_xlabel('CPU time per instance (s, log scale)')
    ax.set_ylabel('instances solved')
    ax.set_title(f'{count} instances of bench/instances, timeout '
                 f'{timeout:g} s')
    ax.grid(True, which='both', alpha=0.3)
    ax.legend(loc='upper left')
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


# ---------------------------------------------------------------- main

def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('--timeout', type=float, default=None,
                   help='CPU seconds per run (default 120, quick mode '
                   f'{QUICK_TIMEOUT_S})')
    p.add_argument('--quick', action='store_true',
                   help=f'smoke run: the instances minisat -no-pre solves '
                   f'in {QUICK_REFERENCE_S} s per the manifest, timeout '
                   f'{QUICK_TIMEOUT_S} s')
    p.add_argument('--only', metavar='REGEX',
                   help='only the instances whose name matches')
    p.add_argument('--ours', default=os.path.join(
        ROOT, 'build', 'release', 'tovra-sat'), help='our program')
    p.add_argument('--instances', default=os.path.join(HERE, 'instances'))
    p.add_argument('--report', help='the markdown report (default: '
                   'docs/benchmarks.md for a full run, build/bench-report/'
                   'benchmarks.md for --quick or --only, so that a partial '
                   'run does not replace the published figures)')
    p.add_argument('--plot', default=None,
                   help='the cactus plot (default: cactus.png next to the '
                   'report)')
    p.add_argument('--json', default=os.path.join(
        ROOT, 'build', 'bench-results.json'), help='the raw results')
    p.add_argument('--from-json', metavar='FILE',
                   help='run nothing: write the report and the plot again '
                   'from the raw results of an earlier run')
    p.add_argument('--work', default=os.path.join(ROOT, 'build', 'bench'),
                   help='scratch folder for the decompressed instances')
    args = p.parse_args(argv)
    if args.timeout is None:
        args.timeout = QUICK_TIMEOUT_S if args.quick else 120
    if args.report is None:
        partial = args.quick or args.only
        args.report = os.path.join(ROOT, 'build', 'bench-report',
                                   'benchmarks.md') if partial else \
            os.path.join(ROOT, 'docs', 'benchmarks.md')
    if args.plot is None:
        args.plot = os.path.join(os.path.dirname(args.report), 'cactus.png')
    return args


def check_tools(args):
    measure.check_programs(args.ours, 'minisat', 'cadical')
    try:
        import matplotlib  # noqa: F401  (checked now, used at the end)
    except ImportError:
        sys.exit('compare_solvers: missing matplotlib (Debian: '
                 'python3-matplotlib; bench/run.sh installs it)')


def run_comparison(args):
    """Runs the comparison; returns what the report is written from."""
    check_tools(args)
    instances = read_manifest(os.path.join(args.instances, 'manifest.tsv'))
    if args.quick:
        instances = [i for i in instances
                     if float(i['minisat_nopre_s']) <= QUICK_REFERENCE_S]
    if args.only:
        instances = [i for i in instances if re.search(args.only, i['name'])]
    if not instances:
        sys.exit('compare_solvers: no instance selected')
    os.makedirs(args.work, exist_ok=True)
    started = datetime.datetime.now(datetime.timezone.utc)
    load_start = os.getloadavg()[0]
    results = run_all(instances, solver_table(args.ours), args.timeout,
                      args.instances, args.work)
    finished = datetime.datetime.now(datetime.timezone.utc)
    run = {'timeout': args.timeout, 'ours': args.ours,
           'ours_version': our_version(args.ours),
           'peer_versions': {p: package_version(p)
                             for p in ('minisat', 'cadical')},
           'started': started.isoformat(), 'finished': finished.isoformat(),
           'loads': [load_start, os.getloadavg()[0]],
           'instances': instances, 'results': results}
    os.makedirs(os.path.dirname(os.path.abspath(args.json)), exist_ok=True)
    with open(args.json, 'w', encoding='utf-8') as f:
        json.dump(run, f, indent=1)
    return run


def write_report(args, run):
    args.timeout = run['timeout']
    solvers = solver_table(run['ours'])
    instances, results = run['instances'], run['results']
    os.makedirs(os.path.dirname(os.path.abspath(args.report)), exist_ok=True)
    cactus_plot(args.plot, solvers, results, args.timeout, len(instances))
    plot_name = os.path.relpath(os.path.abspath(args.plot),
                                os.path.dirname(os.path.abspath(args.report)))
    text = report(args, run, solvers, plot_name)
    with open(args.report, 'w', encoding='utf-8') as f:
        f.write(text)
    print(f'wrote {args.report} and {args.plot}', file=sys.stderr)


def main(argv):
    args = parse_args(argv)
    args.ours = os.path.abspath(args.ours)
    if args.from_json:
        with open(args.from_json, encoding='utf-8') as f:
            run = json.load(f)
    else:
        run = run_comparison(args)
    write_report(args, run)
    bad = [r for r in run['results'] if r['result'] in ('WRONG', 'ERROR')]
    for r in bad:
        print(f'compare_solvers: {r["solver"]} on {r["instance"]}: '
              f'{r["result"]} ({r["why"]})', file=sys.stderr)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

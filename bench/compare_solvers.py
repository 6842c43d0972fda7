#!/usr/bin/python3
"""Compare tovra-sat with peer solvers on a shipped benchmark set.

One interleaved run: for each instance every solver runs once, the order
rotating from instance to instance so that a slow spell of the shared
machine does not fall on one solver only. Every SAT model is checked
against the formula and every answer against the manifest; a wrong answer
makes the exit status 1. The results go to a markdown report with a
per-instance table, a summary and a cactus plot, and to a JSON file.

Two sets are shipped: the easy one (`--set easy`, the default:
bench/instances, timeout 120 s, docs/benchmarks.md) and the hard one
(`--set hard`: bench/hard, timeout 600 s, docs/benchmarks-hard.md).

Time is the CPU time (user + system) of the solver process, which is what a
noisy shared machine disturbs least; the timeout limits it the same way
(RLIMIT_CPU), with a wall-clock backstop. Peak memory is the maximum
resident set size as GNU time reports it (see measure.py).

By default one solver process runs at a time. `-j N` runs N at once (lanes
taking the runs from one queue in the interleaved order, so the solvers of
an instance run side by side): a long run finishes N times sooner, at the
price of noise from the processes sharing caches and memory bandwidth,
which falls on every solver alike.

Usually started through bench/run.sh, which installs the peers and builds
tovra-sat first:

    bench/compare_solvers.py --timeout 120      # docs/benchmarks.md
    bench/compare_solvers.py --quick            # a smoke run of seconds
    bench/compare_solvers.py --only '^uuf250'   # a subset (regex on names)
    bench/compare_solvers.py --set hard -j 4 --check-proofs
    bench/compare_solvers.py --from-json build/bench-results.json

A partial run (--quick, --only) writes its report under build/bench-report/
unless --report says otherwise; --from-json rewrites a report from the raw
results of an earlier run without running anything. While a run goes on,
each result is appended to a JSON-lines file beside the JSON one
(build/bench-results.jsonl, build/bench-hard-results.jsonl): --from-json
takes that too and reports what completed, marked as partial, and --resume
continues from it.
"""

import argparse
import collections
import datetime
import gzip
import json
import multiprocessing
import os
import platform
import queue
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
STRONG_PEER = 'cadical'
DRAT_CHECK = os.path.join(ROOT, 'build', 'release', 'tests', 'proof',
                          'drat_check')

# What differs between the shipped sets. quick_reference_s: --quick keeps
# the instances the manifest records as solved by minisat -no-pre in at
# most this many seconds, with quick_timeout_s. longest_first: start the
# instances in the order of their screening times, longest first, so that
# parallel lanes end together (a short set keeps the manifest's order).
SETS = {
    'easy': {
        'instances': os.path.join(HERE, 'instances'),
        'timeout': 120,
        'report': 'benchmarks.md',
        'plot': 'cactus.png',
        'json': 'bench-results.json',
        'quick_reference_s': 0.5,
        'quick_timeout_s': 10,
        'longest_first': False,
    },
    'hard': {
        'instances': os.path.join(HERE, 'hard'),
        'timeout': 600,
        'report': 'benchmarks-hard.md',
        'plot': 'cactus-hard.png',
        'json': 'bench-hard-results.json',
        'quick_reference_s': 20,
        'quick_timeout_s': 60,
        'longest_first': True,
    },
}


# ---------------------------------------------------------------- solvers

def solver_table(ours, profiles=()):
    """Name, command (with {file} and {model}) and where the model is read.

    Every peer gets the same plain DIMACS file: decompressing once keeps
    the solvers' reading comparable. Plain cadical (not -q) prints the
    statistics the summary needs. `ours` is the default search; each
    search profile of ours named with --profile gets a row of its own
    after the peers (`ours modern` for `tovra-sat --profile modern`).
    """
    solvers = [
        {'name': 'ours', 'cmd': [ours, '{file}'], 'model': 'stdout'},
        {'name': 'minisat -no-pre',
         'cmd': ['minisat', '-no-pre', '{file}', '{model}'],
         'model': 'file'},
        {'name': 'minisat', 'cmd': ['minisat', '{file}', '{model}'],
         'model': 'file'},
        {'name': 'cadical', 'cmd': ['cadical', '{file}'], 'model': 'stdout'},
    ]
    for profile in profiles:
        solvers.append({'name': f'ours {profile}',
                        'cmd': [ours, '--profile', profile, '{file}'],
                        'model': 'stdout', 'ours': True})
    solvers[0]['ours'] = True
    return solvers


# ---------------------------------------------------------------- formulas

def read_manifest(path):
    with open(path, encoding='utf-8') as f:
        lines = [line.rstrip('\n').split('\t') for line in f if line.strip()]
    header, rows = lines[0], lines[1:]
    return [dict(zip(header, row)) for row in rows]


def reference_s(inst):
    """The manifest's screening time of minisat -no-pre; an empty cell
    (no answer within the screening's timeout) counts as infinite."""
    value = inst.get('minisat_nopre_s', '').strip()
    return float(value) if value else float('inf')


def decompress(instance_dir, name, work_dir):
    target = os.path.join(work_dir, name + '.cnf')
    with gzip.open(os.path.join(instance_dir, name + '.cnf.gz')) as src:
        data = src.read()
    with open(target, 'wb') as dst:
        dst.write(data)
    return target, data


def cnf_lines(data):
    """The clause lines of a DIMACS text, up to a SATLIB-style '%' end."""
    for line in data.decode('ascii', 'replace').splitlines():
        stripped = line.strip()
        if stripped.startswith('%'):
            break
        if not stripped or stripped[0] in 'cp':
            continue
        yield stripped


def parse_cnf(data):
    """The clauses of a DIMACS text."""
    clauses, clause = [], []
    for token in ' '.join(cnf_lines(data)).split():
        literal = int(token)
        if literal == 0:
            clauses.append(clause)
            clause = []
        else:
            clause.append(literal)
    if clause:
        clauses.append(clause)
    return clauses


def count_literals(data):
    return sum(sum(1 for t in line.split() if t != '0')
               for line in cnf_lines(data))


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


# ---------------------------------------------------------------- one run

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
            if run['cpu'] < timeout:
                # The process did not get the CPU (a loaded machine): the
                # report must not pass this off as the solver's time.
                run['why'] = (f'wall-clock backstop after {run["wall"]:.0f} '
                              f's with {run["cpu"]:.0f} s of CPU time')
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


# The formula a lane parsed last, for the model checks: the runs of one
# instance come one after another, so one is enough.
_parsed = {}


def clauses_for(path):
    if path not in _parsed:
        _parsed.clear()
        with open(path, 'rb') as f:
            _parsed[path] = parse_cnf(f.read())
    return _parsed[path]


def execute_solve(job):
    """One timed run of one solver on one instance: the result record."""
    solver, path = job['solver'], job['path']
    scratch = tempfile.mkdtemp(prefix='run-', dir=job['work'])
    try:
        run = run_once(solver, path, job['timeout'], scratch)
        judge(solver, run, job['expected'], job['timeout'],
              lambda: clauses_for(path))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return {
        'kind': 'result', 'instance': job['instance'],
        'solver': solver['name'], 'result': run['result'],
        'why': run.get('why', ''), 'cpu': round(run['cpu'], 4),
        'wall': round(run['wall'], 4), 'peak_kb': run['peak_kb'],
        'exit': run['exit'], 'conflicts': run['stats'].get('conflicts'),
        'propagations': run['stats'].get('propagations'),
        'tail': run['tail'] if run['result'] in ('WRONG', 'ERROR') else '',
    }


def execute_proof(job):
    """Solves again with a binary DRAT proof (the search is deterministic,
    so it is the run that was timed) and checks the proof with the test
    suite's independent checker. The proof is capped in size (RLIMIT_FSIZE)
    and the checker in address space, since the checker holds the whole
    proof in memory; the proof file is removed afterwards."""
    scratch = tempfile.mkdtemp(prefix='proof-', dir=job['work'])
    proof = os.path.join(scratch, 'proof.drat')
    out = os.path.join(scratch, 'stdout')
    limit = job['proof_limit_mb'] << 20
    record = {'kind': 'proof', 'instance': job['instance'],
              'solver': job['solver']['name'], 'verdict': '', 'why': '',
              'solve_cpu': None, 'proof_bytes': 0, 'check_cpu': None,
              'check_wall': None, 'check_peak_kb': None}
    try:
        cmd = [a.replace('{file}', job['path']) for a in job['solver']['cmd']]
        cmd = (['prlimit', f'--fsize={limit}', '--'] + cmd[:-1] +
               ['-n', '--binary-proof', '--proof', proof, cmd[-1]])
        solve = measure.run_measured(cmd, out, job['timeout'])
        record['solve_cpu'] = round(solve['cpu'], 4)
        record['solve_conflicts'] = solve['stats'].get('conflicts')
        if os.path.exists(proof):
            record['proof_bytes'] = os.path.getsize(proof)
        if solve['exit'] != 20:
            if record['proof_bytes'] >= limit:
                record['verdict'] = 'TOO LARGE'
                record['why'] = f'proof over {job["proof_limit_mb"]} MB'
            elif solve['exit'] in (-signal.SIGXCPU, -signal.SIGKILL):
                record['verdict'] = 'NO PROOF'
                record['why'] = 'timeout while writing the proof'
            else:
                record['verdict'] = 'ERROR'
                record['why'] = f'exit status {solve["exit"]} with --proof'
            return record
        check = measure.run_measured(
            ['prlimit', f'--as={job["check_memory_mb"] << 20}', '--',
             job['drat_check'], job['path'], proof], out,
            job['check_timeout'])
        record.update(check_cpu=round(check['cpu'], 4),
                      check_wall=round(check['wall'], 4),
                      check_peak_kb=check['peak_kb'])
        if check['exit'] == 0 and 's VERIFIED' in check['tail']:
            record['verdict'] = 'VERIFIED'
        elif check['exit'] == 1:
            record['verdict'] = 'NOT VERIFIED'
            record['why'] = check['tail'].strip().splitlines()[0]
        elif check['exit'] in (-signal.SIGXCPU, -signal.SIGKILL):
            record['verdict'] = 'UNCHECKED'
            record['why'] = f'check over {job["check_timeout"]:g} s'
        else:
            record['verdict'] = 'UNCHECKED'
            record['why'] = (f'checker exit status {check["exit"]} (address '
                             f'space capped at {job["check_memory_mb"]} MB)')
        return record
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def execute(job):
    return execute_proof(job) if job['kind'] == 'proof' else \
        execute_solve(job)


# ---------------------------------------------------------------- the run

def rotated(items, shift):
    shift %= len(items)
    return items[shift:] + items[:shift]


def progress(done, count, record):
    if record['kind'] == 'proof':
        shown = f'proof {record["verdict"]}'
    elif record['result'] in ('SAT', 'UNSAT'):
        shown = f'{record["cpu"]:8.3f} s'
    else:
        shown = record['result']
    why = f'  ({record["why"]})' if record.get('why') else ''
    print(f'[{done}/{count}] {record["instance"]:28} '
          f'{record["solver"]:16} {shown}{why}', file=sys.stderr, flush=True)
    if record.get('tail'):
        print(record['tail'], file=sys.stderr)


class Lanes:
    """Runs jobs in submission order, `count` at a time. One lane runs in
    this process; more are worker processes forked before any thread
    exists (measure.run_measured sets limits in the child before exec,
    which is not safe in a process with threads)."""

    def __init__(self, count):
        self.pending = collections.deque()
        self.done = queue.Queue()
        self.outstanding = 0
        self.pool = None
        if count > 1:
            self.pool = multiprocessing.get_context('fork').Pool(count)

    def submit(self, job):
        self.outstanding += 1
        if self.pool:
            self.pool.apply_async(execute, (job,), callback=self.done.put,
                                  error_callback=self.failed)
        else:
            self.pending.append(job)

    def failed(self, error):
        self.done.put({'kind': 'crash', 'why': repr(error)})

    def next_result(self):
        """The next finished job's record, or None when all are done."""
        if not self.outstanding:
            return None
        self.outstanding -= 1
        if self.pool:
            record = self.done.get()
        else:
            record = execute(self.pending.popleft())
        if record['kind'] == 'crash':
            sys.exit(f'compare_solvers: a lane failed: {record["why"]}')
        return record

    def close(self):
        if self.pool:
            self.pool.close()
            self.pool.join()


def run_all(header, instances, solvers, args, log, earlier):
    """Runs every (instance, solver) pair that the records `earlier` lack,
    appending each record to the open JSON-lines file `log`; returns the
    new records."""
    done = {(r['instance'], r['solver']) for r in earlier
            if r['kind'] == 'result'}
    os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix='bench-', dir=args.work)
    jobs = []
    for index, inst in enumerate(instances):
        for solver in rotated(solvers, index):
            if (inst['name'], solver['name']) not in done:
                jobs.append((inst, solver))
    paths = {}
    for inst in instances:
        path, data = decompress(args.instances, inst['name'], work)
        paths[inst['name']] = path
        inst['literals'] = count_literals(data)
    header['instances'] = instances
    log.write(json.dumps(header) + '\n')
    log.flush()
    lanes = Lanes(args.jobs)
    count = len(jobs)
    for inst, solver in jobs:
        lanes.submit({'kind': 'solve', 'instance': inst['name'],
                      'solver': solver, 'path': paths[inst['name']],
                      'timeout': args.timeout,
                      'expected': inst.get('expected', ''), 'work': work})

    # The proofs wait until a lane has no timed run left to take, and then
    # go shortest first (by the timed run), so that a run cut short has
    # checked as many as it could.
    proved = {(r['instance'], r['solver']) for r in earlier
              if r['kind'] == 'proof'}
    proofs_waiting, solves_left, proofs_running = [], len(jobs), 0

    def wants_proof(record):
        return (args.check_proofs and record['kind'] == 'result' and
                record['result'] == 'UNSAT' and
                record['solver'] in args.proof_solvers and
                (record['instance'], record['solver']) not in proved)

    def submit_proofs():
        nonlocal proofs_running
        proofs_waiting.sort(key=lambda r: -r['cpu'])
        while proofs_waiting and solves_left + proofs_running < args.jobs:
            record = proofs_waiting.pop()
            solver = next(s for s in solvers if s['name'] == record['solver'])
            proofs_running += 1
            lanes.submit({
                'kind': 'proof', 'instance': record['instance'],
                'solver': solver, 'path': paths[record['instance']],
                'timeout': args.proof_timeout,
                'check_timeout': args.check_timeout,
                'proof_limit_mb': args.proof_limit_mb,
                'check_memory_mb': args.check_memory_mb,
                'drat_check': args.drat_check, 'work': work})

    proofs_waiting += [r for r in earlier if wants_proof(r)]
    count += len(proofs_waiting)
    records, finished = [], 0
    try:
        submit_proofs()
        while True:
            record = lanes.next_result()
            if record is None:
                break
            finished += 1
            if record['kind'] == 'proof':
                proofs_running -= 1
            else:
                solves_left -= 1
            tail = record.pop('tail', '')
            progress(finished, count, dict(record, tail=tail))
            records.append(record)
            log.write(json.dumps(record) + '\n')
            log.flush()
            if wants_proof(record):
                count += 1
                proofs_waiting.append(record)
            submit_proofs()
    finally:
        lanes.close()
        shutil.rmtree(work, ignore_errors=True)
    return records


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
        f'load average {loads[0]:.1f} at the start' +
        (f', {loads[1]:.1f} at the end' if loads[1] is not None else '') +
        ' (the machine is shared).',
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


def cell_time_answer(run):
    if run is None:
        return 'not done'
    if solved(run):
        return f'{run["cpu"]:.2f} {run["result"]}'
    return {'TIMEOUT': 'timeout', 'WRONG': '**WRONG**',
            'ERROR': '**ERROR**'}[run['result']]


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


def lanes_text(run):
    lanes = run.get('jobs', 1)
    if lanes == 1:
        return ('one interleaved run (each instance by every solver once, '
                'one process at a time, the order rotating from instance '
                'to instance)')
    return (f'one interleaved run with {lanes} lanes (`-j {lanes}`: up to '
            f'{lanes} solver processes at once, taking the runs from one '
            'queue in which each instance\'s runs follow one another, the '
            'order rotating from instance to instance, so the solvers of '
            'an instance run side by side; the processes share caches and '
            'memory bandwidth, which adds noise that falls on every solver '
            'alike)')


def complete_instances(run, solvers):
    """The instances that every solver completed (all of them, unless the
    run was cut short)."""
    by = {(r['instance'], r['solver']) for r in run['results']}
    return [i for i in run['instances']
            if all((i['name'], s['name']) in by for s in solvers)]


def partial_lines(run, solvers, complete):
    total = len(run['instances']) * len(solvers)
    if len(run['results']) == total:
        return []
    return [f'**Partial run: {len(run["results"])} of {total} runs '
            'completed** (written from the results file of a run that had '
            'not finished). The summary and '
            f'the plot count the {len(complete)} instances that every '
            'solver completed.', '']


def report(args, run, solvers, plot_name):
    instances = complete_instances(run, solvers)
    results = [r for r in run['results']
               if r['instance'] in {i['name'] for i in instances}]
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
    ] + partial_lines(run, solvers, instances) + [
        f'- Instances: {len(instances)} from `bench/instances/` (sources '
        'and expected answers in `manifest.tsv`).',
        f'- Solvers: {run["ours_version"]}; minisat '
        f'{run["peer_versions"]["minisat"]} with `-no-pre` (the baseline) '
        'and with its preprocessing; cadical '
        f'{run["peer_versions"]["cadical"]} '
        '(Debian packages).',
        f'- Timeout {args.timeout:g} s of CPU time per run; '
        f'{lanes_text(run)}.',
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
              '- [benchmarks-hard.md](benchmarks-hard.md): the hard set '
              '(`bench/hard/`, instances that take minutes, timeout 600 s), '
              'rerun with `bench/run.sh --set hard`.',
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


def proof_lines(run, instances, proofs):
    """The proofs section of the hard report."""
    ours_unsat = [r for r in run['results']
                  if r['result'] == 'UNSAT' and r['solver'] in
                  run.get('proof_solvers', ['ours'])]
    if not run.get('check_proofs'):
        return ['## Proofs', '',
                f'Not checked in this run ({len(ours_unsat)} UNSAT answers '
                'of ours): `--check-proofs` solves each again with a '
                'binary DRAT proof and checks it with the test suite\'s '
                'checker (`tests/proof/`, target `drat_check`).', '']
    verified = [p for p in proofs if p['verdict'] == 'VERIFIED']
    counts = collections.Counter(p['verdict'] for p in proofs)
    tally = ', '.join(f'{n} {v.lower()}' for v, n in sorted(counts.items()))
    unreached = len(ours_unsat) - len(proofs)
    lines = ['## Proofs', '',
             'Each UNSAT answer of ours was solved again with a binary '
             'DRAT proof (`--proof FILE --binary-proof`; the search is '
             'deterministic, so it is the timed run again) and the proof '
             'checked by the test suite\'s independent forward checker '
             '(`tests/proof/`, `drat_check`), after the timed runs, '
             'shortest first. Limits: proof '
             f'{run["proof_limit_mb"]} MB, check {run["check_timeout"]:g} s '
             f'of CPU time and {run["check_memory_mb"]} MB of address '
             f'space. Of {len(ours_unsat)} UNSAT answers: '
             f'{tally or "none checked"}'
             f'{f", {unreached} not reached before the run ended" if unreached else ""}'
             '.']
    if verified:
        rate = sum(p['proof_bytes'] for p in verified) / (1 << 20) / \
            sum(p['solve_cpu'] for p in verified)
        slow = [p['check_cpu'] / p['solve_cpu'] for p in verified]
        memory = [p['check_peak_kb'] * 1024 / p['proof_bytes']
                  for p in verified]
        lines[-1] += (f' On the verified ones the proof grew by {rate:.1f} '
                      'MB per second of solving, the check took '
                      f'{min(slow):.1f}–{max(slow):.1f} times the solve\'s '
                      f'CPU time and {min(memory):.0f}–{max(memory):.0f} '
                      'times the proof\'s size in memory.')
    if not proofs:
        return lines + ['']
    lines += ['', '| instance | solver | solve with proof (s) | proof (MB) | '
              'check CPU (s) | check peak (MB) | verdict |',
              '|---|---|---:|---:|---:|---:|---|']
    timed = {(r['instance'], r['solver']): r['cpu'] for r in ours_unsat}
    conflicts = {(r['instance'], r['solver']): r['conflicts']
                 for r in ours_unsat}
    solved_again = [p for p in proofs if p.get('solve_conflicts') is not None]
    differ = [p['instance'] for p in solved_again
              if p['solve_conflicts'] != conflicts.get((p['instance'],
                                                        p['solver']))]
    if solved_again and not differ:
        lines[2] += (' Every run with a proof made as many conflicts as '
                     'its timed run.')
    elif differ:
        lines[2] += (' **The run with a proof made a different number of '
                     'conflicts than the timed run** on '
                     f'{", ".join(differ)}.')
    for p in sorted(proofs, key=lambda p: timed.get(
            (p['instance'], p['solver']), 0)):
        def num(value, scale=1.0):
            return '–' if value is None else f'{value / scale:.1f}'
        verdict = p['verdict'] if p['verdict'] in ('VERIFIED',) else \
            f'**{p["verdict"]}**'
        why = f' ({p["why"]})' if p['why'] else ''
        lines.append(
            f'| {p["instance"]} | {p["solver"]} | {num(p["solve_cpu"])} | '
            f'{num(p["proof_bytes"], 1 << 20)} | {num(p["check_cpu"])} | '
            f'{num(p["check_peak_kb"], 1024)} | {verdict}{why} |')
    return lines + ['']


def report_hard(args, run, solvers, plot_name):
    instances, results = run['instances'], run['results']
    proofs = run.get('proofs', [])
    started = datetime.datetime.fromisoformat(run['started'])
    finished = datetime.datetime.fromisoformat(run['finished'])
    names = [s['name'] for s in solvers]
    by = {(r['instance'], r['solver']): r for r in results}
    complete = complete_instances(run, solvers)
    rows, _, _ = summarise(complete, solvers, results, args.timeout) \
        if complete else ({}, [], [])
    base, strong = rows.get(BASELINE), rows.get(STRONG_PEER)
    profiles = run.get('profiles', [])
    lines = ['# Benchmarks: the hard set', '',
             'Written by `bench/run.sh --set hard` '
             '(`bench/compare_solvers.py`); rerun it to reproduce. Do not '
             'edit by hand. The easy set is in '
             '[benchmarks.md](benchmarks.md).', '']
    partial = partial_lines(run, solvers, complete)
    if partial:
        partial[0] += ' The tables show every run that completed.'
    lines += partial
    lines += [
        f'- Instances: {len(instances)} from `bench/hard/` (families, '
        'sources and expected answers in `manifest.tsv`, described in its '
        '`README.md`): application and crafted instances of the SAT '
        'Competitions and SAT-Races and two generated ones, each taking '
        'minisat -no-pre from seconds to over ten minutes.',
        f'- Solvers: {run["ours_version"]}, the default search (`ours`); '
        f'minisat {run["peer_versions"]["minisat"]} with `-no-pre` and '
        f'with its preprocessing; cadical '
        f'{run["peer_versions"]["cadical"]} (Debian packages).',
        '- Search profiles of ours: ' + (
            ', '.join(f'`ours {p}` (`tovra-sat --profile {p}`)'
                      for p in profiles) if profiles else
            'none beside the default in this run (a profile joins with '
            '`--profile NAME`, e.g. `bench/run.sh --set hard --profile '
            'modern` once `tovra-sat` has it)') + '.',
        f'- Timeout {args.timeout:g} s of CPU time per run; '
        f'{lanes_text(run)}. Instances start longest first by the '
        'manifest\'s screening times.',
        '- Time: CPU time (user + system) of the whole process, reading '
        'the file included. PAR-2 counts an unsolved instance as twice '
        'the timeout. Peak memory: maximum resident set size (GNU time).',
        '- Every SAT model was checked against every clause of its '
        'formula, every answer against the manifest; the proofs of our '
        'UNSAT answers are below.',
    ]
    lines += machine_lines(started, finished, run['loads'])
    if run.get('resumed'):
        lines.append(f'- Resumed at {run["resumed"][:16]} UTC after a stop '
                     '(`--resume`): the runs after it saw other machine '
                     'conditions.')
    lines += ['', '## Summary', '']
    if rows:
        lines += ['| solver | solved | SAT | UNSAT | PAR-2 (s) | '
                  f'PAR-2 / {BASELINE} | PAR-2 / {STRONG_PEER} | '
                  'peak MB (max) | wrong |',
                  '|---|' + '---:|' * 8]
        for name in names:
            row = rows[name]
            lines.append(
                f'| {name} | {row["solved"]}/{len(complete)} | '
                f'{row["sat"]} | {row["unsat"]} | {row["par2"]:.1f} | '
                f'{ratio(row["par2"], base["par2"]) if base else "–"} | '
                f'{ratio(row["par2"], strong["par2"]) if strong else "–"} | '
                f'{row["peak_max_mb"]:.1f} | {row["wrong"]} |')
        lines += ['', f'![Instances solved against time]({plot_name})', '']
    else:
        lines += ['No instance was completed by every solver.', '']
    lines += ['## Per instance', '']
    shown = [i for i in instances if any((i['name'], n) in by for n in names)]

    def cell_or_not_run(cell):
        return lambda r: 'not done' if r is None else cell(r)
    by_all = collections.defaultdict(lambda: None, by)
    lines += instance_table(
        'CPU time (s) and answer',
        'Every answer agreed with the manifest unless marked; "timeout": '
        f'no answer within {args.timeout:g} s.', shown, names, by_all,
        cell_time_answer)
    lines += instance_table(
        'Conflicts', 'From each solver\'s statistics.', shown, names,
        by_all, cell_or_not_run(lambda r: cell_int(r, 'conflicts')))
    lines += instance_table(
        'Peak memory (MB)', 'Maximum resident set size, timeouts included.',
        shown, names, by_all, cell_or_not_run(cell_mb))
    lines += proof_lines(run, instances, proofs)
    starved = [r for r in results if r['result'] == 'TIMEOUT' and r['why']]
    if starved:
        lines += ['## Timeouts of the machine, not the solver', '',
                  'These runs were stopped by the wall-clock backstop '
                  'before their CPU time reached the timeout (the shared '
                  'machine did not give them the CPU); they count as '
                  'timeouts above:', '']
        lines += [f'- {r["solver"]} on {r["instance"]}: {r["why"]}'
                  for r in starved]
        lines.append('')
    wrong = [r for r in results if r['result'] in ('WRONG', 'ERROR')]
    bad_proofs = [p for p in proofs if p['verdict'] in
                  ('NOT VERIFIED', 'ERROR')]
    if wrong or bad_proofs:
        lines += ['## Wrong answers and errors', '']
        lines += [f'- {r["solver"]} on {r["instance"]}: {r["result"]} '
                  f'({r["why"]})' for r in wrong]
        lines += [f'- the proof of {p["solver"]} on {p["instance"]}: '
                  f'{p["verdict"]} ({p["why"]})' for p in bad_proofs]
        lines.append('')
    return '\n'.join(lines)


def cactus_plot(path, solvers, results, timeout, count, set_dir,
                lowest=1e-3):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8, 5), dpi=100)
    styles = ['-', '--', '-.', ':']
    for index, solver in enumerate(solvers):
        times = sorted(max(r['cpu'], lowest) for r in results
                       if r['solver'] == solver['name'] and solved(r))
        ax.step(times, range(1, len(times) + 1), where='post',
                linestyle=styles[index % len(styles)], linewidth=1.8,
                label=f'{solver["name"]} ({len(times)})')
    ax.set_xscale('log')
    ax.set_xlim(lowest, timeout)
    ax.set_ylim(0, count + 1)
    ax.set_xlabel('CPU time per instance (s, log scale)')
    ax.set_ylabel('instances solved')
    ax.set_title(f'{count} instances of {set_dir}, timeout {timeout:g} s')
    ax.grid(True, which='both', alpha=0.3)
    ax.legend(loc='upper left')
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


# ---------------------------------------------------------------- main

def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('--set', choices=sorted(SETS), default='easy',
                   help='the instance set and its defaults: easy '
                   '(bench/instances, timeout 120 s, docs/benchmarks.md) or '
                   'hard (bench/hard, timeout 600 s, '
                   'docs/benchmarks-hard.md)')
    p.add_argument('--timeout', type=float, default=None,
                   help='CPU seconds per run (default: the set\'s; quick '
                   'mode 10 s for the easy set, 60 s for the hard one)')
    p.add_argument('--quick', action='store_true',
                   help='smoke run: the instances minisat -no-pre solves '
                   'per the manifest in 0.5 s (easy) or 20 s (hard)')
    p.add_argument('--only', metavar='REGEX',
                   help='only the instances whose name matches')
    p.add_argument('-j', '--jobs', type=int, default=1, metavar='N',
                   help='solver processes at once (default 1; more adds '
                   'noise, see above)')
    p.add_argument('--profile', action='append', default=[], metavar='NAME',
                   dest='profiles',
                   help='also run ours with --profile NAME (repeatable)')
    p.add_argument('--check-proofs', action='store_true',
                   help='solve each UNSAT answer of ours again with a DRAT '
                   'proof and check it with drat_check (after the timed '
                   'runs, in the same lanes)')
    p.add_argument('--proof-limit-mb', type=int, default=320,
                   help='largest proof written (default 320; the checker '
                   'needs about ten times as much memory)')
    p.add_argument('--check-timeout', type=float, default=None,
                   help='CPU seconds for one proof check (default four '
                   'times the timeout; a check takes several times as '
                   'long as the solve)')
    p.add_argument('--check-memory-mb', type=int, default=4096,
                   help='address space of one proof check (default 4096)')
    p.add_argument('--drat-check', default=DRAT_CHECK,
                   help='the checker (default: the release build\'s)')
    p.add_argument('--ours', default=os.path.join(
        ROOT, 'build', 'release', 'tovra-sat'), help='our program')
    p.add_argument('--instances', default=None, metavar='DIR',
                   help='a folder with manifest.tsv and NAME.cnf.gz files '
                   '(default: the set\'s)')
    p.add_argument('--report', help='the markdown report (default: the '
                   'set\'s under docs/ for a full run, under '
                   'build/bench-report/ for --quick or --only, so that a '
                   'partial run does not replace the published figures)')
    p.add_argument('--plot', default=None,
                   help='the cactus plot (default: the set\'s next to the '
                   'report)')
    p.add_argument('--json', default=None, help='the raw results (default '
                   'build/bench-results.json, build/bench-hard-results.json '
                   'for the hard set; each result goes to the .jsonl file '
                   'beside it as it comes)')
    p.add_argument('--from-json', metavar='FILE',
                   help='run nothing: write the report and the plot again '
                   'from the raw results of an earlier run (.json, or the '
                   '.jsonl of a run that did not finish)')
    p.add_argument('--resume', metavar='FILE',
                   help='continue the run whose results are in FILE '
                   '(.jsonl): run only what it lacks, append to it')
    p.add_argument('--work', default=os.path.join(ROOT, 'build', 'bench'),
                   help='scratch folder for the decompressed instances')
    args = p.parse_args(argv)
    if args.jobs < 1:
        p.error('-j takes a positive number')
    return args


def resolve(args, recorded=None):
    """Fills in what depends on the set, which a recorded run (--from-json,
    --resume) gives."""
    if recorded:
        args.set = recorded.get('set', 'easy')
        args.timeout = recorded['timeout']
        args.profiles = recorded.get('profiles', [])
    chosen = SETS[args.set]
    if args.timeout is None:
        args.timeout = chosen['quick_timeout_s'] if args.quick else \
            chosen['timeout']
    if args.check_timeout is None:
        args.check_timeout = 4 * args.timeout
    args.proof_timeout = args.timeout * 1.5
    if args.instances is None:
        args.instances = chosen['instances']
    subset = args.quick or args.only or (recorded or {}).get('subset')
    if args.report is None:
        if subset:
            args.report = os.path.join(ROOT, 'build', 'bench-report',
                                       chosen['report'])
        else:
            args.report = os.path.join(ROOT, 'docs', chosen['report'])
    if args.plot is None:
        args.plot = os.path.join(os.path.dirname(args.report), chosen['plot'])
    if args.json is None:
        args.json = os.path.join(ROOT, 'build', chosen['json'])
    args.proof_solvers = ['ours'] + [f'ours {p}' for p in args.profiles]


def check_tools(args):
    programs = [args.ours, 'minisat', 'cadical']
    if args.check_proofs:
        programs += [args.drat_check, 'prlimit']
    measure.check_programs(*programs)
    if args.profiles:
        usage = subprocess.run([args.ours, '--help'], capture_output=True,
                               text=True).stdout
        if '--profile' not in usage:
            sys.exit(f'compare_solvers: {args.ours} has no --profile')
    try:
        import matplotlib  # noqa: F401  (checked now, used at the end)
    except ImportError:
        sys.exit('compare_solvers: missing matplotlib (Debian: '
                 'python3-matplotlib; bench/run.sh installs it)')


def read_log(path):
    """The header and the records of a JSON-lines results file."""
    with open(path, encoding='utf-8') as f:
        lines = [json.loads(line) for line in f if line.strip()]
    if not lines or lines[0].get('kind') != 'run':
        sys.exit(f'compare_solvers: {path} does not start with a run header')
    return lines[0], lines[1:]


def assemble(header, records, finished):
    run = dict(header)
    run.pop('kind', None)
    run['results'] = [r for r in records if r['kind'] == 'result']
    run['proofs'] = [r for r in records if r['kind'] == 'proof']
    run['finished'] = finished
    return run


def run_comparison(args):
    """Runs the comparison; returns what the report is written from."""
    check_tools(args)
    solvers = solver_table(args.ours, args.profiles)
    earlier = []
    if args.resume:
        header, earlier = read_log(args.resume)
        earlier = [r for r in earlier if r.get('kind') != 'run']
        instances = header['instances']
        log_path = args.resume
    else:
        instances = read_manifest(os.path.join(args.instances,
                                               'manifest.tsv'))
        if args.quick:
            limit = SETS[args.set]['quick_reference_s']
            instances = [i for i in instances if reference_s(i) <= limit]
        if args.only:
            instances = [i for i in instances
                         if re.search(args.only, i['name'])]
        if not instances:
            sys.exit('compare_solvers: no instance selected')
        if SETS[args.set]['longest_first']:
            instances.sort(key=lambda i: -reference_s(i))
        header = {
            'kind': 'run', 'set': args.set, 'timeout': args.timeout,
            'subset': bool(args.quick or args.only),
            'ours': args.ours, 'ours_version': our_version(args.ours),
            'profiles': args.profiles,
            'peer_versions': {p: package_version(p)
                              for p in ('minisat', 'cadical')},
            'jobs': args.jobs, 'check_proofs': args.check_proofs,
            'proof_solvers': args.proof_solvers,
            'proof_limit_mb': args.proof_limit_mb,
            'check_timeout': args.check_timeout,
            'check_memory_mb': args.check_memory_mb,
            'started': datetime.datetime.now(
                datetime.timezone.utc).isoformat(),
            'loads': [os.getloadavg()[0], None]}
        log_path = os.path.splitext(args.json)[0] + '.jsonl'
    os.makedirs(os.path.dirname(os.path.abspath(log_path)), exist_ok=True)
    with open(log_path, 'a' if args.resume else 'w', encoding='utf-8') as log:
        if args.resume:
            # run_all writes the header again; read_log takes the first.
            header = dict(header, resumed=datetime.datetime.now(
                datetime.timezone.utc).isoformat())
        records = run_all(header, instances, solvers, args, log, earlier)
    header['loads'][1] = os.getloadavg()[0]
    run = assemble(header, earlier + records,
                   datetime.datetime.now(datetime.timezone.utc).isoformat())
    os.makedirs(os.path.dirname(os.path.abspath(args.json)), exist_ok=True)
    with open(args.json, 'w', encoding='utf-8') as f:
        json.dump(run, f, indent=1)
    return run


def load_results(path):
    if path.endswith('.jsonl'):
        header, records = read_log(path)
        for again in (r for r in records if r.get('kind') == 'run'):
            header['resumed'] = again.get('resumed')
        records = [r for r in records if r.get('kind') != 'run']
        last = header['started']
        return assemble(header, records, last if not records else
                        datetime.datetime.fromtimestamp(
                            os.path.getmtime(path),
                            datetime.timezone.utc).isoformat())
    with open(path, encoding='utf-8') as f:
        run = json.load(f)
    run.setdefault('proofs', [])
    return run


def write_report(args, run):
    args.timeout = run['timeout']
    hard = run.get('set', 'easy') == 'hard'
    solvers = solver_table(run['ours'], run.get('profiles', []))
    instances, results = run['instances'], run['results']
    os.makedirs(os.path.dirname(os.path.abspath(args.report)), exist_ok=True)
    set_dir = 'bench/hard' if hard else 'bench/instances'
    complete = {i['name'] for i in complete_instances(run, solvers)}
    cactus_plot(args.plot, solvers,
                [r for r in results if r['instance'] in complete],
                args.timeout, len(complete), set_dir,
                lowest=1.0 if hard else 1e-3)
    plot_name = os.path.relpath(os.path.abspath(args.plot),
                                os.path.dirname(os.path.abspath(args.report)))
    text = (report_hard if hard else report)(args, run, solvers, plot_name)
    with open(args.report, 'w', encoding='utf-8') as f:
        f.write(text)
    print(f'wrote {args.report} and {args.plot}', file=sys.stderr)


def main(argv):
    args = parse_args(argv)
    args.ours = os.path.abspath(args.ours)
    if args.from_json:
        run = load_results(args.from_json)
        resolve(args, run)
    else:
        resolve(args, read_log(args.resume)[0] if args.resume else None)
        run = run_comparison(args)
    write_report(args, run)
    bad = [r for r in run['results'] if r['result'] in ('WRONG', 'ERROR')]
    bad += [dict(p, result=p['verdict']) for p in run.get('proofs', [])
            if p['verdict'] in ('NOT VERIFIED', 'ERROR')]
    for r in bad:
        print(f'compare_solvers: {r["solver"]} on {r["instance"]}: '
              f'{r["result"]} ({r["why"]})', file=sys.stderr)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

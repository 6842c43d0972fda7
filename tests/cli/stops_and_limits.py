#!/usr/bin/env python3
"""Stops tovra-sat by its limits and by signals, in one table of runs.

usage: stops_and_limits.py TOVRA_SAT

The formula is the pigeonhole principle for 11 pigeons in 10 holes, which
keeps the search busy far longer than any case here waits. A stopped search
must print its statistics, then "s UNKNOWN", and exit with 0. With -v the
progress lines must arrive while the search runs (they are flushed). A
second SIGINT ends the program at once, whatever it is doing: the test
catches the program blocked writing a long model into a full pipe, where
the first SIGINT only sets its flag. Times are printed, never asserted.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

UNKNOWN = 0


def pigeonhole(holes):
    pigeons = holes + 1
    var = lambda p, h: p * holes + h + 1
    clauses = [[var(p, h) for h in range(holes)] for p in range(pigeons)]
    for h in range(holes):
        for p in range(pigeons):
            for q in range(p + 1, pigeons):
                clauses.append([-var(p, h), -var(q, h)])
    return (f'c pigeonhole {pigeons} into {holes}\n'
            f'p cnf {pigeons * holes} {len(clauses)}\n' +
            ''.join(' '.join(map(str, c)) + ' 0\n' for c in clauses))


def stopped_problem(code, out):
    """None when a run was stopped as it should be."""
    if code != UNKNOWN:
        return f'exit code {code}, expected {UNKNOWN}'
    lines = out.splitlines()
    if lines[-1:] != ['s UNKNOWN']:
        return f'last line {lines[-1:]}, expected s UNKNOWN'
    if not re.search(r'^c conflicts: \d+', out, re.M):
        return 'no statistics before the s line'
    return None


def conflicts_of(out):
    return int(re.search(r'^c conflicts: (\d+)', out, re.M).group(1))


def limit_problems(program, path):
    problems = []
    done = subprocess.run([program, '-c', '700', path], capture_output=True,
                          timeout=60)
    out = done.stdout.decode()
    problem = stopped_problem(done.returncode, out)
    if problem is None and conflicts_of(out) != 700:
        problem = f'{conflicts_of(out)} conflicts under -c 700'
    if problem:
        problems.append(f'-c 700: {problem}')
    start = time.monotonic()
    done = subprocess.run([program, '--time-limit', '0.3', path],
                          capture_output=True, timeout=60)
    problem = stopped_problem(done.returncode, done.stdout.decode())
    if problem:
        problems.append(f'-t 0.3: {problem}')
    print(f'-t 0.3 ended after {time.monotonic() - start:.3f} s')
    return problems


def signal_problems(program, path, signum):
    """Waits for the first progress line, then sends the signal."""
    child = subprocess.Popen([program, '-v', path], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    early = []
    for line in child.stdout:
        early.append(line.decode())
        if re.match(r'^c [ r] +\d', early[-1]):
            break
    sent = time.monotonic()
    child.send_signal(signum)
    rest, err = child.communicate(timeout=60)
    latency = time.monotonic() - sent
    name = signal.Signals(signum).name
    print(f'{name}: exited {latency * 1000:.1f} ms after the signal')
    if not early or not re.match(r'^c [ r] +\d', early[-1]):
        return [f'{name}: no progress line before the end: {early[-3:]}']
    problem = stopped_problem(child.returncode, ''.join(early) +
                              rest.decode())
    return [f'{name}: {problem}'] if problem else []


def signal_caught(pid, signum):
    with open(f'/proc/{pid}/status') as f:
        caught = re.search(r'^SigCgt:\s*([0-9a-f]+)', f.read(), re.M).group(1)
    return (int(caught, 16) >> (signum - 1)) & 1 == 1


def in_write(pid):
    with open(f'/proc/{pid}/syscall') as f:
        return f.read().split()[0] == '1'  # write(2) on x86-64


def second_sigint_problems(program, folder):
    path = os.path.join(folder, 'wide.cnf')
    with open(path, 'w') as f:
        f.write('c a model far longer than a pipe holds\np cnf 200000 0\n')
    child = subprocess.Popen([program, '-q', path], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 30
        while not in_write(child.pid):
            if time.monotonic() > deadline:
                return ['the program never blocked writing its model']
            time.sleep(0.01)
        child.send_signal(signal.SIGINT)
        while signal_caught(child.pid, signal.SIGINT):
            if time.monotonic() > deadline:
                return ['the first SIGINT left the handler in place']
            time.sleep(0.01)
        child.send_signal(signal.SIGINT)
        child.wait(timeout=30)
    finally:
        child.kill()
        child.communicate()
    if child.returncode != -signal.SIGINT:
        return [f'second SIGINT: exit code {child.returncode}, expected the '
                f'signal\'s default action']
    return []


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    program = argv[1]
    problems = []
    with tempfile.TemporaryDirectory(prefix='tovra-stops-') as tmp:
        path = os.path.join(tmp, 'pigeons.cnf')
        with open(path, 'w') as f:
            f.write(pigeonhole(10))
        problems += limit_problems(program, path)
        for signum in (signal.SIGINT, signal.SIGTERM):
            problems += signal_problems(program, path, signum)
        problems += second_sigint_problems(program, tmp)
    for problem in problems:
        print('FAIL', problem)
    print(f'{len(problems)} failure(s)')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

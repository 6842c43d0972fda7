#!/usr/bin/env python3
"""Stops tovra-sat by its limits and by signals, in tables of runs.

usage: stops_and_limits.py TOVRA_SAT

The formula is the pigeonhole principle for 11 pigeons in 10 holes, which
keeps the search busy far longer than any case here waits. A stopped run
must print its statistics, then "s UNKNOWN", and exit with 0, wherever the
stop lands: in the search, before the input is open, while an open waits
for a FIFO's writer, while a read waits for a pipe or a terminal, or inside
compressed text whose end is garbage the reader must never reach. A run
that the stop cannot reach there hangs, which fails by the time-out. With
-v the progress lines must arrive while the search runs (they are flushed),
at doubling intervals. A second SIGINT ends the program at once, whatever
it is doing: the test catches the program blocked writing a long model into
a full pipe, where the first SIGINT only sets its flag. Times are printed,
never asserted.

Incremental input has a limit per query: -c gives every solve its own
conflicts (and each query's statistics count its solve alone), so the run
goes on after a query that ran out of them; a signal or -t ends the run,
the query it cut short answering "s UNKNOWN" and later ones nothing.
"""

import lzma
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
    done = subprocess.run([program, '--cpu-limit', '0.3', path],
                          capture_output=True, timeout=60)
    problem = stopped_problem(done.returncode, done.stdout.decode())
    if problem:
        problems.append(f'--cpu-limit 0.3: {problem}')
    return problems


def compressed_garbage(folder):
    """An xz file of 40 kB: a header, 128 MB of comment and a garbage
    line, which only a reader that never sees the stop reaches."""
    path = os.path.join(folder, 'long.cnf.xz')
    line = b'c ' + b'x' * (1 << 20) + b'\n'
    packer = lzma.LZMACompressor(preset=0)
    with open(path, 'wb') as f:
        f.write(packer.compress(b'p cnf 1 1\n'))
        for _ in range(128):
            f.write(packer.compress(line))
        f.write(packer.compress(b'garbage\n'))
        f.write(packer.flush())
    return path


# Linux x86-64 system call numbers, as /proc/PID/syscall gives them.
SYSCALL_READ, SYSCALL_OPENAT = 0, 257


def in_syscall(pid, number):
    try:
        with open(f'/proc/{pid}/syscall') as f:
            return f.read().split()[0] == str(number)
    except (OSError, IndexError):
        return False


def blocked_problems(program, folder, pigeons):
    """Each row: arguments ({fifo}: a FIFO nobody opens for writing), what
    standard input is (a file, a pipe or a terminal nobody writes), the
    system call to wait for and the signal to send then (None: a limit
    ends the run by itself)."""
    fifo = os.path.join(folder, 'fifo')
    os.mkfifo(fifo)
    packed = compressed_garbage(folder)
    rows = [
        ('-t 1e-6, before the input is open', ['-t', '1e-6', pigeons],
         None, None, None),
        ('-t while an open waits for a writer', ['-t', '0.2', '{fifo}'],
         None, None, None),
        ('SIGINT while an open waits for a writer', ['{fifo}'], None,
         SYSCALL_OPENAT, signal.SIGINT),
        ('SIGINT while the answer file waits for a reader',
         ['-w', '{fifo}', pigeons], None, SYSCALL_OPENAT, signal.SIGINT),
        ('-t while a read waits for a pipe', ['-t', '0.2'], 'pipe', None,
         None),
        ('SIGTERM while a read waits for a pipe', [], 'pipe', SYSCALL_READ,
         signal.SIGTERM),
        ('SIGINT while a read waits for a terminal', [], 'terminal',
         SYSCALL_READ, signal.SIGINT),
        ('-t inside compressed text', ['-t', '0.05', packed], None, None,
         None),
    ]
    problems = []
    for what, args, stdin, syscall, signum in rows:
        args = [a.replace('{fifo}', fifo) for a in args]
        problem = blocked_problem(program, args, stdin, syscall, signum)
        if problem:
            problems.append(f'{what}: {problem}')
    return problems


def blocked_problem(program, args, stdin, syscall, signum):
    # The ends this script holds open and never writes: (read, write) of a
    # pipe, or (master, slave) of a terminal.
    ends = {'pipe': os.pipe, 'terminal': os.openpty}.get(stdin, lambda: None)()
    given = ends[1] if stdin == 'terminal' else ends[0] if ends else None
    child = subprocess.Popen([program] + args, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE,
                             stdin=given if ends else subprocess.DEVNULL)
    try:
        if signum is not None:
            deadline = time.monotonic() + 30
            while not in_syscall(child.pid, syscall):
                if time.monotonic() > deadline:
                    return 'the program never waited in that system call'
                time.sleep(0.01)
            child.send_signal(signum)
        try:
            out, err = child.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            return 'the stop did not end the run'
    finally:
        child.kill()
        child.communicate()
        if ends:
            os.close(ends[0])
            os.close(ends[1])
    problem = stopped_problem(child.returncode, out.decode())
    hint = 'c reading from standard input' in err.decode()
    if problem is None and hint != (stdin == 'terminal'):
        problem = f'the terminal hint {"shown" if hint else "missing"}'
    return problem and f'{problem}; standard error {err.decode()[:200]!r}'


def progress_problems(program, path):
    """-v on 300000 conflicts: the lines without a mark come each time the
    conflicts have doubled, and there are few of them."""
    done = subprocess.run([program, '-v', '-c', '300000', path],
                          capture_output=True, timeout=120)
    lines = re.findall(r'^c ([ rR]) +[\d.]+ +(\d+) ', done.stdout.decode(),
                       re.M)
    doubling = [int(conflicts) for mark, conflicts in lines if mark == ' ']
    problems = []
    if not 5 <= len(lines) <= 30:
        problems.append(f'-v: {len(lines)} progress lines for 300000 '
                        f'conflicts, expected 5 to 30')
    if any(b < 2 * a for a, b in zip(doubling, doubling[1:])):
        problems.append(f'-v: the conflicts of the lines do not double: '
                        f'{doubling}')
    return problems


def signal_problems(program, path, signum):
    """Waits for the first progress line, then sends the signal."""
    child = subprocess.Popen([program, '-v', path], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    early = []
    for line in child.stdout:
        early.append(line.decode())
        if re.match(r'^c [ rR] +\d', early[-1]):
            break
    sent = time.monotonic()
    child.send_signal(signum)
    rest, err = child.communicate(timeout=60)
    latency = time.monotonic() - sent
    name = signal.Signals(signum).name
    print(f'{name}: exited {latency * 1000:.1f} ms after the signal')
    if not early or not re.match(r'^c [ rR] +\d', early[-1]):
        return [f'{name}: no progress line before the end: {early[-3:]}']
    problem = stopped_problem(child.returncode, ''.join(early) +
                              rest.decode())
    return [f'{name}: {problem}'] if problem else []


def queries_of(pigeons_cnf):
    """A query answered at once, two on the pigeonhole formula that no
    limit here lets finish, and one after an empty clause."""
    body = pigeons_cnf.split('\n', 2)[2]
    return ('c queries around a hard formula\np inccnf\n1 2 0\na -1 0\n' +
            body + 'a 0\na -3 0\n0\na 1 0\n')


def answers_of(out):
    """The s lines and, before each, the conflicts of its statistics."""
    return (re.findall(r'^s (\w+)', out, re.M),
            [int(n) for n in re.findall(r'^c conflicts: (\d+)', out, re.M)])


def query_problems(program, folder, pigeons_cnf):
    path = os.path.join(folder, 'queries.icnf')
    with open(path, 'w') as f:
        f.write(queries_of(pigeons_cnf))
    problems = []
    done = subprocess.run([program, '-c', '700', path], capture_output=True,
                          timeout=60)
    answers = answers_of(done.stdout.decode())
    expected = (['SATISFIABLE', 'UNKNOWN', 'UNKNOWN', 'UNSATISFIABLE'],
                [0, 700, 700, 0])
    if done.returncode != 20 or answers != expected:
        problems.append(f'queries under -c 700: exit code {done.returncode}, '
                        f'answers and conflicts {answers}, expected 20 and '
                        f'{expected}')
    stopped = (['SATISFIABLE', 'UNKNOWN'], [0])
    done = subprocess.run([program, '-t', '0.3', path], capture_output=True,
                          timeout=60)
    answers = answers_of(done.stdout.decode())
    if done.returncode != UNKNOWN or answers[0] != stopped[0]:
        problems.append(f'queries under -t 0.3: exit code {done.returncode}, '
                        f'answers {answers[0]}, expected {stopped[0]}')
    child = subprocess.Popen([program, '-v', path], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    early = []
    for line in child.stdout:
        early.append(line.decode())
        if re.match(r'^c [ rR] +\d', early[-1]):
            break
    child.send_signal(signal.SIGINT)
    rest, _ = child.communicate(timeout=60)
    answers = answers_of(''.join(early) + rest.decode())
    if child.returncode != UNKNOWN or answers[0] != stopped[0]:
        problems.append(f'queries stopped by SIGINT: exit code '
                        f'{child.returncode}, answers {answers[0]}, expected '
                        f'{stopped[0]}')
    return problems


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
        problems += query_problems(program, tmp, pigeonhole(10))
        problems += limit_problems(program, path)
        problems += blocked_problems(program, tmp, path)
        problems += progress_problems(program, path)
        for signum in (signal.SIGINT, signal.SIGTERM):
            problems += signal_problems(program, path, signum)
        problems += second_sigint_problems(program, tmp)
    for problem in problems:
        print('FAIL', problem)
    print(f'{len(problems)} failure(s)')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

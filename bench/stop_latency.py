#!/usr/bin/env python3
"""Measures how long tovra-sat takes to end after each kind of stop.

usage: stop_latency.py [--trials N] [--profile NAME] [TOVRA_SAT]
       stop_latency.py --octave [--trials N] [MODULE_DIR]

For every stop (the wall-clock limit -t, SIGINT, SIGTERM) and every phase
a run can be in when it lands (an open waiting for a FIFO's writer, reading
plain text from a pipe, reading xz data that expands to a gigabyte, the
search, the search while it writes a DRAT proof, the largest hard
instance 0.3 s after the start: its search, or with --profile modern its
first simplification pass), the script starts the
program, lets the stop land in that phase and times the run's end: from
the signal, or from the limit's expiry. Every run must end as a stop does
(s UNKNOWN, exit code 0). Prints a table of the median and the largest
latency in milliseconds over N trials (5 by default), and marks those
above the target of 100 ms. TOVRA_SAT defaults to build/release/tovra-sat.
The machine is shared: rerun before believing a single outlier.

With --octave it times the sat function in octave-cli instead (MODULE_DIR
defaults to build/release/mex): opts.time_limit and SIGINT while sat
checks and hands over a cell array of six million unit clauses, while it
hands over the same clauses as a sparse matrix (speye), while it creates
forty million variables, and while it searches (pigeonhole 10). A
limit's latency is how long the call runs past the limit; a SIGINT's, how
long until the statement after the call prints. Every call must end as a
stop does: r = -1 for a limit, Octave's interrupt for SIGINT.
"""

import argparse
import lzma
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET_MS = 100

# When the stop lands: the limit's length, and how long a signal waits
# after the start (a signal waits for the open itself instead).
LIMIT_SECONDS = 0.3
SIGNAL_DELAY = 0.3

# The largest hard instance, loaded in about 0.15 s: the stop lands in the
# search, or with --profile modern in the first simplification pass.
LARGE_FORMULA = os.path.join(HERE, 'hard', 'UCG-15-5p0.cnf.gz')

# Linux x86-64: openat, as /proc/PID/syscall gives it.
SYSCALL_OPENAT = '257'


def pigeonhole(holes):
    pigeons = holes + 1
    var = lambda p, h: p * holes + h + 1
    clauses = [[var(p, h) for h in range(holes)] for p in range(pigeons)]
    for h in range(holes):
        for p in range(pigeons):
            for q in range(p + 1, pigeons):
                clauses.append([-var(p, h), -var(q, h)])
    return (f'p cnf {pigeons * holes} {len(clauses)}\n' +
            ''.join(' '.join(map(str, c)) + ' 0\n' for c in clauses))


COMMENT_LINE = b'c ' + b'x' * (1 << 20) + b'\n'


def expanding_xz(path):
    """40 kB of xz holding a header and a gigabyte of comment: seconds of
    reading from a file the first read takes whole."""
    packer = lzma.LZMACompressor(preset=0)
    with open(path, 'wb') as f:
        f.write(packer.compress(b'p cnf 1 1\n'))
        for _ in range(1024):
            f.write(packer.compress(COMMENT_LINE))
        f.write(packer.compress(b'1 0\n'))
        f.write(packer.flush())


def feed(pipe):
    """Writes comment lines into the program's standard input until it
    goes away."""
    try:
        while True:
            pipe.write(COMMENT_LINE)
    except (BrokenPipeError, ValueError, OSError):
        pass


def in_open(pid):
    try:
        with open(f'/proc/{pid}/syscall') as f:
            return f.read().split()[0] == SYSCALL_OPENAT
    except (OSError, IndexError):
        return False


def one_stop(program, phase, stop, files, profile=None):
    """Latency in seconds of one run, or raises RuntimeError."""
    args = {
        'opening': [files['fifo']],
        'reading plain': ['-'],
        'reading xz': [files['xz']],
        'searching': [files['pigeons']],
        'writing a proof': ['--proof', files['proof'], files['pigeons']],
        'a large formula': [LARGE_FORMULA],
    }[phase]
    if stop == '-t':
        args = ['-t', str(LIMIT_SECONDS)] + args
    if profile is not None:
        args = ['--profile', profile] + args
    started = time.monotonic()
    child = subprocess.Popen([program, '-q'] + args,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    feeder = None
    if phase == 'reading plain':
        feeder = threading.Thread(target=feed, args=(child.stdin,))
        feeder.start()
    try:
        if stop == '-t':
            stopped = started + LIMIT_SECONDS
        else:
            if phase == 'opening':
                while not in_open(child.pid):
                    time.sleep(0.001)
            else:
                time.sleep(SIGNAL_DELAY)
            stopped = time.monotonic()
            child.send_signal(getattr(signal, stop))
        # A blocking wait: Popen.wait with a time-out polls at growing
        # intervals, which would add milliseconds of its own.
        watchdog = threading.Timer(60, child.kill)
        watchdog.start()
        child.wait()
        ended = time.monotonic()
        watchdog.cancel()
    finally:
        child.kill()
        if feeder:
            feeder.join()
        out = child.stdout.read().decode()
        err = child.stderr.read().decode()
        for stream in (child.stdin, child.stdout, child.stderr):
            try:
                stream.close()
            except OSError:
                pass
    if child.returncode != 0 or 's UNKNOWN' not in out:
        raise RuntimeError(f'{phase}, {stop}: exit code {child.returncode}, '
                           f'{out.strip()[-40:]!r} {err.strip()[:200]!r}')
    return ended - stopped


# The Octave phases: the statement that builds the input once, and the
# call that a stop interrupts.
OCTAVE_PHASES = {
    'cell transfer': ('C = num2cell(1:6e6);', 'sat(1, C, opts)'),
    'sparse transfer': ('S = speye(6e6);', 'sat(1, S, opts)'),
    'variable creation': ('C = {4e7};', 'sat(1, C, opts)'),
    'searching': ('C = pigeonhole_clauses(10);', 'sat(1, C, opts)'),
}


class octave_session:
    """octave-cli reading statements from a pipe, as at the prompt."""

    def __init__(self, module_dir):
        self.proc = subprocess.Popen(
            ['octave-cli', '--norc', '--no-history', '--quiet', '--path',
             module_dir, '--path', os.path.join(HERE, '..', 'tests',
                                                'gateway')],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, bufsize=0)
        self.seen = b''

    def send(self, statement):
        self.proc.stdin.write(statement.encode() + b'\n')
        self.proc.stdin.flush()

    def wait_for(self, marker, limit=120):
        deadline = time.monotonic() + limit
        while marker.encode() not in self.seen:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError(f'no {marker!r} in the output: '
                                   f'{self.seen.decode(errors="replace")}')
            self.seen += os.read(self.proc.stdout.fileno(), 4096)
        at = self.seen.index(marker.encode()) + len(marker)
        before, self.seen = self.seen[:at], self.seen[at:]
        return before.decode(errors='replace')

    def close(self):
        self.send('exit')
        self.proc.wait(timeout=60)


def octave_stop(session, phase, stop):
    """Latency in seconds of one stopped call, or raises RuntimeError."""
    build, statement = OCTAVE_PHASES[phase]
    session.send(f'{build} sat(0); disp("built")')
    session.wait_for('built')
    if stop == 'time_limit':
        session.send(f'opts = struct("time_limit", {LIMIT_SECONDS}, '
                     f'"quiet", 1); tic; r = {statement}; '
                     f'printf("limit %d %.6f\\n", r, toc)')
        session.wait_for('limit ')
        r, seconds = session.wait_for('\n').split()
        if r != '-1':
            raise RuntimeError(f'{phase}, time_limit: r = {r}')
        return float(seconds) - LIMIT_SECONDS
    session.send(f'opts = struct("quiet", 1); disp("calling"); '
                 f'r = {statement}; disp("not interrupted")')
    session.wait_for('calling')
    time.sleep(SIGNAL_DELAY)
    session.send('disp("after the interrupt")')
    stopped = time.monotonic()
    session.proc.send_signal(signal.SIGINT)
    text = session.wait_for('after the interrupt')
    latency = time.monotonic() - stopped
    if 'not interrupted' in text:
        raise RuntimeError(f'{phase}, SIGINT: the call was not interrupted')
    return latency


def octave_main(options):
    module_dir = options.program or os.path.join(HERE, '..', 'build',
                                                 'release', 'mex')
    stops = ['time_limit', 'SIGINT']
    figures = {}
    session = octave_session(module_dir)
    try:
        for trial in range(options.trials):
            for phase in OCTAVE_PHASES:
                for stop in stops:
                    latency = octave_stop(session, phase, stop)
                    figures.setdefault((phase, stop), []).append(latency)
    finally:
        session.close()
    return figures, list(OCTAVE_PHASES), stops


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    parser.add_argument('program', nargs='?')
    parser.add_argument('--trials', type=int, default=5)
    parser.add_argument('--octave', action='store_true')
    parser.add_argument('--profile', metavar='NAME',
                        help='run tovra-sat with --profile NAME')
    options = parser.parse_args()
    if options.octave:
        figures, phases, stops = octave_main(options)
        return report(figures, phases, stops, options.trials)
    if options.program is None:
        options.program = os.path.join(HERE, '..', 'build', 'release',
                                       'tovra-sat')
    phases = ['opening', 'reading plain', 'reading xz', 'searching',
              'writing a proof', 'a large formula']
    stops = ['-t', 'SIGINT', 'SIGTERM']
    with tempfile.TemporaryDirectory(prefix='tovra-latency-') as folder:
        files = {name: os.path.join(folder, name) for name in
                 ('fifo', 'xz', 'pigeons', 'proof')}
        os.mkfifo(files['fifo'])
        expanding_xz(files['xz'])
        with open(files['pigeons'], 'w') as f:
            f.write(pigeonhole(11))
        figures = {}
        for trial in range(options.trials):
            for phase in phases:
                for stop in stops:
                    latency = one_stop(options.program, phase, stop, files,
                                       options.profile)
                    figures.setdefault((phase, stop), []).append(latency)
    return report(figures, phases, stops, options.trials)


def report(figures, phases, stops, trials):
    print(f'stop latency in ms, median / largest of {trials} '
          f'trials (* above {TARGET_MS} ms)')
    print(f'{"":18}' + ''.join(f'{stop:>18}' for stop in stops))
    worst = 0.0
    for phase in phases:
        cells = []
        for stop in stops:
            times = [t * 1000 for t in figures[(phase, stop)]]
            worst = max(worst, max(times))
            mark = '*' if max(times) > TARGET_MS else ' '
            cells.append(f'{statistics.median(times):8.1f} /{max(times):7.1f}'
                         f'{mark}')
        print(f'{phase:18}' + ''.join(f'{cell:>18}' for cell in cells))
    print(f'largest {worst:.1f} ms: '
          f'{"within" if worst <= TARGET_MS else "above"} the target')
    return 0


if __name__ == '__main__':
    sys.exit(main())

"""Running a solver once and measuring it: CPU time, wall time, peak memory.

Shared by the benchmark scripts of bench/. GNU time (/usr/bin/time, Debian
package `time`) reports the peak resident set: the rusage of a child forked
straight from Python would carry Python's own resident set as its peak,
since Linux keeps the high-water mark across exec.
"""

import os
import re
import resource
import signal
import subprocess
import tempfile
import threading
import time

TIME = '/usr/bin/time'
PYTHON = '/usr/bin/python3'
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OURS = os.path.join(ROOT, 'build', 'release', 'tovra-sat')

# ours, cadical: "c conflicts: N"; minisat: "conflicts      : N" and
# "|  Parse time:    0.00 s".
STAT_LINE = re.compile(
    r'^(?:c\s+|\|\s+)?(conflicts|propagations|parse time)\s*:\s*([\d.]+)',
    re.MULTILINE | re.IGNORECASE)


def parse_stats(text):
    """conflicts, propagations (ints) and the parse time (s) a solver
    printed; the last report of each counts."""
    stats = {}
    for key, value in STAT_LINE.findall(text):
        key = key.lower()
        stats[key] = float(value) if key == 'parse time' else int(value)
    return stats


def _limits(cpu_seconds):
    def preexec():
        if cpu_seconds:
            resource.setrlimit(resource.RLIMIT_CPU,
                               (cpu_seconds, cpu_seconds + 2))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return preexec


def _read_time_file(path, time_exit):
    """Peak kB and the program's exit code (negative: killed by a signal)."""
    try:
        with open(path, encoding='ascii', errors='replace') as f:
            lines = [line.strip() for line in f if line.strip()]
    except OSError:
        return 0, time_exit
    peak = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    for line in lines:
        found = re.match(r'Command terminated by signal (\d+)', line)
        if found:
            return peak, -int(found.group(1))
    return peak, time_exit


def run_measured(cmd, stdout_path, timeout=None):
    """Runs cmd with its output (both streams) into stdout_path.

    timeout limits the CPU seconds (RLIMIT_CPU), with a wall-clock backstop
    of twice that for a process that does not get the CPU. Returns a dict:
    cpu (s, user + system), wall (s), peak_kb, exit (negative: the signal),
    stats (see parse_stats).
    """
    fd, time_path = tempfile.mkstemp(prefix='time-')
    os.close(fd)
    with open(stdout_path, 'wb') as out:
        start = time.monotonic()
        proc = subprocess.Popen(
            [TIME, '-f', '%M', '-o', time_path] + list(cmd), stdout=out,
            stderr=subprocess.STDOUT, start_new_session=True,
            preexec_fn=_limits(int(timeout) + 1 if timeout else 0))
        backstop = None
        if timeout:
            backstop = threading.Timer(2 * timeout + 10, os.killpg,
                                       (proc.pid, signal.SIGKILL))
            backstop.start()
        _, status, usage = os.wait4(proc.pid, 0)
        if backstop:
            backstop.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
        wall = time.monotonic() - start
    peak_kb, exit_code = _read_time_file(time_path, proc.returncode)
    os.remove(time_path)
    with open(stdout_path, encoding='ascii', errors='replace') as f:
        # The statistics precede the model in ours and cadical and there is
        # no model in minisat's output: the head and the tail suffice.
        head = f.read(1 << 16)
        f.seek(max(0, os.path.getsize(stdout_path) - (1 << 16)))
        tail = f.read()
    return {
        # wait4 counts what time waited for: the program's CPU time plus
        # the little that time itself takes.
        'cpu': usage.ru_utime + usage.ru_stime,
        'wall': wall,
        'peak_kb': peak_kb,
        'exit': exit_code,
        'stats': parse_stats(head + '\n' + tail),
        'tail': tail[-2000:],
    }


def check_programs(*programs):
    """Exits with a message naming what is missing."""
    missing = [p for p in (TIME,) + programs
               if not (os.access(p, os.X_OK) if os.sep in p else
                       subprocess.run(['sh', '-c', f'command -v {p}'],
                                      capture_output=True).returncode == 0)]
    if missing:
        raise SystemExit('missing ' + ', '.join(missing) +
                         ' (bench/run.sh installs the peers and builds '
                         'tovra-sat)')


def mb(kb):
    return kb / 1024

#!/usr/bin/env python3
"""Measures the time from SIGINT to the end of tovra-sat on a long solve.

usage: stop_latency.py TOVRA_SAT FILE [TRIALS [DELAY]]

Each trial starts the program on FILE (which must take longer than DELAY
seconds, 1 by default), sends SIGINT after DELAY seconds and times the
wait for its exit; the run must end with "s UNKNOWN". Prints each time
and the median and largest.
"""

import signal
import statistics
import subprocess
import sys
import time


def main(argv):
    if len(argv) not in (3, 4, 5):
        sys.exit(__doc__)
    program, path = argv[1:3]
    trials = int(argv[3]) if len(argv) > 3 else 10
    delay = float(argv[4]) if len(argv) > 4 else 1.0
    times = []
    for trial in range(trials):
        child = subprocess.Popen([program, '-n', path],
                                 stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        time.sleep(delay + 0.1 * trial)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate()
        ended = time.monotonic()
        if child.returncode != 0 or b's UNKNOWN' not in out:
            sys.exit(f'trial {trial}: exit code {child.returncode}; the '
                     f'solve ended before the signal or did not stop')
        times.append((ended - sent) * 1000)
        print(f'trial {trial}: {times[-1]:.2f} ms')
    print(f'median {statistics.median(times):.2f} ms, '
          f'largest {max(times):.2f} ms over {trials} trials')


if __name__ == '__main__':
    sys.exit(main(sys.argv))

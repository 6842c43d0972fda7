#!/usr/bin/env python3
"""Measures what --proof costs on the UNSAT instances of bench/instances.

usage: proof_cost.py TOVRA_SAT [ROUNDS [DRAT_CHECK]]

For every instance the manifest marks UNSAT, runs tovra-sat without a
proof, with a text proof and with a binary one, interleaved, ROUNDS times
(1 by default), and prints the median wall-clock times, the overheads and
the proof sizes. With DRAT_CHECK each text proof is also verified (slow on
the big ones).
"""

import csv
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'instances')


def timed(args):
    start = time.monotonic()
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 20:
        sys.exit(f'{args}: exit code {done.returncode}')
    return time.monotonic() - start


def main(argv):
    if len(argv) not in (2, 3, 4):
        sys.exit(__doc__)
    program = argv[1]
    rounds = int(argv[2]) if len(argv) > 2 else 1
    drat_check = argv[3] if len(argv) > 3 else None
    with open(os.path.join(BENCH, 'manifest.tsv')) as f:
        names = [row['name'] for row in csv.DictReader(f, delimiter='\t')
                 if row['expected'] == 'UNSAT']
    totals = [0.0, 0.0, 0.0]
    print(f'{"instance":28} {"none s":>8} {"text s":>8} {"binary s":>9} '
          f'{"text MB":>8} {"binary MB":>9}')
    with tempfile.TemporaryDirectory(prefix='tovra-proof-') as tmp:
        cnf = os.path.join(tmp, 'f.cnf')
        text, binary = os.path.join(tmp, 'p.drat'), os.path.join(tmp, 'p.bin')
        for name in sorted(names):
            with gzip.open(os.path.join(BENCH, name + '.cnf.gz')) as src, \
                    open(cnf, 'wb') as dst:
                dst.write(src.read())
            runs = [[], [], []]
            for _ in range(rounds):
                runs[0].append(timed([program, '-q', cnf]))
                runs[1].append(timed([program, '-q', '--proof', text, cnf]))
                runs[2].append(timed([program, '-q', '--proof', binary,
                                      '--binary-proof', cnf]))
            medians = [statistics.median(r) for r in runs]
            totals = [t + m for t, m in zip(totals, medians)]
            verdict = ''
            if drat_check:
                checked = subprocess.run([drat_check, cnf, text],
                                         capture_output=True)
                verdict = ' verified' if checked.returncode == 0 else ' FAILED'
            print(f'{name:28} {medians[0]:8.3f} {medians[1]:8.3f} '
                  f'{medians[2]:9.3f} {os.path.getsize(text) / 1e6:8.2f} '
                  f'{os.path.getsize(binary) / 1e6:9.2f}{verdict}')
    print(f'{"total":28} {totals[0]:8.3f} {totals[1]:8.3f} {totals[2]:9.3f}')
    print(f'overhead: text {100 * (totals[1] / totals[0] - 1):+.1f}%, '
          f'binary {100 * (totals[2] / totals[0] - 1):+.1f}%')


if __name__ == '__main__':
    sys.exit(main(sys.argv))

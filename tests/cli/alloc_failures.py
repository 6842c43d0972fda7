#!/usr/bin/env python3
"""Makes every allocation of tovra-sat fail in turn, in one table of runs.

usage: alloc_failures.py TOVRA_SAT_FAULT CNF_DIR

TOVRA_SAT_FAULT is the test build with the allocation seam: with
TOVRA_CLI_ALLOC_FAIL=N in its environment the allocation after the first N
fails, and every later one too. For each row the script raises N from 0
until a run needs no more than N allocations; every failing run must exit
with 1, print nothing on standard output and end standard error with its
one message, and each message the row lists must have come up. A run on
incremental input may have answered the queries before the failure: its
standard output must then be the first answers of a run that never fails.
"""

import gzip
import os
import subprocess
import sys
import tempfile

ERROR = 1
RUNS_MAX = 200

# A clause long enough that the reader's buffer grows twice.
LONG_CLAUSE = 'c a long clause\np cnf 100 2\n' + \
    ' '.join(str(v) for v in range(1, 101)) + ' 0\n-1 0\n'

# zlib allocates its window only when the output runs over several calls:
# a long comment before a small formula.
LONG_GZIP = gzip.compress(('c ' + 'x' * 300000 + '\np cnf 2 2\n1 2 0\n-1 0\n')
                          .encode(), mtime=0)

# (what, arguments, input: fixture name or generated text or bytes,
# messages)
CASES = [
    ('plain input', [], LONG_CLAUSE,
     ['out of memory reading a clause (0 literals so far)',
      'out of memory reading a clause (64 literals so far)',
      'out of memory for a clause of 100 literals']),
    ('gzip input', [], LONG_GZIP,
     ['out of memory: starting the decompressor',
      'out of memory: starting the gzip decompressor',
      'out of memory: in the gzip decompressor',
      'out of memory reading a clause (0 literals so far)',
      'out of memory for a clause of 2 literals']),
    ('xz input', [], 'xz_input_detected_by_its_bytes.cnf.xz',
     ['out of memory: starting the decompressor',
      'out of memory: starting the xz decompressor',
      'out of memory: in the xz decompressor',
      'out of memory reading a clause (0 literals so far)']),
    ('the copy kept for --check', ['--check'], 'pigeons_3_in_2_holes.cnf',
     ['out of memory keeping the input for --check',
      'out of memory reading a clause (0 literals so far)',
      'out of memory for a clause of 2 literals']),
    ('queries checked by --check', ['-q', '--check'],
     'failed_assumptions_leave_the_formula_usable.icnf',
     ['out of memory keeping the input for --check',
      'out of memory reading a clause (0 literals so far)',
      'out of memory checking the failed assumptions']),
]


def run(program, args, fail_after):
    env = dict(os.environ, TOVRA_CLI_ALLOC_FAIL=str(fail_after))
    done = subprocess.run([program] + args, capture_output=True, env=env,
                          timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def answered_before(out, complete):
    """True when out is the first whole answers of complete."""
    return complete.startswith(out) and (out.endswith('v 0\n') or
                                         out.endswith('s UNKNOWN\n'))


def case_problems(program, args, path, expected):
    problems, seen = [], set()
    complete = run(program, args + [path], -1)[1]
    for fail_after in range(RUNS_MAX):
        code, out, err = run(program, args + [path], fail_after)
        if code in (10, 20):
            break
        lines = err.splitlines()
        if code != ERROR:
            problems.append(f'N={fail_after}: exit code {code}: {err[:200]}')
        elif out and not (path.endswith('.icnf') and
                          answered_before(out, complete)):
            problems.append(f'N={fail_after}: standard output {out[:100]!r}')
        elif len(lines) != 1 or 'out of memory' not in lines[0]:
            problems.append(f'N={fail_after}: standard error {err[:300]!r}')
        else:
            seen.add(lines[0].split(': ', 1)[1])
    else:
        problems.append(f'still failing after {RUNS_MAX} allocations')
    for message in expected:
        if not any(message in line for line in seen):
            problems.append(f'never failed with {message!r}; seen {sorted(seen)}')
    return problems


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    program, cnf_dir = argv[1:]
    failures = []
    with tempfile.TemporaryDirectory(prefix='tovra-alloc-') as tmp:
        for what, args, source, expected in CASES:
            if isinstance(source, bytes) or '\n' in source:
                path = os.path.join(tmp, 'generated.cnf')
                with open(path, 'wb') as f:
                    f.write(source if isinstance(source, bytes)
                            else source.encode())
            else:
                path = os.path.join(cnf_dir, source)
            failures += [f'{what}: {p}' for p in
                         case_problems(program, args, path, expected)]
    for failure in failures:
        print('FAIL', failure)
    print(f'{len(CASES)} inputs, {len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

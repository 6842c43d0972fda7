#!/usr/bin/env python3
"""Runs tovra-sat under address-space limits in one table: ulimit -v, or
its own --memory-limit.

usage: memory_limits.py TOVRA_SAT CNF_DIR [--sanitized]

Each row gives the input, the limit in kilobytes, the expected exit code
and a text standard error must contain. Whatever the memory, the program
must end with a message and exit code 1 (never abort with std::bad_alloc),
print nothing on standard output after a failure, and refuse a header whose
variables cannot fit before it allocates them. Sanitizer builds reserve
terabytes of address space and cannot run under such limits: with
--sanitized the script exits 77 (skipped).
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

SAT, ERROR, SKIP = 10, 1, 77

# The 18 MB of clauses that once ended in std::bad_alloc under a 60 MB limit.
DUPLICATES = 'c the same clause over and over\np cnf 3 2000000\n' + \
    '1 -2 3 0\n' * 2000000

# (what, input: fixture name, path or generated text, ulimit -v in kB
# (None: none), more arguments, exit code, text on standard error, seconds
# allowed)
CASES = [
    ('endless zero bytes fail at the first line', '/dev/zero', 200000, [],
     ERROR, "line 1: clause data before the 'p cnf' header", 5),
    ('a header too big for the limit is refused at once',
     'error_header_too_big_for_memory.cnf', 1000000, [], ERROR,
     'line 2: 1000000000 variables need at least 130000 MB, more than the', 5),
    ('a literal of incremental input too big for the limit is refused at '
     'once', 'error_variables_beyond_memory.icnf', 1000000, [], ERROR,
     'line 4: 1000000000 variables need at least 129999 MB more, more than '
     'the', 5),
    ('a header that fits is not refused', 'variables_that_fit_the_memory.cnf',
     60000, [], SAT, '', 30),
    ('clauses beyond the limit end with a message', DUPLICATES, 60000, [],
     ERROR, 'error : ', 60),
    ('a header too big for --memory-limit is refused at once',
     'error_header_too_big_for_memory.cnf', None, ['--memory-limit', '1000'],
     ERROR, 'need at least 130000 MB, more than the', 5),
    ('clauses beyond -mem-lim end with a message naming it', DUPLICATES,
     None, ['-mem-lim=60'], ERROR, 'input (memory limit 60 MB)', 60),
    ('a ulimit below --memory-limit stays', DUPLICATES, 60000,
     ['--memory-limit', '1000000'], ERROR, 'error : ', 60),
]


def run_limited(program, path, limit_kb, args, timeout):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS,
                           (limit_kb * 1024, limit_kb * 1024))
    start = time.monotonic()
    done = subprocess.run([program, '-n'] + args + [path],
                          capture_output=True,
                          preexec_fn=limit if limit_kb else None,
                          timeout=timeout)
    return (done.returncode, done.stdout.decode(), done.stderr.decode(),
            time.monotonic() - start)


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    program, cnf_dir = argv[1:3]
    if argv[3:] == ['--sanitized']:
        print('sanitizer build: address-space limits cannot apply, skipped')
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory(prefix='tovra-memory-') as tmp:
        for what, source, limit_kb, args, code, text, seconds in CASES:
            if '\n' in source:
                path = os.path.join(tmp, 'generated.cnf')
                with open(path, 'w') as f:
                    f.write(source)
            elif os.path.isabs(source):
                path = source
            else:
                path = os.path.join(cnf_dir, source)
            got, out, err, elapsed = run_limited(program, path, limit_kb,
                                                 args, seconds)
            problem = None
            if got != code:
                problem = f'exit code {got}, expected {code}'
            elif text not in err:
                problem = f'standard error lacks {text!r}'
            elif code == ERROR and out:
                problem = f'standard output not empty: {out[:200]!r}'
            elif code == SAT and 's SATISFIABLE' not in out:
                problem = 'no s SATISFIABLE line'
            if problem:
                failures.append(f'{what}: {problem}\n  stderr: {err[:300]}')
            else:
                print(f'ok   {what} ({elapsed:.2f} s)')
    for failure in failures:
        print('FAIL', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

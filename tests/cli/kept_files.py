#!/usr/bin/env python3
"""Runs tovra-sat where its outputs could destroy a file, in one table.

usage: kept_files.py TOVRA_SAT

An output (--proof, -w) that is the input by any name, or two outputs that
are one file, must be refused with exit code 1 before anything is written:
every file of the run keeps its bytes and no file is created. Character
devices may be shared. An answer file that cannot be written (/dev/full)
leaves standard output without a verdict, and a proof or answer FIFO whose
reader goes away is a write error (exit code 1 and a message), not death
by SIGPIPE.
"""

import os
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True
from stops_and_limits import pigeonhole

UNSAT, ERROR = 20, 1

# (what, arguments, standard input, exit code, text on standard error);
# {d} is the scratch folder, where f.cnf holds an unsatisfiable formula,
# link.cnf is a hard link to it, out an existing file and sub a folder.
CASES = [
    ('the proof over the input', ['-q', '--proof', '{d}/f.cnf', '{d}/f.cnf'],
     None, ERROR, 'f.cnf: the proof file (--proof) is the input file'),
    ('the answer over the input', ['-n', '-w', '{d}/f.cnf', '{d}/f.cnf'],
     None, ERROR, 'f.cnf: the answer file (-w) is the input file'),
    ('the answer over standard input, by another name',
     ['-w', '{d}/sub/../f.cnf'], '{d}/f.cnf', ERROR,
     'the answer file (-w) is the input file'),
    ('the proof over a hard link to the input',
     ['--proof', '{d}/link.cnf', '{d}/f.cnf'], None, ERROR,
     'link.cnf: the proof file (--proof) is the input file'),
    ('two outputs, one existing file',
     ['-w', '{d}/out', '--proof', '{d}/./out', '{d}/f.cnf'], None, ERROR,
     'out: the answer file (-w) and the proof file (--proof) are one file'),
    ('two outputs, one file not yet made',
     ['-w', '{d}/new', '--proof', '{d}/sub/../new', '{d}/f.cnf'], None, ERROR,
     'new: the answer file (-w) and the proof file (--proof) are one file'),
    ('an answer file that cannot be written',
     ['-w', '/dev/full', '{d}/f.cnf'], None, ERROR,
     '/dev/full: cannot write: No space left on device'),
    ('a proof that cannot be written', ['--proof', '/dev/full', '{d}/f.cnf'],
     None, ERROR, '/dev/full: cannot write: No space left on device'),
    ('character devices may be shared',
     ['-w', '/dev/null', '--proof', '/dev/null', '{d}/f.cnf'], None, UNSAT,
     ''),
]


def folder_state(folder):
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, 'rb') as f:
                state[path] = f.read()
        state.update({os.path.join(root, d): None for d in dirs})
    return state


def case_problem(program, folder, args, stdin, code, text):
    args = [a.replace('{d}', folder) for a in args]
    before = folder_state(folder)
    stdin_file = open(stdin.replace('{d}', folder), 'rb') if stdin else None
    try:
        done = subprocess.run([program] + args, stdin=stdin_file,
                              capture_output=True, timeout=60)
    finally:
        if stdin_file:
            stdin_file.close()
    out, err = done.stdout.decode(), done.stderr.decode()
    if done.returncode != code:
        return f'exit code {done.returncode}, expected {code}: {err[:200]}'
    if text not in err:
        return f'standard error lacks {text!r}: {err[:200]!r}'
    if code == ERROR and out:
        return f'standard output not empty: {out[:100]!r}'
    if code == ERROR and folder_state(folder) != before:
        return 'a file of the run was changed or created'
    return None


def early_reader(fifo, n):
    """Opens the FIFO, reads n bytes and goes away."""
    with open(fifo, 'rb') as f:
        f.read(n)


def gone_reader_problems(program, folder):
    """A proof of some megabytes, and a model far longer than a pipe holds,
    each into a FIFO whose reader leaves after a few bytes."""
    problems = []
    wide = os.path.join(folder, 'wide.cnf')
    with open(wide, 'w') as f:
        f.write('c a long model\np cnf 200000 0\n')
    pigeons = os.path.join(folder, 'pigeons.cnf')
    with open(pigeons, 'w') as f:
        f.write(pigeonhole(8))
    fifo = os.path.join(folder, 'fifo')
    for what, args in (('proof', ['-q', '--proof', fifo, pigeons]),
                       ('answer', ['-q', '-w', fifo, wide])):
        os.mkfifo(fifo)
        reader = threading.Thread(target=early_reader, args=(fifo, 10))
        reader.start()
        done = subprocess.run([program] + args, capture_output=True,
                              timeout=60)
        reader.join()
        os.unlink(fifo)
        err = done.stderr.decode()
        if done.returncode != ERROR or 'cannot write: Broken pipe' not in err:
            problems.append(f'{what} FIFO without its reader: exit code '
                            f'{done.returncode}, standard error {err!r}')
        elif done.stdout:
            problems.append(f'{what} FIFO without its reader: a verdict on '
                            f'standard output')
    return problems


def proof_on_stdout_problem(program, folder):
    """--proof -: the proof, then the s line, on standard output."""
    done = subprocess.run([program, '-q', '--proof', '-',
                           os.path.join(folder, 'f.cnf')],
                          capture_output=True, timeout=60)
    lines = done.stdout.decode().splitlines()
    if done.returncode != UNSAT or lines[-1:] != ['s UNSATISFIABLE'] or \
            '0' not in lines[:-1]:
        return (f'--proof -: exit code {done.returncode}, standard output '
                f'{lines[-3:]}, expected the proof (with its empty clause) '
                f'and the s line')
    if os.path.exists('-'):
        return '--proof -: a file named "-" was written'
    return None


def scratch_fill(folder):
    """The files the table's rows name, afresh for each row: a row that
    destroys one must not spoil the next."""
    cnf = os.path.join(folder, 'f.cnf')
    with open(cnf, 'w') as f:
        f.write(pigeonhole(2))
    os.link(cnf, os.path.join(folder, 'link.cnf'))
    with open(os.path.join(folder, 'out'), 'w') as f:
        f.write('a file to keep\n')
    os.mkdir(os.path.join(folder, 'sub'))


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    program = argv[1]
    problems = []
    for what, args, stdin, code, text in CASES:
        with tempfile.TemporaryDirectory(prefix='tovra-files-') as folder:
            scratch_fill(folder)
            problem = case_problem(program, folder, args, stdin, code, text)
        if problem:
            problems.append(f'{what}: {problem}')
    with tempfile.TemporaryDirectory(prefix='tovra-files-') as folder:
        scratch_fill(folder)
        os.chdir(folder)
        problem = proof_on_stdout_problem(program, folder)
        if problem:
            problems.append(problem)
        problems += gone_reader_problems(program, folder)
        os.chdir('/')
    for problem in problems:
        print('FAIL', problem)
    print(f'{len(problems)} failure(s)')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Runs tovra-sat over the CNF fixtures and the option cases in one table.

usage: run_fixtures.py TOVRA_SAT CNF_DIR EXAMPLES_DIR

Each row names the arguments (a fixture name stands for its path), an
optional fixture fed to standard input, the expected exit code and a text
that standard error (exit code 1) or standard output must contain. Every
SAT answer is checked against the fixture's clauses, every small UNSAT
answer by brute force, and an error must leave standard output empty:
nothing is solved from a file that failed to parse.
"""

import os
import sys

# The helper module sits in the source tree; keep its bytecode out of it.
sys.dont_write_bytecode = True
from cli_check import answer_problem, run

SAT, UNSAT, ERROR = 10, 20, 1

# (arguments, standard input, exit code, expected text)
CASES = [
    # Answers
    (['empty_formula_is_sat.cnf'], None, SAT, 'v 0'),
    (['variables_without_clauses.cnf'], None, SAT, ''),
    (['empty_clause_is_unsat.cnf'], None, UNSAT, ''),
    (['unit_conflict_at_root.cnf'], None, UNSAT, ''),
    (['duplicate_literals_still_constrain.cnf'], None, UNSAT, ''),
    (['tautologies_are_ignored.cnf'], None, SAT, ''),
    (['clause_over_several_lines.cnf'], None, SAT, ''),
    (['comments_between_clauses.cnf'], None, SAT, ''),
    (['crlf_line_endings.cnf'], None, SAT, ''),
    (['no_newline_at_end.cnf'], None, UNSAT, ''),
    (['literal_equal_to_variable_count.cnf'], None, SAT, ''),
    (['pigeons_3_in_2_holes.cnf'], None, UNSAT, ''),
    (['queens8.cnf'], None, SAT, ''),
    # Parse errors: the line number and what is wrong
    (['error_clause_before_header.cnf'], None, ERROR, 'line 2: clause data before'),
    (['error_no_header.cnf'], None, ERROR, "line 2: no 'p cnf' header"),
    (['error_duplicate_header.cnf'], None, ERROR, 'line 4: second'),
    (['error_header_not_cnf.cnf'], None, ERROR, 'line 2: malformed header'),
    (['error_header_missing_count.cnf'], None, ERROR, 'line 2: malformed header'),
    (['error_header_negative_count.cnf'], None, ERROR, 'line 2: malformed header'),
    (['error_header_too_many_variables.cnf'], None, ERROR, 'line 2: 4294967298 variables'),
    (['error_non_integer_token.cnf'], None, ERROR, "line 3: 'x' is not an integer"),
    (['error_number_with_trailing_junk.cnf'], None, ERROR, "line 4: '2a' is not"),
    (['error_literal_exceeds_variables.cnf'], None, ERROR, "line 4: literal '-4' exceeds"),
    (['error_huge_literal.cnf'], None, ERROR, "line 3: literal '4294967299' exceeds"),
    (['error_literal_beyond_64_bits.cnf'], None, ERROR, 'line 3: literal'),
    (['error_too_many_clauses.cnf'], None, ERROR, 'line 4: more clauses than the 2'),
    (['error_too_few_clauses.cnf'], None, ERROR, 'line 5: the header declares 3'),
    (['error_last_clause_not_terminated.cnf'], None, ERROR, 'line 4: last clause'),
    (['does_not_exist.cnf'], None, ERROR, 'cannot open'),
    (['.'], None, ERROR, 'cannot read'),
    # Standard input and options
    (['-'], 'clause_over_several_lines.cnf', SAT, ''),
    (['-'], 'error_non_integer_token.cnf', ERROR, 'standard input: line 3'),
    (['-q', 'queens8.cnf'], None, SAT, ''),
    (['-n', 'queens8.cnf'], None, SAT, ''),
    (['--quiet', '--no-model', 'pigeons_3_in_2_holes.cnf'], None, UNSAT, ''),
    (['--', 'queens8.cnf'], None, SAT, ''),
    (['--help'], None, 0, 'usage: tovra-sat'),
    (['-h'], None, 0, 'usage: tovra-sat'),
    (['--bogus', 'queens8.cnf'], None, ERROR, "unknown option '--bogus'"),
    ([], None, ERROR, 'no input file'),
    (['queens8.cnf', 'queens8.cnf'], None, ERROR, 'more than one input file'),
]


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    program, cnf_dir, examples_dir = argv[1:]
    if not os.access(program, os.X_OK):
        sys.exit(f'{program}: not an executable; build tovra-sat first')

    def path_of(arg):
        for folder in (cnf_dir, examples_dir):
            if arg.endswith('.cnf') and os.path.exists(os.path.join(folder, arg)):
                return os.path.join(folder, arg)
        return arg

    failures = []
    for args, stdin, code, text in CASES:
        argv_run = [path_of(a) for a in args]
        stdin_path = path_of(stdin) if stdin else None
        what = ' '.join(args) + (f' < {stdin}' if stdin else '')
        got, out, err = run(program, argv_run, stdin_path)
        problem = None
        if got != code:
            problem = f'exit code {got}, expected {code}'
        elif code == ERROR:
            if out:
                problem = f'standard output not empty: {out[:200]!r}'
            elif text not in err:
                problem = f'standard error lacks {text!r}'
        elif text not in out:
            problem = f'standard output lacks {text!r}'
        elif code in (SAT, UNSAT):
            cnf = stdin_path or next(p for p in argv_run if p.endswith('.cnf'))
            problem = answer_problem(cnf, code, out, stats='-q' not in args
                                     and '--quiet' not in args,
                                     model='-n' not in args
                                     and '--no-model' not in args)
        if problem:
            failures.append(f'{what}: {problem}\n  stderr: {err.strip()[:300]}')

    # A fixture left out of the table would never run.
    used = {a for args, stdin, _, _ in CASES for a in args + [stdin or '']}
    for name in sorted(os.listdir(cnf_dir)):
        path = os.path.join(cnf_dir, name)
        if name not in used:
            failures.append(f'{name}: fixture not in the table')
        with open(path, 'rb') as f:
            if not f.readline().startswith(b'c '):
                failures.append(f'{name}: first line is not a c comment')

    for failure in failures:
        print('FAIL', failure)
    print(f'{len(CASES) - len(failures)} of {len(CASES)} cases passed'
          if not failures else f'{len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

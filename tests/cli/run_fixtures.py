#!/usr/bin/env python3
"""Runs tovra-sat over the CNF fixtures and the option cases in one table.

usage: run_fixtures.py TOVRA_SAT CNF_DIR EXAMPLES_DIR [DRAT_CHECK]

Each row names the arguments (a fixture name stands for its path, {tmp} for
a scratch folder), an optional fixture fed to standard input, the expected
exit code and a text that standard error (exit code 1) or standard output
must contain. Every SAT answer is checked against the fixture's clauses,
every small UNSAT answer by brute force, and an error must leave standard
output empty: nothing is solved from a file that failed to parse. Every
UNSAT answer is solved again with a text and a binary proof, each checked
by the independent checker DRAT_CHECK; a missing checker fails the run.

Incremental fixtures (.icnf) are checked query by query: each answer by
brute force on the clauses before its 'a' line and its assumptions, each
model against both, each failed set against the assumptions and, with the
clauses, by brute force; the exit code is the last answer's. An error may
follow the answers to the queries before its line, and only those. The
proof of every such run must check step by step, and refute the clauses
when an answer says they are unsatisfiable by themselves.
"""

import os
import re
import subprocess
import sys
import tempfile

# The helper module sits in the source tree; keep its bytecode out of it.
sys.dont_write_bytecode = True
from cli_check import (answer_problem, icnf_answer_problem, input_lines,
                       is_icnf, read_cnf, read_icnf, refuted_by_an_answer,
                       run)
from memory_limits import CASES as MEMORY_CASES

SAT_H = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                     'solver', 'sat.h')
with open(SAT_H) as header:
    VERSION = re.search(r'#define TOVRA_SAT_VERSION "([^"]+)"',
                        header.read()).group(1)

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
    (['proof_needs_many_lemmas.cnf'], None, UNSAT, ''),
    (['queens8.cnf'], None, SAT, ''),
    # Compressed and lenient input
    (['gzip_input_detected_by_its_bytes.cnf.gz'], None, UNSAT, ''),
    (['xz_input_detected_by_its_bytes.cnf.xz'], None, SAT, ''),
    (['gzip_members_read_as_one_input.cnf.gz'], None, SAT, ''),
    (['gzip_data_without_gz_name.cnf'], None, SAT, ''),
    (['byte_order_mark_is_skipped.cnf'], None, SAT, ''),
    (['cr_only_line_ends.cnf'], None, SAT, ''),
    (['satlib_percent_line_ends_the_formula.cnf'], None, SAT, ''),
    (['error_gzip_truncated.cnf.gz'], None, ERROR,
     'error_gzip_truncated.cnf.gz: cannot read: the gzip data ends too early'),
    (['error_xz_corrupt.cnf.xz'], None, ERROR, 'cannot read: corrupt xz data'),
    (['error_bzip2_not_read.cnf.bz2'], None, ERROR, 'cannot read: bzip2 data'),
    (['gzip_zero_padding_is_ignored.cnf.gz'], None, SAT, ''),
    (['error_gzip_checksum_mismatch.cnf.gz'], None, ERROR,
     'error_gzip_checksum_mismatch.cnf.gz: cannot read: corrupt gzip data'),
    (['error_gzip_corrupt_data.cnf.gz'], None, ERROR,
     'error_gzip_corrupt_data.cnf.gz: cannot read: corrupt gzip data'),
    (['error_gzip_trailing_garbage.cnf.gz'], None, ERROR,
     'cannot read: trailing garbage after the gzip data'),
    (['xz_stream_padding_is_ignored.cnf.xz'], None, SAT, ''),
    (['error_xz_trailing_garbage.cnf.xz'], None, ERROR,
     'cannot read: trailing garbage after the xz data'),
    (['error_xz_padding_not_a_multiple_of_four.cnf.xz'], None, ERROR,
     'cannot read: corrupt xz data (padding not a multiple of 4 bytes)'),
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
    # Incremental CNF: answers per query, then errors
    (['query_sees_only_the_clauses_before_it.icnf'], None, SAT, ''),
    (['failed_assumptions_leave_the_formula_usable.icnf'], None, SAT, ''),
    (['both_polarities_assumed_fail_together.icnf'], None, SAT, 'v 2 -2\n'),
    (['variables_named_by_assumptions_only.icnf'], None, SAT, ''),
    (['refuted_formula_has_no_failed_assumptions.icnf'], None, UNSAT,
     's UNSATISFIABLE\nv 0\n'),
    (['inccnf_without_queries_is_solved_once.icnf'], None, SAT, ''),
    (['queries_read_from_gzip.icnf.gz'], None, SAT, ''),
    (['-'], 'failed_assumptions_leave_the_formula_usable.icnf', SAT, ''),
    (['-q', '--check', 'query_sees_only_the_clauses_before_it.icnf'], None,
     SAT, ''),
    (['-n', 'failed_assumptions_leave_the_formula_usable.icnf'], None, SAT,
     ''),
    (['--proof', '-', 'query_sees_only_the_clauses_before_it.icnf'], None,
     ERROR, "line 2: --proof - cannot go with 'p inccnf' input"),
    (['error_query_before_header.icnf'], None, ERROR,
     "line 2: 'a' line before the 'p inccnf' header"),
    (['error_query_in_plain_cnf.cnf'], None, ERROR,
     "line 4: 'a' line in a 'p cnf' formula"),
    (['error_query_not_terminated.icnf'], None, ERROR,
     "line 3: 'a' line not terminated by 0"),
    (['error_query_inside_a_clause.icnf'], None, ERROR,
     "line 5: 'a' line inside the clause of line 3"),
    (['error_literal_beyond_the_solver_limit.icnf'], None, ERROR,
     "line 4: literal '2147483648' exceeds the solver's limit of 1073741823"),
    (['error_answers_stay_before_a_bad_line.icnf'], None, ERROR,
     "line 5: 'x' is not an integer"),
    (['.'], None, ERROR, 'cannot read'),
    # Standard input and options
    (['-'], 'clause_over_several_lines.cnf', SAT, ''),
    ([], 'clause_over_several_lines.cnf', SAT, ''),
    (['-'], 'gzip_input_detected_by_its_bytes.cnf.gz', UNSAT, ''),
    (['-'], 'error_non_integer_token.cnf', ERROR, 'standard input: line 3'),
    (['-q', 'queens8.cnf'], None, SAT, ''),
    (['-n', 'queens8.cnf'], None, SAT, ''),
    (['--quiet', '--no-model', 'pigeons_3_in_2_holes.cnf'], None, UNSAT, ''),
    (['--', 'queens8.cnf'], None, SAT, ''),
    (['--check', 'queens8.cnf'], None, SAT, ''),
    (['--check', '-q', 'pigeons_3_in_2_holes.cnf'], None, UNSAT, ''),
    (['-c', '1000000', '--time-limit=100', 'queens8.cnf'], None, SAT, ''),
    (['-w', '-', 'queens8.cnf'], None, SAT, ''),
    (['-t', 'inf', 'queens8.cnf'], None, SAT, ''),
    (['-t', '1e300', '--cpu-limit', '1e300', 'queens8.cnf'], None, SAT, ''),
    (['--cpu-limit=inf', '--memory-limit', '1000000000', 'queens8.cnf'], None,
     SAT, ''),
    (['-cpu-lim=100', '-mem-lim=1000000000', 'queens8.cnf'], None, SAT, ''),
    (['--profile', 'modern', '--check', 'queens8.cnf'], None, SAT, ''),
    (['--profile=modern', 'pigeons_3_in_2_holes.cnf'], None, UNSAT, ''),
    (['--profile', 'modern', 'failed_assumptions_leave_the_formula_usable.icnf'],
     None, SAT, ''),
    (['--profile', 'default', 'queens8.cnf'], None, SAT, ''),
    (['--profile', 'Modern', 'queens8.cnf'], None, ERROR,
     "unknown profile 'Modern' (default or modern)"),
    (['queens8.cnf', '--profile'], None, ERROR,
     "option '--profile' needs a value"),
    (['--help'], None, 0, 'usage: tovra-sat'),
    (['-h'], None, 0, 'usage: tovra-sat'),
    (['--version'], None, 0, f'tovra-sat {VERSION}\n'),
    (['--bogus', 'queens8.cnf'], None, ERROR, "unknown option '--bogus'"),
    (['queens8.cnf', 'queens8.cnf'], None, ERROR, 'more than one input file'),
    (['-c', '0', 'queens8.cnf'], None, ERROR, "invalid conflict limit '0'"),
    (['--conflict-limit=1x', 'queens8.cnf'], None, ERROR,
     "invalid conflict limit '1x'"),
    (['-t', '-1', 'queens8.cnf'], None, ERROR, "invalid time limit '-1'"),
    (['-t', 'nan', 'queens8.cnf'], None, ERROR, "invalid time limit 'nan'"),
    (['--cpu-limit', '0', 'queens8.cnf'], None, ERROR,
     "invalid CPU-time limit '0'"),
    (['--memory-limit', '1.5', 'queens8.cnf'], None, ERROR,
     "invalid memory limit '1.5'"),
    (['queens8.cnf', '-t'], None, ERROR, "option '-t' needs a value"),
    (['--binary-proof', 'queens8.cnf'], None, ERROR,
     '--binary-proof needs --proof FILE'),
    (['-w', '{tmp}/no/such/folder', 'queens8.cnf'], None, ERROR,
     '{tmp}/no/such/folder: cannot open'),
    (['--proof', '{tmp}/no/such/folder', 'queens8.cnf'], None, ERROR,
     '{tmp}/no/such/folder: cannot open'),
]


def plain_copy(cnf_path, folder):
    """The formula of a fixture as plain DIMACS, for the proof checker,
    whatever compression or line ends the fixture has."""
    var_n, clauses = read_cnf(cnf_path)
    path = os.path.join(folder, 'formula.cnf')
    with open(path, 'w') as f:
        f.write(f'p cnf {var_n} {len(clauses)}\n')
        for clause in clauses:
            f.write(' '.join(map(str, clause + [0])) + '\n')
    return path


def proof_problems(program, drat_check, args, stdin_path, cnf, folder):
    """Solves an UNSAT case again with a text and a binary proof; each must
    leave the answer as it was and convince the checker."""
    problems = []
    formula = plain_copy(cnf, folder)
    for form in ([], ['--binary-proof']):
        proof = os.path.join(folder, 'proof.drat')
        code, out, err = run(program, ['--proof', proof] + form + args,
                             stdin_path)
        if code != UNSAT:
            problems.append(f'with --proof {form}: exit code {code}')
            continue
        checked = subprocess.run([drat_check, formula, proof],
                                 capture_output=True, timeout=60)
        if checked.returncode != 0:
            problems.append(f'proof {form} not verified: '
                            f'{checked.stdout.decode().strip()[:200]}')
    return problems


def icnf_proof_problems(program, drat_check, args, stdin_path, icnf,
                        folder):
    """Solves incremental input again with a text and a binary proof: each
    must leave the answers as they were and check step by step against
    the input's clauses, deriving the empty clause exactly when an answer
    says the clauses alone are unsatisfiable."""
    clauses = [lits for kind, lits in read_icnf(icnf) if kind == 'clause']
    formula = os.path.join(folder, 'formula.cnf')
    with open(formula, 'w') as f:
        var_n = max([abs(x) for c in clauses for x in c] + [0])
        f.write(f'p cnf {var_n} {len(clauses)}\n')
        for clause in clauses:
            f.write(' '.join(map(str, clause + [0])) + '\n')
    # The times in the statistics differ from run to run.
    answers = lambda out: [line for line in out.splitlines()
                           if not line.startswith('c')]
    problems, plain_out = [], run(program, args, stdin_path)[1]
    refuted = refuted_by_an_answer(plain_out)
    for form in ([], ['--binary-proof']):
        proof = os.path.join(folder, 'proof.drat')
        code, out, err = run(program, ['--proof', proof] + form + args,
                             stdin_path)
        if answers(out) != answers(plain_out):
            problems.append(f'with --proof {form}: other answers')
            continue
        checked = subprocess.run([drat_check, formula, proof],
                                 capture_output=True, timeout=60)
        said = checked.stdout.decode()
        steps_only = 'the empty clause is never derived' in said
        if checked.returncode != 0 and (refuted or not steps_only):
            problems.append(f'proof {form} not verified: {said.strip()[:200]}')
        elif checked.returncode == 0 and not refuted:
            problems.append(f'proof {form} refutes clauses no answer refuted')
    return problems


def icnf_answer_file_problem(program, icnf, folder):
    """-w with incremental input: the file gets each s line with its v
    lines, standard output the c and s lines."""
    answer = os.path.join(folder, 'answer.txt')
    code, out, err = run(program, ['-w', answer, icnf])
    plain_code, plain_out, _ = run(program, ['-q', icnf])
    with open(answer) as f:
        written = f.read()
    if code != plain_code or written != plain_out:
        return f'exit code {code}, answer file {written[:200]!r}'
    s_lines = [line for line in out.splitlines() if line.startswith('s ')]
    if [line for line in out.splitlines() if not line.startswith('c')] != \
            s_lines or s_lines != [line for line in written.splitlines()
                                   if line.startswith('s ')]:
        return f'standard output {out[-200:]!r}'
    return None


def answer_file_problem(program, cnf, folder):
    """-w: the file gets the s line and the model, standard output the
    statistics and the s line."""
    answer = os.path.join(folder, 'answer.txt')
    code, out, err = run(program, ['-w', answer, cnf])
    if code != SAT:
        return f'exit code {code}'
    with open(answer) as f:
        written = f.read()
    if any(line.startswith('c') for line in written.splitlines()):
        return 'c lines in the answer file'
    problem = answer_problem(cnf, code, written, stats=False)
    if problem:
        return f'answer file: {problem}'
    if 's SATISFIABLE' not in out.splitlines() or '\nv ' in out:
        return 'standard output lacks the s line or has v lines'
    return answer_problem(cnf, code, out, model=False)


def main(argv):
    if len(argv) not in (4, 5):
        sys.exit(__doc__)
    program, cnf_dir, examples_dir = argv[1:4]
    drat_check = argv[4] if len(argv) == 5 else None
    if not os.access(program, os.X_OK):
        sys.exit(f'{program}: not an executable; build tovra-sat first')

    with tempfile.TemporaryDirectory(prefix='tovra-fixtures-') as tmp:
        failures = fixture_failures(program, cnf_dir, examples_dir,
                                    drat_check, tmp)
    for failure in failures:
        print('FAIL', failure)
    print(f'{len(CASES) - len(failures)} of {len(CASES)} cases passed'
          if not failures else f'{len(failures)} failure(s)')
    return 1 if failures else 0


def answers_before_error_problem(icnf, out, err):
    """The answers a run printed before an error in incremental input:
    those to the queries before the error's line, and only those."""
    line = re.search(r': line (\d+): ', err)
    if line is None:
        return f'answers, then an error without a line: {out[:200]!r}'
    return icnf_answer_problem(icnf, None, out,
                               line_limit=int(line.group(1)) - 1)


def fixture_failures(program, cnf_dir, examples_dir, drat_check, tmp):

    def path_of(arg):
        arg = arg.replace('{tmp}', tmp)
        for folder in (cnf_dir, examples_dir):
            if os.path.isfile(os.path.join(folder, arg)):
                return os.path.join(folder, arg)
        return arg

    failures = []
    for args, stdin, code, text in CASES:
        argv_run = [path_of(a) for a in args]
        stdin_path = path_of(stdin) if stdin else None
        text = text.replace('{tmp}', tmp)
        what = ' '.join(args) + (f' < {stdin}' if stdin else '')
        got, out, err = run(program, argv_run, stdin_path)
        problem = None
        cnf = stdin_path or next(
            (p for p in argv_run if p != '-' and os.path.isfile(p)), None)
        incremental = cnf is not None and is_icnf(cnf)
        if got != code:
            problem = f'exit code {got}, expected {code}'
        elif code == ERROR:
            if out and incremental:
                problem = answers_before_error_problem(cnf, out, err)
            elif out:
                problem = f'standard output not empty: {out[:200]!r}'
            if not problem and text not in err:
                problem = f'standard error lacks {text!r}'
        elif text not in out:
            problem = f'standard output lacks {text!r}'
        elif incremental:
            problem = icnf_answer_problem(cnf, code, out, stats='-q' not in args
                                          and '--quiet' not in args,
                                          model='-n' not in args)
            if not problem and drat_check is None:
                problem = 'no proof checker given'
            elif not problem:
                problem = '; '.join(icnf_proof_problems(
                    program, drat_check, argv_run, stdin_path, cnf, tmp))
        elif code in (SAT, UNSAT):
            problem = answer_problem(cnf, code, out, stats='-q' not in args
                                     and '--quiet' not in args,
                                     model='-n' not in args
                                     and '--no-model' not in args)
        if not problem and code == UNSAT and not incremental:
            if drat_check is None:
                problem = 'no proof checker given'
            else:
                problem = '; '.join(proof_problems(
                    program, drat_check, argv_run, stdin_path, cnf, tmp))
        if problem:
            failures.append(f'{what}: {problem}\n  stderr: {err.strip()[:300]}')

    problem = answer_file_problem(program, path_of('queens8.cnf'), tmp)
    if problem:
        failures.append(f'-w: {problem}')
    problem = icnf_answer_file_problem(
        program, path_of('failed_assumptions_leave_the_formula_usable.icnf'),
        tmp)
    if problem:
        failures.append(f'-w with queries: {problem}')

    # A fixture left out of the tables would never run.
    used = {a for args, stdin, _, _ in CASES for a in args + [stdin or '']}
    used |= {case[1] for case in MEMORY_CASES}
    for name in sorted(os.listdir(cnf_dir)):
        path = os.path.join(cnf_dir, name)
        if name not in used:
            failures.append(f'{name}: fixture not in the table')
        lines = input_lines(path)
        if not lines or not lines[0].startswith('c '):
            failures.append(f'{name}: first line is not a c comment')
    return failures


if __name__ == '__main__':
    sys.exit(main(sys.argv))

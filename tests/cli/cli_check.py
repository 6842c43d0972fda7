"""Independent checks of tovra-sat's answers, shared by the CLI tests.

Nothing here trusts the program under test: formulas are read with a parser
of their own, models are checked clause by clause, and small unsatisfiable
answers are confirmed by trying every assignment.
"""

import bz2
import lzma
import re
import subprocess
import zlib

BRUTE_FORCE_VAR_MAX = 12

# The form the benchmark harness reads statistics in, as in cadical's output.
STAT_PATTERN = r'^(?:c\s+)?{}\s*:\s*(\d+)'


def input_bytes(path):
    """The bytes a DIMACS file stands for: decompressed by its magic bytes,
    as much as decompresses when the data is damaged."""
    with open(path, 'rb') as f:
        data = f.read()
    if data.startswith(b'\x1f\x8b'):
        new_decoder = lambda: zlib.decompressobj(16 + zlib.MAX_WBITS)
    elif data.startswith(b'\xfd7zXZ\x00'):
        new_decoder = lzma.LZMADecompressor
    elif data.startswith(b'BZh'):
        new_decoder = bz2.BZ2Decompressor
    else:
        return data
    out = b''
    # Byte by byte, so that damage late in the data keeps what precedes it;
    # one decoder per gzip member.
    while data:
        decoder, used = new_decoder(), 0
        try:
            while used < len(data) and not decoder.eof:
                out += decoder.decompress(data[used:used + 1])
                used += 1
        except (zlib.error, lzma.LZMAError, OSError):
            return out
        if not decoder.eof:
            return out
        data = decoder.unused_data + data[used:]
    return out


def input_lines(path):
    """The lines of a DIMACS file: a byte-order mark dropped, LF, CRLF and
    lone CR line ends, nothing from a '%' line on (SATLIB's end)."""
    text = input_bytes(path).decode('latin-1')
    if text.startswith('\xef\xbb\xbf'):
        text = text[3:]
    lines = []
    for line in re.split(r'\r\n|\r|\n', text):
        if line.strip().startswith('%'):
            break
        lines.append(line)
    return lines


def read_cnf(path):
    """Return (number of variables, clauses) of a well-formed DIMACS file."""
    var_n, clauses, current = 0, [], []
    for raw in input_lines(path):
        line = raw.strip()
        if not line or line.startswith('c'):
            continue
        if line.startswith('p'):
            var_n = int(line.split()[2])
            continue
        for token in line.split():
            lit = int(token)
            if lit == 0:
                clauses.append(current)
                current = []
            else:
                current.append(lit)
    assert not current, f'{path}: unterminated clause'
    return var_n, clauses


def run(program, args, stdin_path=None, timeout=60):
    stdin = open(stdin_path, 'rb') if stdin_path else subprocess.DEVNULL
    try:
        # A program may come with options of its own, as a list.
        command = program if isinstance(program, list) else [program]
        done = subprocess.run(command + args, stdin=stdin,
                              capture_output=True, timeout=timeout)
    finally:
        if stdin_path:
            stdin.close()
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def model_problem(var_n, clauses, stdout):
    """None when the v lines give every variable once and satisfy every
    clause; otherwise what is wrong."""
    v_lines = [line for line in stdout.splitlines() if line.startswith('v')]
    if not v_lines:
        return 'no v lines'
    if not v_lines[-1].endswith(' 0'):
        return 'the last v line does not end in " 0"'
    tokens = ' '.join(line[1:] for line in v_lines).split()
    if tokens.count('0') != 1:
        return 'the model has a 0 other than the final one'
    values = {}
    for token in tokens[:-1]:
        lit = int(token)
        if abs(lit) > var_n or abs(lit) in values:
            return f'value {lit} is out of range or repeated'
        values[abs(lit)] = lit > 0
    if len(values) != var_n:
        return f'{var_n - len(values)} variable(s) without a value'
    for clause in clauses:
        if not any(values[abs(lit)] == (lit > 0) for lit in clause):
            return f'clause {clause} is not satisfied'
    return None


def satisfiable_by_brute_force(var_n, clauses):
    assert var_n <= BRUTE_FORCE_VAR_MAX
    for bits in range(1 << var_n):
        if all(any(((bits >> (abs(lit) - 1)) & 1) == (lit > 0) for lit in c)
               for c in clauses):
            return True
    return False


def answer_problem(cnf_path, code, stdout, stats=True, model=True):
    """None when a run's exit code, s line, model and statistics agree with
    each other and with the formula; otherwise what is wrong."""
    s_lines = [line for line in stdout.splitlines() if line.startswith('s ')]
    expected_s = {10: 's SATISFIABLE', 20: 's UNSATISFIABLE'}[code]
    if s_lines != [expected_s]:
        return f's lines {s_lines}, expected [{expected_s!r}]'
    lines = stdout.splitlines()
    s_at = lines.index(expected_s)
    if any(not line.startswith('c') for line in lines[:s_at]):
        return 'something other than c lines before the s line'
    if stats:
        for key in ('conflicts', 'decisions', 'propagations', 'time'):
            if not re.search(STAT_PATTERN.format(key), stdout, re.M):
                return f'no "c {key}: N" statistics line'
    elif any(line.startswith('c') for line in lines):
        return 'c lines despite -q'
    var_n, clauses = read_cnf(cnf_path)
    v_lines = [line for line in lines if line.startswith('v')]
    if code == 20 or not model:
        if v_lines:
            return 'v lines where no model belongs'
        if code == 20 and var_n <= BRUTE_FORCE_VAR_MAX \
                and satisfiable_by_brute_force(var_n, clauses):
            return 'UNSATISFIABLE, but brute force finds a model'
        return None
    return model_problem(var_n, clauses, stdout)


# Incremental CNF ------------------------------------------------------------

def is_icnf(path):
    """True when the first line that is no comment is a 'p inccnf' header."""
    for raw in input_lines(path):
        line = raw.strip()
        if line and not line.startswith('c'):
            return line.split()[:2] == ['p', 'inccnf']
    return False


def read_icnf(path, line_limit=None):
    """The clauses and queries of a well-formed incremental CNF file (or of
    its first line_limit lines), in file order: ('clause', literals) and
    ('query', assumptions)."""
    events, current = [], []
    for raw in input_lines(path)[:line_limit]:
        line = raw.strip()
        if not line or line.startswith('c') or line.startswith('p'):
            continue
        if line.startswith('a'):
            assert not current, f'{path}: query inside a clause'
            tokens = [int(t) for t in line[1:].split()]
            assert tokens[-1:] == [0], f'{path}: query without its 0'
            events.append(('query', tokens[:-1]))
            continue
        for lit in map(int, line.split()):
            if lit == 0:
                events.append(('clause', current))
                current = []
            else:
                current.append(lit)
    return events


def queries_of_icnf(events, at_end):
    """(clauses so far, assumptions, variables so far) for each query; with
    at_end, input without a query is one query without assumptions."""
    clauses, queries, var_n = [], [], 0
    for kind, lits in events:
        var_n = max([var_n] + [abs(x) for x in lits])
        if kind == 'clause':
            clauses.append(lits)
        else:
            queries.append((list(clauses), lits, var_n))
    if at_end and not queries:
        queries.append((clauses, [], var_n))
    return queries


def satisfiable_by_brute_force_on_used(clauses):
    """Brute force over the variables the clauses mention, renumbered."""
    used = sorted({abs(x) for c in clauses for x in c})
    assert len(used) <= BRUTE_FORCE_VAR_MAX, 'too many variables to enumerate'
    number = {v: i + 1 for i, v in enumerate(used)}
    renumbered = [[number[abs(x)] * (1 if x > 0 else -1) for x in c]
                  for c in clauses]
    return satisfiable_by_brute_force(len(used), renumbered)


def answer_blocks(stdout):
    """Each answer of a run on incremental input: (status word, its c lines,
    the literals of its v lines without the closing 0, the v lines)."""
    blocks, c_lines, lines = [], [], stdout.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if line.startswith('c'):
            c_lines.append(line)
            continue
        if not line.startswith('s '):
            return None
        v_lines = []
        while i < len(lines) and lines[i].startswith('v'):
            v_lines.append(lines[i])
            i += 1
            if v_lines[-1] == 'v 0':
                break
        tokens = ' '.join(v[1:] for v in v_lines).split()
        blocks.append((line[2:], c_lines, [int(t) for t in tokens[:-1]],
                       v_lines))
        c_lines = []
    return blocks


def query_answer_problem(block, query, stats, model):
    """None when one answer agrees with brute force on its query: a model
    that covers every variable so far and satisfies the clauses so far and
    the assumptions, or a failed set of assumptions that with the clauses
    is unsatisfiable."""
    status, c_lines, lits, v_lines = block
    clauses, assumptions, var_n = query
    if stats != any(re.match(STAT_PATTERN.format('conflicts'), c)
                    for c in c_lines):
        return 'statistics missing' if stats else 'c lines despite -q'
    expected = satisfiable_by_brute_force_on_used(
        clauses + [[x] for x in assumptions])
    if status != ('SATISFIABLE' if expected else 'UNSATISFIABLE'):
        return f's {status}, brute force says {expected}'
    if status == 'SATISFIABLE' and not model:
        return 'v lines despite -n' if v_lines else None
    if v_lines[-1:] != ['v 0']:
        return f'v lines {v_lines[-2:]} do not end in "v 0"'
    if status == 'UNSATISFIABLE':
        if len(v_lines) > 2 or any(x not in assumptions for x in lits):
            return f'failed set {lits} is not one line of assumptions'
        if satisfiable_by_brute_force_on_used(clauses + [[x] for x in lits]):
            return f'failed set {lits}: the clauses with it are satisfiable'
        return None
    values = {abs(x): x > 0 for x in lits}
    if sorted(abs(x) for x in lits) != list(range(1, var_n + 1)):
        return f'the model does not give variables 1 to {var_n} once each'
    for clause in clauses + [[x] for x in assumptions]:
        if not any(values[abs(x)] == (x > 0) for x in clause):
            return f'the model leaves {clause} unsatisfied'
    return None


def icnf_answer_problem(path, code, stdout, stats=True, model=True,
                        line_limit=None):
    """None when a run on incremental input answers each query (those of
    the first line_limit lines, when given) correctly and in order, and
    exits with the last answer's code (10 or 20; code None: an error)."""
    queries = queries_of_icnf(read_icnf(path, line_limit),
                              at_end=line_limit is None)
    blocks = answer_blocks(stdout)
    if blocks is None or len(blocks) != len(queries):
        return (f'{len(blocks) if blocks else "no"} answers for '
                f'{len(queries)} queries')
    for k, (block, query) in enumerate(zip(blocks, queries), 1):
        problem = query_answer_problem(block, query, stats, model)
        if problem:
            return f'query {k}: {problem}'
    last = {'SATISFIABLE': 10, 'UNSATISFIABLE': 20}.get(blocks[-1][0]) \
        if blocks else None
    if code is not None and code != last:
        return f'exit code {code}, the last answer gives {last}'
    return None


def refuted_by_an_answer(stdout):
    """True when an answer says the clauses alone are unsatisfiable."""
    return any(status == 'UNSATISFIABLE' and not lits
               for status, _, lits, _ in answer_blocks(stdout) or [])

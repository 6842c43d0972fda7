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
        done = subprocess.run([program] + args, stdin=stdin,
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

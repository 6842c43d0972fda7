#!/usr/bin/python3
"""Write a large, easy random CNF: the formula of the loading and memory target.

Each clause has 3 literals over distinct random variables and holds at least
one negative literal, so the all-false assignment (the first one a solver
with negative default phases tries) satisfies it: the solve takes no
conflict, and what is measured is reading the file, creating the clauses and
the memory they take. One clause per line; the same seed gives the same file.

    bench/gen_easy_cnf.py > easy.cnf                       # 10^6 x 4*10^6
    bench/gen_easy_cnf.py --vars 2500000 --clauses 10000000 --seed 7 -o f.cnf
"""

import argparse
import random
import sys

CHUNK = 100_000


def easy_clauses(variables, clauses, seed):
    """Yields the clauses as lists of literals."""
    rng = random.Random(seed)
    pick = rng.randrange
    for _ in range(clauses):
        a = pick(variables) + 1
        b = pick(variables) + 1
        while b == a:
            b = pick(variables) + 1
        c = pick(variables) + 1
        while c in (a, b):
            c = pick(variables) + 1
        signs = rng.getrandbits(3)
        if signs == 0b111:  # all positive: negate one of them
            signs ^= 1 << pick(3)
        yield [a if signs & 1 else -a, b if signs & 2 else -b,
               c if signs & 4 else -c]


def write_easy_cnf(out, variables, clauses, seed):
    out.write(f'c easy random 3-CNF: every clause holds a negative literal\n'
              f'c bench/gen_easy_cnf.py --vars {variables} --clauses '
              f'{clauses} --seed {seed}\n'
              f'p cnf {variables} {clauses}\n')
    lines = []
    for clause in easy_clauses(variables, clauses, seed):
        lines.append(f'{clause[0]} {clause[1]} {clause[2]} 0\n')
        if len(lines) == CHUNK:
            out.write(''.join(lines))
            lines = []
    out.write(''.join(lines))


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('--vars', type=int, default=1_000_000)
    p.add_argument('--clauses', type=int, default=4_000_000)
    p.add_argument('--seed', type=int, default=1)
    p.add_argument('-o', '--output', help='the file (default: standard '
                   'output)')
    args = p.parse_args(argv)
    if args.vars < 3 or args.clauses < 0:
        p.error('need at least 3 variables and no negative clause count')
    if args.output:
        with open(args.output, 'w', encoding='ascii') as out:
            write_easy_cnf(out, args.vars, args.clauses, args.seed)
    else:
        write_easy_cnf(sys.stdout, args.vars, args.clauses, args.seed)


if __name__ == '__main__':
    main(sys.argv[1:])

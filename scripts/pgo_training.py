#!/usr/bin/env python3
"""Writes the training formulas of scripts/pgo_build.sh into a folder.

They are generated, not taken from bench/instances, so that the benchmark
figures of a profile-guided build are not measured on what it was trained
on. Seeded: the same formulas on every run. Each takes a fraction of a
second to a few seconds: random 3-SAT near its threshold (both answers),
graph colouring near the threshold, a pigeonhole formula and a miter of
two multiplier circuits.

  scripts/pgo_training.py FOLDER
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from differential import pigeonhole_clauses  # noqa: E402


def write(folder, name, var_n, clauses):
    with open(os.path.join(folder, name + ".cnf"), "w") as out:
        out.write("p cnf %d %d\n" % (var_n, len(clauses)))
        for c in clauses:
            out.write(" ".join(map(str, c)) + " 0\n")


def random_ksat(rng, k, n, ratio):
    clauses = []
    for _ in range(int(n * ratio)):
        vs = rng.sample(range(1, n + 1), k)
        clauses.append([v if rng.random() < 0.5 else -v for v in vs])
    return n, clauses


def colouring(rng, n, k, degree):
    edges = set()
    while len(edges) < int(n * degree / 2):
        a, b = rng.sample(range(n), 2)
        edges.add((min(a, b), max(a, b)))

    def var(v, c):
        return v * k + c + 1

    clauses = [[var(v, c) for c in range(k)] for v in range(n)]
    for a, b in sorted(edges):
        for c in range(k):
            clauses.append([-var(a, c), -var(b, c)])
    return n * k, clauses


def pigeonhole(holes):
    return pigeonhole_clauses(holes + 1, holes)


def multiplier_miter(width):
    """Tseitin clauses of two shift-and-add multipliers, a*b and b*a, with
    their products asked to differ: UNSAT, and hard for its size, with
    the binary and ternary gate clauses and the deep implication chains
    of circuit formulas."""
    next_var = [0]

    def fresh():
        next_var[0] += 1
        return next_var[0]

    clauses = []

    def xor_gate(a, b):
        out = fresh()
        clauses.extend([[-out, a, b], [-out, -a, -b], [out, -a, b],
                        [out, a, -b]])
        return out

    def and_gate(a, b):
        out = fresh()
        clauses.extend([[-out, a], [-out, b], [out, -a, -b]])
        return out

    def or_gate(a, b):
        out = fresh()
        clauses.extend([[out, -a], [out, -b], [-out, a, b]])
        return out

    def add(xs, ys):
        """xs + ys, one bit longer than the longer."""
        out = []
        carry = None
        for i in range(max(len(xs), len(ys))):
            a = xs[i] if i < len(xs) else None
            b = ys[i] if i < len(ys) else None
            bits = [x for x in (a, b, carry) if x is not None]
            if len(bits) == 1:
                out.append(bits[0])
                carry = None
            elif len(bits) == 2:
                out.append(xor_gate(*bits))
                carry = and_gate(*bits)
            else:
                s = xor_gate(bits[0], bits[1])
                out.append(xor_gate(s, bits[2]))
                carry = or_gate(and_gate(bits[0], bits[1]),
                                and_gate(s, bits[2]))
        if carry is not None:
            out.append(carry)
        return out

    def multiply(xs, ys):
        total = [and_gate(x, ys[0]) for x in xs]
        for j in range(1, len(ys)):
            row = [and_gate(x, ys[j]) for x in xs]
            high = add(total[j:], row)
            total = total[:j] + high
        return total

    a = [fresh() for _ in range(width)]
    b = [fresh() for _ in range(width)]
    differ = [xor_gate(p, q) for p, q in zip(multiply(a, b), multiply(b, a))]
    clauses.append(differ)
    return next_var[0], clauses


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261222)
    for i in range(3):
        write(folder, "random3-%d" % i, *random_ksat(rng, 3, 230, 4.26))
    write(folder, "random4", *random_ksat(rng, 4, 90, 9.9))
    write(folder, "colouring", *colouring(rng, 120, 4, 8.6))
    write(folder, "pigeonhole", *pigeonhole(8))
    write(folder, "multipliers", *multiplier_miter(7))


main()

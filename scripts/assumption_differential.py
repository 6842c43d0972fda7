#!/usr/bin/env python3
"""Differential test of solving under assumptions: the library against minisat.

Each seed gives one formula of differential.py (the same five families,
the same seed) and a few solves under random assumption sets, with now and
then a few clauses added between two solves. Assumption sets come in every
size, with repeats and both polarities of one variable; half of them
follow minisat's model of the formula, where it has one, so that large
sets are satisfiable too. The library answers all solves of one seed in
one process, through build/release/bench/incremental_answers, as a host
would; minisat (which has no assumptions on its command line) answers each
on the formula so far with the assumptions as unit clauses.
For every solve:

  - the statuses agree;
  - a model satisfies the formula so far and every assumption;
  - a failed set is a subset of the assumptions, and minisat finds the
    formula with the failed set as units unsatisfiable;
  - an empty failed set comes only with the formula itself unsatisfiable
    (minisat, on the formula alone), which the library then reports as its
    status, and every later solve of the seed is unsatisfiable too.

Seeds replay one by one (--seeds 1234:1235 --keep) and a run resumes from
its log, as with differential.py:

    scripts/assumption_differential.py --seeds 0:100000 -j6
    scripts/assumption_differential.py --seeds 4711:4712 --keep

Needs build/release/bench/incremental_answers (--answers) and minisat on
the path. Prints the counts per family; exits 1 if any solve disagreed or
gave a bad model or failed set, and writes each such seed's incremental CNF
to the failure directory.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

import differential

TIMEOUT = 60.0


# Solves --------------------------------------------------------------------

def assumption_set(rng, var_n, model):
    """Random literals in every size, with the odd repeat and the odd
    complementary pair; half the sets of a satisfiable formula mostly
    follow one of its models, so that large sets can be satisfiable."""
    if var_n == 0:
        return []
    size = rng.choice([0, 1, 1, 2, 3, 3, 4, 6, 8, 12, 20, 40])
    size = min(size, 2 * var_n)
    follow = model is not None and rng.random() < 0.5
    out = []
    for _ in range(size):
        v = rng.randint(1, var_n)
        if follow and v in model and rng.random() < 0.9:
            out.append(v if model[v] else -v)
        else:
            out.append(v if rng.random() < 0.5 else -v)
    if out and rng.random() < 0.1:
        out.insert(rng.randrange(len(out) + 1), rng.choice(out))
    if out and rng.random() < 0.1:
        out.insert(rng.randrange(len(out) + 1), -rng.choice(out))
    return out


def extra_clauses(rng, var_n):
    """A few clauses added between two solves."""
    out = []
    for _ in range(rng.randint(1, 3)):
        k = min(var_n, rng.choice([1, 2, 3, 3]))
        vs = rng.sample(range(1, var_n + 1), k)
        out.append([v if rng.random() < 0.5 else -v for v in vs])
    return out


def session(seed, var_n, model):
    """The steps of a seed's session after its formula: ("clauses", list)
    and ("solve", assumptions). model: minisat's model of the formula, or
    None."""
    rng = random.Random(seed * 1000003 + 17)
    steps = []
    for _ in range(rng.randint(1, 5)):
        if var_n and steps and rng.random() < 0.3:
            steps.append(("clauses", extra_clauses(rng, var_n)))
        steps.append(("solve", assumption_set(rng, var_n, model)))
    return steps


def icnf(var_n, clauses, steps, seed, family):
    lines = ["c assumption differential seed %d (%s), %d variables"
             % (seed, family, var_n), "p inccnf"]
    lines += [" ".join(map(str, c + [0])) for c in clauses]
    for kind, data in steps:
        if kind == "clauses":
            lines += [" ".join(map(str, c + [0])) for c in data]
        else:
            lines.append("a " + " ".join(map(str, data + [0])))
    return "\n".join(lines) + "\n"


def answers_parse(text):
    """Per solve: (status, model or failed list, formula unsatisfiable)."""
    out = []
    for line in text.splitlines():
        if line.startswith("s "):
            status = {"s SATISFIABLE": "SAT",
                      "s UNSATISFIABLE": "UNSAT"}.get(line, "UNKNOWN")
            out.append([status, [], False])
        elif line.startswith(("v ", "f ")) and out:
            out[-1][1] = [int(t) for t in line.split()[1:-1]]
        elif line == "c formula unsatisfiable" and out:
            out[-1][2] = True
    return out


def minisat_status(var_n, clauses, units, scratch, timeout, cache):
    key = tuple(sorted(set(units)))
    if key in cache[len(clauses)]:
        return cache[len(clauses)][key]
    path = os.path.join(scratch, "m.cnf")
    body = clauses + [[u] for u in key]
    with open(path, "w") as f:
        f.write("p cnf %d %d\n" % (var_n, len(body)))
        f.write("".join(" ".join(map(str, c + [0])) + "\n" for c in body))
    code, _ = differential.run(["minisat", "-verb=0", path,
                                os.path.join(scratch, "m.out")], timeout)
    status = "timeout" if code is None else differential.status_of(code)
    cache[len(clauses)][key] = status
    if status == "timeout":
        cache["timeouts"] += 1
    return status


def solve_faults(answer, assumed, var_n, clauses, minisat, formula_unsat):
    """What is wrong with one answer, as a list of messages."""
    status, lits, unsat_for_good = answer
    faults = []
    peer = minisat(assumed)
    if status == "UNKNOWN":
        return ["no answer"]
    if peer in ("SAT", "UNSAT") and peer != status:
        faults.append("%s, minisat %s" % (status, peer))
    if formula_unsat and status != "UNSAT":
        faults.append("%s after the formula was unsatisfiable" % status)
    if status == "SAT":
        model = {abs(x): x > 0 for x in lits}
        # The library knows only the variables that occur.
        fault = differential.model_fault(model, var_n, clauses, False)
        if fault:
            faults.append("model: " + fault)
        false = [a for a in assumed if model.get(abs(a)) != (a > 0)]
        if false:
            faults.append("model falsifies assumption %d" % false[0])
        return faults
    failed = lits
    outside = [x for x in failed if x not in assumed]
    if outside:
        faults.append("failed literal %d is no assumption" % outside[0])
    if not failed:
        if not unsat_for_good:
            faults.append("empty failed set, status not UNSAT")
        if minisat([]) == "SAT":
            faults.append("empty failed set, formula satisfiable")
    elif unsat_for_good:
        faults.append("status UNSAT with a failed set")
    elif minisat(failed) == "SAT":
        faults.append("formula and failed set %s satisfiable" % failed)
    return faults


def check_seed(job):
    seed, options = job
    family, var_n, clauses, _ = differential.formula(seed)
    scratch = tempfile.mkdtemp(prefix="assumption-differential-",
                               dir=options["tmp"])
    base = os.path.join(scratch, "f.cnf")
    with open(base, "w") as f:
        f.write(differential.dimacs(var_n, clauses, seed, family))
    base_status, model = differential.solve_minisat(base, options["timeout"],
                                                    scratch)
    steps = session(seed, var_n, model)
    path = os.path.join(scratch, "f.icnf")
    with open(path, "w") as f:
        f.write(icnf(var_n, clauses, steps, seed, family))
    started = time.monotonic()
    code, out = differential.run([options["answers"], path],
                                 options["timeout"])
    answers = answers_parse(out) if code == 0 else []
    faults = []
    if code != 0:
        faults.append("incremental_answers: %s" % (
            "timeout" if code is None else "exit %s" % code))
    formula = list(clauses)
    cache = {len(formula): {(): base_status}, "timeouts": 0}
    counts = {"solves": 0, "SAT": 0, "UNSAT": 0, "failed": 0}
    formula_unsat = False
    for kind, data in steps:
        if kind == "clauses":
            formula = formula + data
            continue
        cache.setdefault(len(formula), {})
        if counts["solves"] >= len(answers):
            if code == 0:
                faults.append("solve %d has no answer" % counts["solves"])
            break
        answer = answers[counts["solves"]]
        counts["solves"] += 1

        def minisat(units, formula=formula):
            return minisat_status(var_n, formula, units, scratch,
                                  options["timeout"], cache)

        for fault in solve_faults(answer, data, var_n, formula, minisat,
                                  formula_unsat):
            faults.append("solve %d under %s: %s"
                          % (counts["solves"], data, fault))
        if answer[0] in ("SAT", "UNSAT"):
            counts[answer[0]] += 1
        if answer[0] == "UNSAT" and answer[1]:
            counts["failed"] += 1
        formula_unsat = formula_unsat or answer[2]
    elapsed = time.monotonic() - started
    counts["timeouts"] = cache["timeouts"] + (base_status == "timeout")
    if faults or options["keep"]:
        os.makedirs(options["failures"], exist_ok=True)
        shutil.copy(path, os.path.join(options["failures"],
                                       "seed-%d.icnf" % seed))
    shutil.rmtree(scratch, ignore_errors=True)
    result = {"seed": seed, "family": family, "vars": var_n,
              "clauses": len(clauses), "faults": faults,
              "seconds": round(elapsed, 4)}
    result.update(counts)
    return result


# Driver ----------------------------------------------------------------------

def summary(log, seeds):
    rows = differential.logged_results(log, seeds)
    keys = ["formulas", "solves", "SAT", "UNSAT", "failed", "timeouts",
            "faulty"]
    families = {}
    for r in rows.values():
        fam = families.setdefault(r["family"], dict.fromkeys(keys, 0))
        fam["formulas"] += 1
        for key in ("solves", "SAT", "UNSAT", "failed", "timeouts"):
            fam[key] += r.get(key, 0)
        fam["faulty"] += 1 if r["faults"] else 0
    row = "%-11s %9s %8s %8s %8s %8s %9s %7s"
    print(row % ("family", "formulas", "solves", "SAT", "UNSAT", "failed",
                 "timeouts", "faulty"))
    total = dict.fromkeys(keys, 0)
    for name, _ in differential.FAMILIES:
        fam = families.get(name)
        if not fam:
            continue
        for key in keys:
            total[key] += fam[key]
        print(row % tuple([name] + [fam[k] for k in keys]))
    print(row % tuple(["all"] + [total[k] for k in keys]))
    print("(failed: UNSAT answers under assumptions with a nonempty "
          "failed set; timeouts: minisat runs that did not answer, so "
          "that nothing was compared)")
    faulty = sorted(r["seed"] for r in rows.values() if r["faults"])
    for seed in faulty[:20]:
        print("seed %d: %s" % (seed, "; ".join(rows[seed]["faults"])))
    return total, len(set(seeds)) - len(rows)


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seeds", type=differential.seed_range,
                        default=range(0, 100000),
                        help="FIRST:END, END excluded (default 0:100000)")
    parser.add_argument("-j", "--jobs", type=int, default=1,
                        help="seeds checked in parallel")
    parser.add_argument("--answers", default=os.environ.get(
        "TOVRA_INCREMENTAL_ANSWERS", "build/release/bench/incremental_answers"))
    parser.add_argument("--log",
                        default="build/assumption-differential/results.jsonl",
                        help="results, one JSON line per seed; seeds "
                             "already in it are skipped")
    parser.add_argument("--failures",
                        default="build/assumption-differential/failures",
                        help="where failing sessions are written")
    parser.add_argument("--timeout", type=float, default=TIMEOUT,
                        help="seconds per solver run")
    parser.add_argument("--keep", action="store_true",
                        help="write every session to the failure directory")
    args = parser.parse_args()

    for tool in (args.answers, "minisat"):
        if shutil.which(tool) is None:
            sys.exit("assumption differential: %s not found" % tool)
    os.makedirs(os.path.dirname(os.path.abspath(args.log)), exist_ok=True)
    options = {"answers": os.path.abspath(args.answers),
               "timeout": args.timeout, "failures": args.failures,
               "keep": args.keep}
    sys.exit(differential.run_seeds("assumption differential", check_seed,
                                    options, args, 5000, summary))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Differential test at scale: tovra-sat against cadical and minisat.

Each seed gives one formula from one of five families, chosen by the seed:
random k-SAT around the threshold (with duplicate literals, tautologies,
empty clauses and unused variables now and then), pigeonhole, parity
(random XOR systems and Tseitin formulas of random graphs), graph
colouring, and planted satisfiable 3-SAT. Structured formulas get their
variables renamed, their signs flipped and their clauses shuffled by the
seed, so that every seed is a different search. Every formula goes
through all three solvers; their statuses must agree (and match the
family's known status, where it has one), and every model must satisfy
the formula.

Seeds are replayable one by one (--seeds 1234:1235 --keep) and a run is
resumable: each result is appended to the log, and a later run with the
same log skips the seeds it already holds.

    scripts/differential.py --seeds 0:100000 -j4
    scripts/differential.py --seeds 0:20000 -j4 --log build/diff.jsonl

Needs tovra-sat (build/release/tovra-sat, or --tovra / TOVRA_SAT), and
cadical and minisat on the path (apt-get install -y cadical minisat).
Prints the counts per family; exits 1 if any formula found a disagreement
or a bad model, and writes each such formula to the failure directory.
"""

import argparse
import json
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60.0


# Formulas ------------------------------------------------------------------

def random_ksat(rng):
    """Random k-SAT near the satisfiability threshold of its k."""
    k, n_range, ratio_range = rng.choice([
        (3, (10, 90), (3.9, 4.6)),
        (3, (5, 20), (3.0, 6.0)),
        (4, (10, 45), (9.0, 10.8)),
        (5, (10, 30), (19.0, 23.0)),
        (2, (10, 200), (0.8, 1.2)),
        # Large enough for restarts, reductions and simplification.
        (3, (120, 250), (4.1, 4.4)),
    ])
    n = rng.randint(*n_range)
    m = int(n * rng.uniform(*ratio_range))
    clauses = []
    for _ in range(m):
        vs = rng.sample(range(1, n + 1), k)
        clauses.append([v if rng.random() < 0.5 else -v for v in vs])
    var_n = n
    # Input the readers and the solver must take in their stride.
    if rng.random() < 0.1:
        for c in rng.sample(clauses, max(1, len(clauses) // 20)):
            c.append(c[0])
    if rng.random() < 0.1:
        for c in rng.sample(clauses, max(1, len(clauses) // 20)):
            c.append(-c[0])
    if rng.random() < 0.1:
        var_n += rng.randint(1, 10)
    if rng.random() < 0.02:
        clauses.insert(rng.randrange(len(clauses) + 1), [])
    if rng.random() < 0.01:
        clauses = []
    return var_n, clauses, None


def pigeonhole_clauses(pigeons, holes):
    """Each pigeon in a hole, no two in one: (variable count, clauses)."""

    def var(p, h):
        return p * holes + h + 1

    clauses = [[var(p, h) for h in range(holes)] for p in range(pigeons)]
    for h in range(holes):
        for p in range(pigeons):
            for q in range(p + 1, pigeons):
                clauses.append([-var(p, h), -var(q, h)])
    return pigeons * holes, clauses


def pigeonhole(rng):
    """h + 1 pigeons in h holes (UNSAT), or h in h (SAT)."""
    holes = rng.randint(2, 7)
    pigeons = holes + (1 if rng.random() < 0.7 else 0)
    var_n, clauses = pigeonhole_clauses(pigeons, holes)
    return var_n, clauses, pigeons <= holes


def xor_clauses(vs, parity):
    """The clauses of x1 ^ ... ^ xk = parity: each forbids one assignment
    of the wrong parity."""
    out = []
    for mask in range(1 << len(vs)):
        if bin(mask).count("1") % 2 != parity:
            # mask picks the variables that this assignment sets true.
            out.append([-v if mask >> i & 1 else v for i, v in enumerate(vs)])
    return out


def parity(rng):
    if rng.random() < 0.5:
        # A random XOR system around as many equations as variables.
        n = rng.randint(8, 40)
        m = int(n * rng.uniform(0.7, 1.05))
        clauses = []
        for _ in range(m):
            vs = rng.sample(range(1, n + 1), rng.choice([2, 3, 3, 4]))
            clauses += xor_clauses(vs, rng.randint(0, 1))
        return n, clauses, None
    # Tseitin: one variable per edge of a random connected graph, each
    # vertex asks its edges for its charge; an odd total is UNSAT.
    vertices = rng.randint(4, 12)
    edges = [(rng.randrange(v), v) for v in range(1, vertices)]
    extra = rng.randint(vertices // 2, vertices)
    for _ in range(extra):
        a, b = rng.sample(range(vertices), 2)
        edges.append((min(a, b), max(a, b)))
    incident = {v: [] for v in range(vertices)}
    for i, (a, b) in enumerate(edges):
        incident[a].append(i + 1)
        incident[b].append(i + 1)
    if max(len(es) for es in incident.values()) > 8:
        return parity(rng)
    charges = [rng.randint(0, 1) for _ in range(vertices)]
    clauses = []
    for v in range(vertices):
        clauses += xor_clauses(incident[v], charges[v])
    return len(edges), clauses, sum(charges) % 2 == 0


def colouring(rng):
    """k colours for a random graph near the colourability threshold."""
    k = rng.choice([3, 3, 4])
    n = rng.randint(8, 40 if k == 3 else 25)
    degree = (4.69 if k == 3 else 8.4) * rng.uniform(0.7, 1.1)
    m = min(int(n * degree / 2), n * (n - 1) // 2)
    edges = set()
    while len(edges) < m:
        a, b = rng.sample(range(n), 2)
        edges.add((min(a, b), max(a, b)))

    def var(v, c):
        return v * k + c + 1

    clauses = [[var(v, c) for c in range(k)] for v in range(n)]
    if rng.random() < 0.5:
        for v in range(n):
            for c in range(k):
                for d in range(c + 1, k):
                    clauses.append([-var(v, c), -var(v, d)])
    for a, b in sorted(edges):
        for c in range(k):
            clauses.append([-var(a, c), -var(b, c)])
    return n * k, clauses, None


def planted(rng):
    """Random 3-SAT kept satisfied by a hidden assignment."""
    n = rng.randint(20, 150)
    m = int(n * rng.uniform(4.0, 6.0))
    hidden = [None] + [rng.random() < 0.5 for _ in range(n)]
    clauses = []
    while len(clauses) < m:
        vs = rng.sample(range(1, n + 1), 3)
        c = [v if rng.random() < 0.5 else -v for v in vs]
        if any(hidden[abs(x)] == (x > 0) for x in c):
            clauses.append(c)
    return n, clauses, True


FAMILIES = [
    ("random", random_ksat),
    ("pigeonhole", pigeonhole),
    ("parity", parity),
    ("colouring", colouring),
    ("planted", planted),
]


def scrambled(rng, var_n, clauses):
    """The same formula under a renaming, sign flips and a new order."""
    names = list(range(1, var_n + 1))
    rng.shuffle(names)
    flip = [False] + [rng.random() < 0.5 for _ in range(var_n)]

    def rename(x):
        v = names[abs(x) - 1]
        return -v if (x < 0) != flip[abs(x)] else v

    out = [[rename(x) for x in c] for c in clauses]
    for c in out:
        rng.shuffle(c)
    rng.shuffle(out)
    return out


def formula(seed):
    name, generate = FAMILIES[seed % len(FAMILIES)]
    rng = random.Random(seed)
    var_n, clauses, expected = generate(rng)
    if name != "random":
        clauses = scrambled(rng, var_n, clauses)
    return name, var_n, clauses, expected


def dimacs(var_n, clauses, seed, family):
    lines = ["c differential seed %d (%s)" % (seed, family),
             "p cnf %d %d" % (var_n, len(clauses))]
    lines += [" ".join(map(str, c + [0])) for c in clauses]
    return "\n".join(lines) + "\n"


# Solvers -------------------------------------------------------------------

def values_from_v_lines(text):
    model = {}
    for line in text.splitlines():
        if line.startswith("v "):
            for token in line.split()[1:]:
                x = int(token)
                if x != 0:
                    model[abs(x)] = x > 0
    return model


def run(command, timeout):
    """Exit status and standard output, or None for a timeout."""
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, ""
    return done.returncode, done.stdout


def status_of(code):
    return {10: "SAT", 20: "UNSAT"}.get(code, "error %s" % code)


def solve_competition(command, path, timeout):
    """Solvers that answer with an s line and v lines (tovra-sat, cadical)."""
    code, out = run(command + [path], timeout)
    if code is None:
        return "timeout", None
    status = status_of(code)
    return status, values_from_v_lines(out) if status == "SAT" else None


def solve_minisat(path, timeout, scratch):
    result = os.path.join(scratch, "minisat.out")
    code, _ = run(["minisat", "-verb=0", path, result], timeout)
    if code is None:
        return "timeout", None
    status = status_of(code)
    if status != "SAT":
        return status, None
    with open(result) as f:
        lines = f.read().split("\n", 1)
    model = {}
    for token in lines[1].split() if len(lines) > 1 else []:
        x = int(token)
        if x != 0:
            model[abs(x)] = x > 0
    return status, model


def model_fault(model, var_n, clauses, complete):
    """None when the model satisfies every clause (and, if it must be
    complete, gives every declared variable a value)."""
    if complete:
        missing = [v for v in range(1, var_n + 1) if v not in model]
        if missing:
            return "no value for variable %d" % missing[0]
    for i, c in enumerate(clauses):
        if not any(model.get(abs(x)) == (x > 0) for x in c):
            return "clause %d %s is false" % (i, c)
    return None


# One seed ------------------------------------------------------------------

def check_seed(job):
    seed, options = job
    family, var_n, clauses, expected = formula(seed)
    scratch = tempfile.mkdtemp(prefix="differential-", dir=options["tmp"])
    path = os.path.join(scratch, "f.cnf")
    with open(path, "w") as f:
        f.write(dimacs(var_n, clauses, seed, family))
    started = time.monotonic()
    answers = {
        "tovra-sat": solve_competition([options["tovra"], "-q"], path,
                                       options["timeout"]),
        "cadical": solve_competition(["cadical", "-q"], path,
                                     options["timeout"]),
        "minisat": solve_minisat(path, options["timeout"], scratch),
    }
    elapsed = time.monotonic() - started
    faults = []
    for solver, (status, model) in answers.items():
        if status.startswith("error"):
            faults.append("%s: %s" % (solver, status))
        if status == "SAT":
            fault = model_fault(model, var_n, clauses,
                                complete=solver == "tovra-sat")
            if fault:
                faults.append("%s: model: %s" % (solver, fault))
    decided = {s: a[0] for s, a in answers.items()
               if a[0] in ("SAT", "UNSAT")}
    if len(set(decided.values())) > 1:
        faults.append("statuses disagree: %s" % decided)
    if expected is not None:
        want = "SAT" if expected else "UNSAT"
        for solver, status in decided.items():
            if status != want:
                faults.append("%s: %s, but the family is %s"
                              % (solver, status, want))
    if faults or options["keep"]:
        os.makedirs(options["failures"], exist_ok=True)
        shutil.copy(path, os.path.join(options["failures"],
                                       "seed-%d.cnf" % seed))
    shutil.rmtree(scratch, ignore_errors=True)
    return {"seed": seed, "family": family, "vars": var_n,
            "clauses": len(clauses), "tovra": answers["tovra-sat"][0],
            "cadical": answers["cadical"][0],
            "minisat": answers["minisat"][0], "faults": faults,
            "seconds": round(elapsed, 4)}


# Driver ----------------------------------------------------------------------

def seed_range(text):
    first, _, last = text.partition(":")
    return range(int(first), int(last))


def logged_seeds(log):
    done = set()
    if os.path.exists(log):
        with open(log) as f:
            for line in f:
                try:
                    done.add(json.loads(line)["seed"])
                except (ValueError, KeyError):
                    pass  # a line cut short by an interrupted run
    return done


def logged_results(log, seeds):
    """The last logged result of each seed in seeds, by seed."""
    wanted = set(seeds)
    rows = {}
    with open(log) as f:
        for line in f:
            try:
                r = json.loads(line)
            except ValueError:
                continue
            if r["seed"] in wanted:
                rows[r["seed"]] = r
    return rows


def summary(log, seeds):
    rows = logged_results(log, seeds)
    families = {}
    for r in rows.values():
        fam = families.setdefault(r["family"], {
            "formulas": 0, "SAT": 0, "UNSAT": 0, "timeouts": 0,
            "faulty": 0})
        fam["formulas"] += 1
        if r["tovra"] in ("SAT", "UNSAT"):
            fam[r["tovra"]] += 1
        if "timeout" in (r["tovra"], r["cadical"], r["minisat"]):
            fam["timeouts"] += 1
        if r["faults"]:
            fam["faulty"] += 1
    print("%-11s %9s %8s %8s %9s %7s" % ("family", "formulas", "SAT",
                                         "UNSAT", "timeouts", "faulty"))
    total = {"formulas": 0, "SAT": 0, "UNSAT": 0, "timeouts": 0, "faulty": 0}
    for name, _ in FAMILIES:
        fam = families.get(name)
        if not fam:
            continue
        for key in total:
            total[key] += fam[key]
        print("%-11s %9d %8d %8d %9d %7d" % (name, fam["formulas"],
                                             fam["SAT"], fam["UNSAT"],
                                             fam["timeouts"], fam["faulty"]))
    print("%-11s %9d %8d %8d %9d %7d" % ("all", total["formulas"],
                                         total["SAT"], total["UNSAT"],
                                         total["timeouts"], total["faulty"]))
    faulty = sorted(r["seed"] for r in rows.values() if r["faults"])
    for seed in faulty[:20]:
        print("seed %d: %s" % (seed, "; ".join(rows[seed]["faults"])))
    return total, len(set(seeds)) - len(rows)


def run_seeds(name, check, options, args, progress_every, summarise):
    """Checks the seeds of args.seeds not yet in args.log, args.jobs at a
    time, logging each result as a JSON line; prints every fault, the
    progress and summarise's table, and returns the exit status: 1 for a
    fault or a seed without a result."""
    done = logged_seeds(args.log)
    todo = [s for s in args.seeds if s not in done]
    print("%s: %d seeds, %d already logged, %d to run with -j%d"
          % (name, len(args.seeds), len(args.seeds) - len(todo), len(todo),
             args.jobs), flush=True)
    options = dict(options,
                   tmp="/dev/shm" if os.path.isdir("/dev/shm") else None)
    started = time.monotonic()
    with open(args.log, "a") as log, \
            multiprocessing.Pool(args.jobs) as pool:
        jobs = ((s, options) for s in todo)
        for i, result in enumerate(pool.imap_unordered(check, jobs,
                                                       chunksize=8)):
            log.write(json.dumps(result) + "\n")
            if result["faults"]:
                log.flush()
                print("seed %d (%s): %s" % (result["seed"], result["family"],
                                            "; ".join(result["faults"])),
                      flush=True)
            if (i + 1) % progress_every == 0:
                log.flush()
                print("%s: %d of %d, %.0f s" % (
                    name, i + 1, len(todo), time.monotonic() - started),
                    flush=True)
    print("%s: %.0f s for %d formulas" % (
        name, time.monotonic() - started, len(todo)))
    total, missing = summarise(args.log, args.seeds)
    if missing:
        print("%s: %d seeds of the range have no result" % (name, missing))
    return 1 if total["faulty"] or missing else 0


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seeds", type=seed_range, default=range(0, 100000),
                        help="FIRST:END, END excluded (default 0:100000)")
    parser.add_argument("-j", "--jobs", type=int, default=1,
                        help="formulas checked in parallel")
    parser.add_argument("--tovra", default=os.environ.get(
        "TOVRA_SAT", "build/release/tovra-sat"))
    parser.add_argument("--log", default="build/differential/results.jsonl",
                        help="results, one JSON line per seed; seeds "
                             "already in it are skipped")
    parser.add_argument("--failures", default="build/differential/failures",
                        help="where failing formulas are written")
    parser.add_argument("--timeout", type=float, default=TIMEOUT,
                        help="seconds per solver run")
    parser.add_argument("--keep", action="store_true",
                        help="write every formula to the failure directory")
    args = parser.parse_args()

    for tool in (args.tovra, "cadical", "minisat"):
        if shutil.which(tool) is None:
            sys.exit("differential: %s not found" % tool)
    os.makedirs(os.path.dirname(os.path.abspath(args.log)), exist_ok=True)
    options = {"tovra": os.path.abspath(args.tovra), "timeout": args.timeout,
               "failures": args.failures, "keep": args.keep}
    sys.exit(run_seeds("differential", check_seed, options, args, 1000,
                       summary))


if __name__ == "__main__":
    main()

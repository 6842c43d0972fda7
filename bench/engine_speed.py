#!/usr/bin/env python3
"""Engine speed of tovra-sat builds against minisat -no-pre, interleaved.

Runs every instance once per round with each solver in turn (so that the
noise of a shared machine hits all of them alike) and prints, per instance
and in sum, the time, the propagations per second and the peak resident
memory, with ratios to minisat -no-pre. Two or more tovra-sat builds can be
compared: their counters must agree (the search is the same), otherwise the
script says so and exits 1.

  bench/engine_speed.py --ours base=/tmp/old/tovra-sat \\
      --ours new=build/release/tovra-sat --only 'uuf250-0[5-8]|bmc-ibm-12'

Instances are the .cnf.gz files of bench/instances (decompressed once into
a cache folder), or any .cnf files given with --dir.
"""
import argparse
import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COUNTERS = ("conflicts", "decisions", "propagations", "restarts",
            "learnt clauses", "reductions", "deleted clauses")


def instances(args):
    if args.dir:
        names = sorted(f for f in os.listdir(args.dir) if f.endswith(".cnf"))
        return [(n[:-4], os.path.join(args.dir, n)) for n in names]
    source = os.path.join(ROOT, "bench", "instances")
    os.makedirs(args.cache, exist_ok=True)
    out = []
    for name in sorted(os.listdir(source)):
        if not name.endswith(".cnf.gz"):
            continue
        plain = os.path.join(args.cache, name[:-3])
        if not os.path.exists(plain):
            with gzip.open(os.path.join(source, name), "rb") as src, \
                    open(plain + ".part", "wb") as dst:
                shutil.copyfileobj(src, dst)
            os.replace(plain + ".part", plain)
        out.append((name[:-7], plain))
    return out


def run_measured(command, timeout):
    """Wall time (None on a timeout), peak RSS in MB and the output.

    GNU time reports the peak of the solver alone: the rusage of a child
    that python forked would start from python's own resident size.
    """
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        process = subprocess.Popen(
            ["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            start_new_session=True)
        try:
            out, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            return None, 0.0, ""
        elapsed = time.perf_counter() - start
        lines = report.read().split()
        rss = int(lines[-1]) / 1024.0 if lines else 0.0
    return elapsed, rss, out.decode(errors="replace")


def ours_counters(text):
    found = {}
    for name in COUNTERS + ("time",):
        m = re.search(r"^c %s: ([0-9.]+)" % name, text, re.M)
        if m:
            found[name] = m.group(1)
    status = re.search(r"^s (\S+)", text, re.M)
    found["status"] = status.group(1) if status else "?"
    return found


def minisat_counters(text):
    found = {}
    m = re.search(r"^propagations\s*:\s*(\d+)", text, re.M)
    if m:
        found["propagations"] = m.group(1)
    m = re.search(r"^conflicts\s*:\s*(\d+)", text, re.M)
    if m:
        found["conflicts"] = m.group(1)
    m = re.search(r"^(SATISFIABLE|UNSATISFIABLE|INDETERMINATE)", text, re.M)
    found["status"] = m.group(1) if m else "?"
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ours", action="append", default=[],
                        metavar="NAME=PATH", help="a tovra-sat build")
    parser.add_argument("--no-minisat", action="store_true")
    parser.add_argument("--only", default="", help="regex on instance names")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=120.0)
    parser.add_argument("--dir", help="a folder of .cnf files instead")
    parser.add_argument("--cache", default=os.path.join(ROOT, "build",
                                                        "bench-cnf"))
    args = parser.parse_args()
    if not args.ours:
        args.ours = ["ours=" + os.path.join(ROOT, "build", "release",
                                            "tovra-sat")]
    solvers = []
    for entry in args.ours:
        name, _, path = entry.partition("=")
        solvers.append((name, [path, "{file}"], ours_counters))
    if not args.no_minisat:
        solvers.append(("minisat", ["minisat", "-no-pre", "-verb=1",
                                    "{file}"], minisat_counters))

    todo = [(n, p) for n, p in instances(args) if re.search(args.only, n)]
    totals = {s[0]: {"time": 0.0, "par2": 0.0, "props": 0, "solved": 0}
              for s in solvers}
    mismatch = False
    header = "%-24s" % "instance" + "".join(
        "%12s %8s %6s" % (s[0] + " s", "Mprop/s", "MB") for s in solvers)
    print(header)
    for name, path in todo:
        best = {}
        for _ in range(args.rounds):
            for solver, command, parse in solvers:
                line = [a.replace("{file}", path) for a in command]
                elapsed, rss, text = run_measured(line, args.timeout)
                counters = parse(text)
                previous = best.get(solver)
                if previous is None or (elapsed is not None and (
                        previous[0] is None or elapsed < previous[0])):
                    best[solver] = (elapsed, rss, counters)
        row = "%-24s" % name
        reference = None
        for solver, _, _ in solvers:
            elapsed, rss, counters = best[solver]
            props = int(counters.get("propagations", 0))
            if elapsed is None:
                row += "%12s %8s %6.0f" % ("timeout", "-", rss)
                totals[solver]["par2"] += 2 * args.timeout
                continue
            totals[solver]["time"] += elapsed
            totals[solver]["par2"] += elapsed
            totals[solver]["props"] += props
            totals[solver]["solved"] += 1
            row += "%12.3f %8.2f %6.0f" % (elapsed, props / elapsed / 1e6,
                                           rss)
            if solver == "minisat":
                continue
            key = tuple(counters.get(c) for c in COUNTERS + ("status",))
            if reference is None:
                reference = key
            elif key != reference:
                mismatch = True
                row += "  COUNTERS DIFFER"
        print(row, flush=True)
    print()
    base = totals.get("minisat")
    for solver, _, _ in solvers:
        t = totals[solver]
        rate = t["props"] / t["time"] / 1e6 if t["time"] else 0.0
        line = "%-10s solved %3d  time %9.2f s  PAR-2 %9.2f  %6.2f Mprop/s" % (
            solver, t["solved"], t["time"], t["par2"], rate)
        if base and solver != "minisat" and base["time"] and base["par2"]:
            base_rate = base["props"] / base["time"] / 1e6
            line += "  PAR-2 x%.3f  prop/s x%.3f" % (
                t["par2"] / base["par2"], rate / base_rate)
        print(line)
    if len([s for s in solvers if s[0] != "minisat"]) > 1:
        print("time of each build relative to the first:")
        first = totals[solvers[0][0]]["time"]
        for solver, _, _ in solvers:
            if solver != "minisat" and first:
                print("  %-10s x%.4f" % (solver,
                                          totals[solver]["time"] / first))
    if mismatch:
        print("the tovra-sat builds disagree on some counters", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Ctrl-C during a long solve in octave-cli: the solve stops within 0.1 s,
Octave carries on with the next statement, the problem keeps its clauses
(a following solve goes on with it) and a fresh problem is answered.

    interrupt_test.py OCTAVE_CLI MODULE_DIR TEST_DIR

SIGINT goes to octave-cli as a terminal's Ctrl-C would; the statements
come through a pipe, one at a time, as at the prompt."""
import os
import signal
import subprocess
import sys
import time

LATENCY_LIMIT = 0.1  # seconds from SIGINT to the next statement's output
WAIT_LIMIT = 60.0    # anything slower is a hang


def main():
    octave, module_dir, test_dir = sys.argv[1:4]
    proc = subprocess.Popen(
        [octave, "--norc", "--no-history", "--quiet", "--path", module_dir,
         "--path", test_dir],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT, bufsize=0)
    seen = b""

    def send(statement):
        proc.stdin.write(statement.encode() + b"\n")
        proc.stdin.flush()

    def wait_for(marker):
        nonlocal seen
        deadline = time.monotonic() + WAIT_LIMIT
        while marker.encode() not in seen:
            if time.monotonic() > deadline or proc.poll() is not None:
                fail("no '%s' in the output" % marker)
            seen += os.read(proc.stdout.fileno(), 4096)
        at = seen.index(marker.encode()) + len(marker)
        before, seen = seen[:at], seen[at:]
        return before.decode(errors="replace")

    def fail(why):
        proc.kill()
        sys.exit("interrupt_test: %s; output so far:\n%s"
                 % (why, seen.decode(errors="replace")))

    send('C = pigeonhole_clauses(10); sat(0); disp("solving"); '
         'r = sat(1, C); disp("not interrupted")')
    wait_for("solving")
    time.sleep(1.0)  # well inside the solve, which takes minutes
    # Each statement waits for the one before, so the next one is already
    # queued when the interrupt arrives, as a user's next line would be.
    send('disp("after the interrupt")')
    start = time.monotonic()
    proc.send_signal(signal.SIGINT)
    text = wait_for("after the interrupt")
    latency = time.monotonic() - start
    if "not interrupted" in text:
        fail("the solve was not interrupted")
    print("interrupt_test: Ctrl-C to the next statement in %.1f ms"
          % (latency * 1e3))
    if latency > LATENCY_LIMIT:
        fail("took %.3f s, more than %.1f s" % (latency, LATENCY_LIMIT))

    # The problem is still there and goes on under a limit: unknown.
    send('[r, x] = sat(1, {}, struct("conflict_limit", 100)); '
         'printf("kept %d %d\\n", r, numel(x));')
    text = wait_for("kept")
    if "unknown" not in text or not wait_for("\n").startswith(" -1 110"):
        fail("the interrupted problem was not kept")
    # A new problem in the same session is answered.
    send('sat(0); [r, x] = sat(1, [1 -1; 0 1]); '
         'printf("answer %d %s\\n", r, mat2str(x\'));')
    text = wait_for("answer")
    if "satis" not in text or not wait_for("\n").startswith(" 1 [1 1]"):
        fail("the next solve did not answer")
    send("exit")
    proc.wait(timeout=WAIT_LIMIT)
    print("interrupt_test: passed")


if __name__ == "__main__":
    main()

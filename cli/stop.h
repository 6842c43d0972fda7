// What stops a run: SIGINT, SIGTERM, the wall-clock limit (-t) and the
// CPU-time limit (--cpu-limit). Each sets one flag, which the input and
// the output files poll, and asks the solver to stop at its next conflict.
//
// While files are opened, the formula read and the search run, the
// handlers do not restart system calls: an open that waits for a FIFO's
// other end, or a read from a pipe nobody writes, returns at once and its
// caller sees the flag. Once a stop has landed a short repeating timer
// keeps interrupting, so that a signal that came between a caller's look
// at the flag and its system call cannot leave it blocked. The answer is
// written after stops_settle, with restarting handlers, so that a signal
// never makes its writing fail.
#ifndef TOVRA_CLI_STOP_H
#define TOVRA_CLI_STOP_H

#include <csignal>

// Nonzero once a signal or a limit asked the run to stop.
extern volatile std::sig_atomic_t stop_requested;

// Installs the handlers and starts the limits, counted from now (0: none).
// false, with the reason printed, when a limit's timer cannot be set up.
bool stops_start(double wall_seconds, double cpu_seconds);

// After the search: the timers stop and interrupted system calls restart.
// A SIGINT or SIGTERM that already came keeps its default action, so that
// a second one ends the program at once.
void stops_settle();

#endif

/* Running one call of sat under its options: the conflict and time limits,
 * Ctrl-C through the host, and progress lines. */
#ifndef TOVRA_MEX_SOLVE_CONTROL_H
#define TOVRA_MEX_SOLVE_CONTROL_H

#include <chrono>

#include "solve_options.h"

/* The stops of one call of sat before its search. The search has the
 * whole time limit to itself, counted from its own start, as it always
 * had; the passes before it stop once the limit has passed since the call
 * began, so that a call never spends longer on its input than it would
 * let its search run. */
struct call_stop {
  std::chrono::steady_clock::time_point start; // when sat was called
  double time_limit = 0;                       // seconds from start; 0: none
};

/* Between two chunks of the gateway's own long passes (checking and moving
 * the clauses, creating variables), never inside the solver: true when the
 * time limit has passed, or when MATLAB holds a Ctrl-C that it raises once
 * sat returns. A Ctrl-C in Octave is raised here and ends the call of sat
 * (it does not return); what the passes created before it stays. */
bool call_stop_due(const call_stop &stop);

struct solve_result {
  int status;   // SAT_solve's answer
  bool stopped; // a limit or an interrupt ended the search (status UNDEF)
};

/* SAT_solve under the options and the assumptions. On Ctrl-C it raises the
 * host's interrupt and does not return (in MATLAB, where the host raises it
 * once sat returns, it returns as stopped). A stopped search leaves the problem
 * at the root level with every clause kept, and the next solve goes on from
 * there. */
solve_result solve_controlled(const solve_options &options);

#endif

/* Running one solve under its options: the conflict and time limits,
 * Ctrl-C through the host, and progress lines. */
#ifndef TOVRA_MEX_SOLVE_CONTROL_H
#define TOVRA_MEX_SOLVE_CONTROL_H

#include "solve_options.h"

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

/* Refusing, before the solver is asked, problems that cannot fit in the
 * memory the host process can still get: the solver ends the process when
 * an allocation fails, the host with it. */
#ifndef TOVRA_MEX_MEMORY_CHECK_H
#define TOVRA_MEX_MEMORY_CHECK_H

#include "mex.h"

/* The least that creating one variable costs the solver, in bytes: its
 * record, value, trail slot, heap entry and position, and the watch lists
 * of its two literals. The real cost is higher (growth by doubling, the
 * allocator's own overhead), and a lower bound makes the check refuse only
 * what surely cannot fit. */
constexpr double VAR_BYTES_MIN = 32.0;

/* True when var_n more variables may fit; otherwise raises the host error
 * sat_solver:memory and returns false. Where the free memory cannot be
 * found out (no /proc/meminfo, no physical page count) it passes all. */
bool variables_fit_memory(mwSize var_n);

#endif

/* Refusing, before the solver is asked, problems that cannot fit in the
 * memory the host process can still get: the solver ends the process when
 * an allocation fails, the host with it. */
#ifndef TOVRA_MEX_MEMORY_CHECK_H
#define TOVRA_MEX_MEMORY_CHECK_H

#include "mex.h"

/* True when var_n more variables fit, at what the solver says a variable
 * costs at the peak of creating many (SAT_var_bytes_peak), in what the
 * process may still allocate (host_memory_allocatable_bytes); otherwise
 * raises the host error sat_solver:memory and returns false. Where the
 * system does not say (Windows) it passes all. */
bool variables_fit_memory(mwSize var_n);

#endif

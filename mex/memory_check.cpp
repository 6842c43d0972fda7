/*
 * Weighs the solver's peak need for new variables against the memory still allocatable.
 */
#include "memory_check.h"

#include "host_memory.h"
#include "sat.h"

bool variables_fit_memory(mwSize var_n) {
  if (var_n == 0)
    return true;
  // Taken in double, the product of a huge var_n cannot wrap to a small need that passes.
  const double needed =
      static_cast<double>(var_n) * static_cast<double>(SAT_var_bytes_peak());
  const double free_bytes =
      static_cast<double>(host_memory_allocatable_bytes());
  if (needed <= free_bytes)
    return true;
  mexErrMsgIdAndTxt("sat_solver:memory",
                    "\n\r not enough memory for %.0f new variables : at "
                    "least %.0f MB needed, %.0f MB free",
                    static_cast<double>(var_n), needed / 1e6, free_bytes / 1e6);
  // mexErrMsgIdAndTxt does not return, so callers never see this false.
  return false;
}

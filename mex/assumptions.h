/* opts.assumptions: signed literals that hold for one solve, and the
 * failed ones that come back in stats.failed. */
#ifndef TOVRA_MEX_ASSUMPTIONS_H
#define TOVRA_MEX_ASSUMPTIONS_H

#include "mex.h"

struct assumption_list {
  const mxArray *array = nullptr; // null: the option was not given
  mwSize n = 0;                   // literals in it
  mwSize var_n = 0;               // the largest variable assumed
};

/* Takes a real double or integer vector (or an empty array) of nonzero
 * integers from -1073741823 to 1073741823, as a clause of a cell array;
 * otherwise raises sat_solver:options and returns false. Reads every
 * entry; changes nothing. */
bool assumptions_read(const mxArray *value, assumption_list *list);

/* Assumes every literal for the next SAT_solve, after the caller created
 * variables 1 to var_n. */
void assumptions_apply(const assumption_list &list);

/* The failed set of the last solve as a 1-by-n row of signed literals, in
 * the order given (1-by-0 when it is empty). */
mxArray *failed_row_new(void);

#endif

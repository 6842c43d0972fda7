/* The clauses of a solve, as the host hands them over: a clause matrix
 * (dense or sparse; double, logical or integer class) or a cell array of
 * signed-literal rows. Checked whole before anything is created, then moved
 * into the solver in batches. */
#ifndef TOVRA_MEX_CLAUSE_INPUT_H
#define TOVRA_MEX_CLAUSE_INPUT_H

#include "clause_transfer.h"
#include "mex.h"

enum class clause_form { dense, sparse, cell };

struct clause_input {
  const mxArray *array;
  clause_form form;
  mxClassID entry_class; // dense and sparse: the class of the entries
  mwSize var_n;          // variables named: the width of a matrix, the
                         // largest variable of a cell array
  mwSize clause_n;
};

enum class clause_pass {
  done,    // every clause was read (checked, or handed over)
  stopped, // the stop asked; only the clauses before it were handed over
  failed   // a clause buffer could not be allocated
};

/* Fills *input and returns true when the array can be taken; otherwise
 * raises the host error (sat_solver:matrix, :size, :cell or :literal) and
 * returns false. Reads every entry of a cell array, and of a dense matrix
 * only when a row could be too long; changes nothing. */
bool clause_input_accepted(const mxArray *array, clause_input *input);

/* clause_input_accepted under a stop: done when accepted, stopped when the
 * stop ended the check first (nothing was refused, *input is incomplete);
 * the host error is raised as there, and the result is then failed. A
 * cell array's literals go into *copy as well when copy is not null. */
clause_pass clause_input_checked(const mxArray *array, clause_input *input,
                                 const clause_stop &stop, clause_copy *copy);

/* Adds the clauses in order through SAT_clauses_new, exactly as one
 * SAT_clause_new each would, after the caller created variables 1 to
 * var_n. When a batch buffer cannot be allocated (failed) or the stop asks
 * (stopped), the clauses handed over before stay. */
clause_pass clauses_add(const clause_input &input, const clause_stop &stop = {},
                        const clause_copy *copy = nullptr);

#endif

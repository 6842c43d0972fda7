/* The options struct of r = sat(k, M, opts), and the third output. */
#ifndef TOVRA_MEX_SOLVE_OPTIONS_H
#define TOVRA_MEX_SOLVE_OPTIONS_H

#include <stdint.h>

#include "assumptions.h"
#include "mex.h"

struct solve_options {
  double time_limit = 0;       // seconds of search; 0: none
  uint64_t conflict_limit = 0; // conflicts of this solve; 0: none
  bool quiet = false;          // print no verdict
  bool verbose = false;        // print progress lines while searching
  bool reduce = false;         // the model keeps only what the clauses need
  assumption_list assumptions; // for this solve; its array null when absent
  // The search profile of this solve, by name; an accepted one.
  char profile[16] = "default";
};

/* Reads a 1x1 struct whose fields are all among time_limit,
 * conflict_limit, quiet, verbose, reduce, assumptions and profile (a name
 * SAT_profile_set knows); otherwise raises
 * sat_solver:options and returns false. */
bool solve_options_accepted(const mxArray *opts, solve_options *options);

/* The time limit that solve_options_accepted would read from opts (null
 * for none), or 0 when opts has none or a bad one, whose error the full
 * reading raises later. Read before the clauses, so that checking them
 * already counts against the limit. */
double time_limit_peek(const mxArray *opts);

struct solver_stats;

/* A 1x1 struct: one field per solver counter, the difference between
 * after and before, and solve_time in seconds; then failed, when failed is
 * not null (a solve with opts.assumptions). */
mxArray *stats_struct_new(const solver_stats &before, const solver_stats &after,
                          double solve_time, mxArray *failed);

#endif

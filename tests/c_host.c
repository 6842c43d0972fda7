/* A C program linking the library through sat.h alone: the interface,
 * accessors included, must be reachable with C linkage. Exits 0 when the
 * tiny problem {x1 or x2}, {not x1} is solved with x2 true. */
#include <stdio.h>
#include <stdlib.h>

#include "sat.h"

static SAT_lit *buffer(unsigned n, const SAT_lit *lits) {
  SAT_lit *out = malloc(n * sizeof *out);
  for (unsigned i = 0; i < n; ++i)
    out[i] = lits[i];
  return out;
}

int main(void) {
  const SAT_lit either[] = {3, 5};
  const SAT_lit not_x1[] = {2};
  SAT_init();
  SAT_var_new_id(2);
  SAT_clause_new(2, buffer(2, either));
  SAT_clause_new(1, buffer(1, not_x1));
  const int status = SAT_solve();
  const int ok = status == SAT_STATUS_SAT && SAT_var_value(1) == VAL_FALSE &&
                 SAT_lit_true(5) && SAT_initialised();
  SAT_done();
  if (!ok) {
    fprintf(stderr, "c host: unexpected answer (status %d)\n", status);
    return 1;
  }
  return 0;
}

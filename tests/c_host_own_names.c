/* A C host that defines, for its own purposes, names the solver uses
 * inside: it must link against the library and solve, as no internal name
 * reaches it. Exits 0 when (x1 or x2), (not x1) is solved with x2 true and
 * the host's own definitions are the ones it sees. */
#include <stdarg.h>
#include <stdlib.h>

#include "sat.h"

int solver = 7;
static int propagations;
void propagate(void) { ++propagations; }
int decide(void) { return 3; }
unsigned luby(unsigned i) { return i + 1; }
void fatal_error(const char *format, ...) {
  (void)format;
  exit(2);
}

static void add(unsigned n, const SAT_lit *lits) {
  SAT_lit *copy = malloc(n * sizeof *copy);
  if (copy == NULL)
    exit(1);
  for (unsigned i = 0; i < n; ++i)
    copy[i] = lits[i];
  SAT_clause_new(n, copy);
}

int main(void) {
  static const SAT_lit either[] = {3, 5}, not_x1[] = {2};
  SAT_init();
  SAT_var_new_id(2);
  add(2, either);
  add(1, not_x1);
  const int answer = SAT_solve();
  const int model_right = SAT_var_value(2) == VAL_TRUE;
  SAT_done();
  propagate();
  const int own_names =
      solver == 7 && propagations == 1 && decide() == 3 && luby(1) == 2;
  return answer == SAT_STATUS_SAT && model_right && own_names ? 0 : 1;
}

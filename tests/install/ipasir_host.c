/* An IPASIR host as a tool would write one: the formula x1 = x2, asked
 * about twice under assumptions and once without, plus a removable clause
 * through an activation literal. Prints what it learns; check.sh compares
 * that with ipasir_host.expected. */
#include <stdio.h>
#include <string.h>

#include "ipasir.h"

static void clause(void *solver, int a, int b) {
  ipasir_add(solver, a);
  ipasir_add(solver, b);
  ipasir_add(solver, 0);
}

int main(void) {
  void *solver = ipasir_init();
  if (solver == NULL || strncmp(ipasir_signature(), "Tovra-SAT ", 10) != 0)
    return 1;
  clause(solver, -1, 2);
  clause(solver, 1, -2);
  ipasir_assume(solver, 1);
  const int sat = ipasir_solve(solver);
  printf("x1: %d, x2 = %d\n", sat, ipasir_val(solver, 2));
  ipasir_assume(solver, 1);
  ipasir_assume(solver, -2);
  const int unsat = ipasir_solve(solver);
  printf("x1 and not x2: %d, failed %d %d\n", unsat, ipasir_failed(solver, 1),
         ipasir_failed(solver, -2));
  /* Activation literal 3: (not x1 or not 3) holds only while 3 is assumed. */
  clause(solver, -1, -3);
  ipasir_assume(solver, 3);
  ipasir_assume(solver, 2);
  printf("x2 with the clause: %d\n", ipasir_solve(solver));
  ipasir_add(solver, -3);
  ipasir_add(solver, 0);
  ipasir_assume(solver, 2);
  const int sat_again = ipasir_solve(solver);
  printf("x2 without it: %d, x1 = %d\n", sat_again, ipasir_val(solver, 1));
  ipasir_release(solver);
  return 0;
}

// Peak resident memory per declared variable of the solver alone: n
// variables, one unit clause, and (with a second argument) a solve, which
// assigns every variable. Built and run by bench/var_memory.sh.
#include "sat.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
static long hwm_kb() {
  FILE *f = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0)
      kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}
int main(int argc, char **argv) {
  const unsigned n = argc > 1 ? (unsigned)std::atol(argv[1]) : 10000000u;
  const long before = hwm_kb();
  SAT_init();
  SAT_var_new_id(n);
  SAT_lit *one = (SAT_lit *)std::malloc(sizeof(SAT_lit));
  one[0] = 3;
  SAT_clause_new(1, one);
  const int status = argc > 2 ? SAT_solve() : -1;
  const long after = hwm_kb();
  std::printf("%u variables: %.1f bytes each (status %d)\n", n,
              (after - before) * 1024.0 / n, status);
  return 0;
}

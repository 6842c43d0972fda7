/* Many tiny solves under full assumption stacks, through whichever IPASIR
 * library this program is linked with: one planted random formula, then
 * one question after another, each assuming every variable (the planted
 * assignment with a few values flipped, so that some questions are
 * satisfiable and most fail at once). Prints the solves per second, a
 * digest of the answers, which two correct solvers share, and the mean
 * size of the failed sets, which they need not.
 *
 *   ipasir_throughput VARS CLAUSES SOLVES SEED
 *
 * bench/ipasir_throughput.sh builds it against ours and cadical's library
 * and runs the two interleaved. */
#define _POSIX_C_SOURCE 199309L /* clock_gettime */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "ipasir.h"

static uint64_t random_state;

static uint32_t random_below(uint32_t n) {
  uint64_t z = (random_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return (uint32_t)((z ^ (z >> 31)) % n);
}

static double seconds_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

/* Each clause of three literals agrees with the planted assignment in at
 * least one of them, so the formula is satisfiable. */
static void formula_add(void *solver, const int *planted, int var_n,
                        int clause_n) {
  for (int i = 0; i < clause_n; ++i) {
    int lits[3], agrees = 0;
    for (int j = 0; j < 3; ++j) {
      const int var = 1 + (int)random_below((uint32_t)var_n);
      lits[j] = random_below(2) ? var : -var;
      agrees |= lits[j] == planted[var];
    }
    if (!agrees)
      lits[0] = -lits[0];
    for (int j = 0; j < 3; ++j)
      ipasir_add(solver, lits[j]);
    ipasir_add(solver, 0);
  }
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s VARS CLAUSES SOLVES SEED\n", argv[0]);
    return 2;
  }
  const int var_n = atoi(argv[1]), clause_n = atoi(argv[2]);
  const long solve_n = atol(argv[3]);
  random_state = strtoull(argv[4], NULL, 0);
  int *planted = malloc(((size_t)var_n + 1) * sizeof *planted);
  int *assumed = malloc(((size_t)var_n + 1) * sizeof *assumed);
  if (planted == NULL || assumed == NULL)
    return 1;
  for (int v = 1; v <= var_n; ++v)
    planted[v] = random_below(2) ? v : -v;
  void *solver = ipasir_init();
  formula_add(solver, planted, var_n, clause_n);

  long sat_n = 0, failed_n = 0;
  uint64_t digest = 14695981039346656037ull;
  const double start = seconds_now();
  for (long s = 0; s < solve_n; ++s) {
    /* Flipped values: none in one question of four, else one to three. */
    for (int v = 1; v <= var_n; ++v)
      assumed[v] = planted[v];
    const int flip_n = random_below(4) == 0 ? 0 : 1 + (int)random_below(3);
    for (int f = 0; f < flip_n; ++f) {
      const int v = 1 + (int)random_below((uint32_t)var_n);
      assumed[v] = -assumed[v];
    }
    for (int v = 1; v <= var_n; ++v)
      ipasir_assume(solver, assumed[v]);
    const int answer = ipasir_solve(solver);
    digest = (digest ^ (uint64_t)answer) * 1099511628211ull;
    if (answer == 10) {
      ++sat_n;
    } else {
      for (int v = 1; v <= var_n; ++v)
        failed_n += ipasir_failed(solver, assumed[v]);
    }
  }
  const double seconds = seconds_now() - start;
  const long unsat_n = solve_n - sat_n;
  printf("%.1f solves/s, %ld satisfiable, failed sets of %.2f, answers "
         "%016llx (%s)\n",
         (double)solve_n / seconds, sat_n,
         unsat_n > 0 ? (double)failed_n / (double)unsat_n : 0.0,
         (unsigned long long)digest, ipasir_signature());
  ipasir_release(solver);
  free(planted);
  free(assumed);
  return 0;
}

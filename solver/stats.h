/* The solver's statistics counters: one table, one line per counter. They
 * observe the search and never steer it; SAT_init clears them. */
#ifndef TOVRA_SAT_STATS_H
#define TOVRA_SAT_STATS_H

#include <stdint.h>

/* clang-format off */
#define SOLVER_COUNTERS(X)                                         \
  X(conflicts, "conflicts analysed by the search")                 \
  X(decisions, "decisions taken")                                  \
  X(propagations, "trail literals propagated")                     \
  X(restarts, "restarts")                                          \
  X(learnt_clauses, "clauses learnt")                              \
  X(learnt_literals, "literals in learnt clauses after minimising") \
  X(minimised_literals, "literals removed by minimisation")        \
  X(reductions, "halvings of the learnt clauses")                  \
  X(deleted_clauses, "learnt clauses deleted")                     \
  X(simplifications, "root-level simplifications")
/* clang-format on */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct solver_stats {
#define X(name, what) uint64_t name;
  SOLVER_COUNTERS(X)
#undef X
} solver_stats;

#ifdef __cplusplus
}
#endif

#endif

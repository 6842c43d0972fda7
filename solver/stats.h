/* The solver's statistics counters: one table, one line per counter. They
 * observe the search and never steer it; SAT_init clears them.
 *
 * Each row names the counter, says what it counts and gives the figure that
 * makes it meaningful in a report, in terms of the counter and the others:
 *   PER_SECOND()            the counter per second of solving
 *   PER(base, text)         the counter per unit of base
 *   EACH(base, text)        base per unit of the counter
 *   SHARE_OF(whole, text)   the counter as a percentage of whole
 *   SHARE_WITH(rest, text)  the counter as a percentage of itself plus rest
 *   NO_FIGURE()             the bare count
 * SOLVER_COUNTERS(X) calls X(name, what) for each row; a report expands
 * SOLVER_COUNTERS_FIGURED(X), which adds the figure as a third argument.
 * The figure macros need to be defined only where that is expanded. */
#ifndef TOVRA_SAT_STATS_H
#define TOVRA_SAT_STATS_H

#include <stdint.h>

/* clang-format off */
#define SOLVER_COUNTER_ROWS(ROW, X)                                            \
  ROW(X, conflicts, "conflicts analysed by the search", PER_SECOND())         \
  ROW(X, decisions, "decisions taken", PER(conflicts, "per conflict"))        \
  ROW(X, propagations, "trail literals propagated", PER_SECOND())             \
  ROW(X, restarts, "restarts", EACH(conflicts, "conflicts each"))             \
  ROW(X, learnt_clauses, "clauses learnt", PER(conflicts, "per conflict"))    \
  ROW(X, learnt_literals, "literals in learnt clauses after minimising",      \
      PER(learnt_clauses, "per clause"))                                      \
  ROW(X, minimised_literals, "literals removed by minimisation",              \
      SHARE_WITH(learnt_literals, "of the literals analysed"))                \
  ROW(X, reductions, "halvings of the learnt clauses",                        \
      EACH(conflicts, "conflicts each"))                                      \
  ROW(X, deleted_clauses, "learnt clauses deleted",                           \
      SHARE_OF(learnt_clauses, "of the learnt"))                              \
  ROW(X, simplifications, "root-level simplifications", NO_FIGURE())
/* clang-format on */

#define SOLVER_COUNTER_ROW_2(X, name, what, figure) X(name, what)
#define SOLVER_COUNTER_ROW_3(X, name, what, figure) X(name, what, figure)
#define SOLVER_COUNTERS(X) SOLVER_COUNTER_ROWS(SOLVER_COUNTER_ROW_2, X)
#define SOLVER_COUNTERS_FIGURED(X) SOLVER_COUNTER_ROWS(SOLVER_COUNTER_ROW_3, X)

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

// Clause records, ids and their free list, watch registration, the learnt
// list and clause activities. The store holds no policy: its callers decide
// which clauses exist, and clause-database maintenance purges deleted ids
// from the watch vectors and from learnts before any id is handed out again.
#include <cstdlib>

#include "internal.h"

// The records and their activities share one capacity.
static void clause_table_grow(uint32_t m) {
  if (solver.stack_clause_size >= m)
    return;
  const uint32_t k = capacity_grown(solver.stack_clause_size, m);
  solver.stack_clause = static_cast<SAT_clause *>(SAT_REALLOC(
      solver.stack_clause, static_cast<size_t>(k) * sizeof(SAT_clause)));
  solver.clause_activity = static_cast<double *>(SAT_REALLOC(
      solver.clause_activity, static_cast<size_t>(k) * sizeof(double)));
  solver.stack_clause_size = k;
}

// Takes the most recently deleted id, or a fresh one.
static SAT_clause_id clause_id_take(uint32_t n) {
  if (solver.stack_clause_free != 0) {
    // A reused record has no fresh-record limit, but its count must still
    // fit the field; refuse before the list is touched.
    if (n >= CLAUSE_FIELD_LIMIT)
      fatal_error("too many literals in clause\n");
    const SAT_clause_id k = solver.stack_clause_free;
    solver.stack_clause_free = solver.stack_clause[k].n;
    return k;
  }
  ++solver.stack_clause_n;
  if (solver.stack_clause_n == CLAUSE_ID_LIMIT)
    fatal_error("too many clauses\n");
  if (n >= CLAUSE_LITERALS_LIMIT)
    fatal_error("too many literals in clause\n");
  clause_table_grow(solver.stack_clause_n + 1);
  return solver.stack_clause_n;
}

SAT_clause_id clause_new(uint32_t n, SAT_lit *lits, uint8_t learnt,
                         uint8_t watched, uint8_t lemma) {
  const SAT_clause_id k = clause_id_take(n);
  SAT_clause &clause = solver.stack_clause[k];
  clause.n = n & (CLAUSE_FIELD_LIMIT - 1);
  clause.lit = lits;
  clause.learnt = learnt ? 1 : 0;
  if (learnt)
    learnts_push(k);
  clause.deleted = 0;
  solver.clause_activity[k] = 0.0;
  clause.lemma = lemma ? 1 : 0;
  clause.blocker = 0;
  // An input clause may hold literals that a later simplification must
  // strip, and nothing else tells simplify that it has work again.
  if (!learnt)
    solver.simplify_trail_n = SIMPLIFY_DUE;
  const bool registered = watched && n >= 2;
  clause.watched = registered ? 1 : 0;
  if (registered) {
    watch_push(lits[0], k);
    watch_push(lits[1], k);
  }
  return k;
}

void clause_delete(SAT_clause_id k) {
  SAT_clause &clause = solver.stack_clause[k];
  if (clause.deleted)
    return;
  clause.deleted = 1;
  clause.watched = 0;
  // An id beyond the 28-bit link cannot join the free list: it is retired
  // for good rather than linked truncated to some other record.
  if (k < CLAUSE_FIELD_LIMIT) {
    clause.n = solver.stack_clause_free & (CLAUSE_FIELD_LIMIT - 1);
    solver.stack_clause_free = k;
  } else {
    clause.n = 0;
  }
  std::free(clause.lit);
  clause.lit = nullptr;
  clause.learnt = 0;
}

void watch_push(SAT_lit l, SAT_clause_id k) {
  SAT_watch &vector = solver.watch[l];
  if (vector.n == vector.size) {
    vector.size = vector.size == 0 ? 2 : 2 * vector.size;
    vector.Pclause = static_cast<SAT_clause_id *>(
        SAT_REALLOC(vector.Pclause, vector.size * sizeof(SAT_clause_id)));
  }
  vector.Pclause[vector.n++] = k;
}

void learnts_push(SAT_clause_id k) {
  ++solver.learnts_n;
  ARRAY_GROW(solver.learnts, solver.learnts_size, solver.learnts_n);
  solver.learnts[solver.learnts_n - 1] = k;
}

void clause_activity_bump(SAT_clause_id k) {
  double *const activity = solver.clause_activity;
  activity[k] += solver.clause_activity_inc;
  if (activity[k] > CLAUSE_ACTIVITY_LIMIT) {
    for (uint32_t i = 0; i < solver.learnts_n; ++i)
      activity[solver.learnts[i]] *= CLAUSE_ACTIVITY_RESCALE;
    solver.clause_activity_inc *= CLAUSE_ACTIVITY_RESCALE;
    // An input clause is not in learnts. Left above the limit it would
    // rescale again at each of its bumps and drive the increment to 0.
    if (!solver.stack_clause[k].learnt)
      activity[k] *= CLAUSE_ACTIVITY_RESCALE;
  }
}

void clause_activity_decay_step() {
  solver.clause_activity_inc /= solver.clause_activity_decay;
}

void check_watches() {
  const SAT_clause *const clauses = solver.stack_clause;
  for (uint64_t l = 2;
       l < 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2; ++l) {
    const SAT_watch &vector = solver.watch[l];
    assert(vector.n <= vector.size);
    for (uint32_t i = 0; i < vector.n; ++i) {
      [[maybe_unused]] const SAT_clause &clause = clauses[vector.Pclause[i]];
      assert(clause.watched && !clause.deleted && clause.n >= 2);
      assert(clause.lit[0] == l || clause.lit[1] == l);
    }
  }
}

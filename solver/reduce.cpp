// Clause-database maintenance: root-level simplification and halving of the
// learnt clauses. Both end with watch_purge, so when either returns no watch
// vector and no entry of learnts names a deleted clause, and a freed id
// cannot be handed out while a vector still lists it.
#include "internal.h"

namespace tovra {

// Inline in the loops over all clauses, which reach the state as one
// function.
static inline bool locked(SAT_clause_id k) {
  const SAT_lit first = clause_get(k).lit()[0];
  return SAT_lit_value(first) == VAL_TRUE &&
         solver.SAT_stack_var[first >> 1].reason == reason_code_of_id(k);
}

int clause_locked(SAT_clause_id k) { return locked(k); }

// A deleted clause's header stays in the arena, unwatched, until the arena
// is compacted, which comes after this.
void watch_purge() {
  const uint64_t end = 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2;
  for (uint64_t l = 2; l < end; ++l) {
    SAT_watch &vector = solver.watch[l];
    if (vector.n == 0)
      continue;
    uint32_t j = 0;
    for (uint32_t i = 0; i < vector.n; ++i) {
      if (clause_at(vector.Pclause[i]).watched)
        vector.Pclause[j++] = vector.Pclause[i];
    }
    vector.n = j;
  }
}

static void learnts_compact() {
  uint32_t j = 0;
  for (uint32_t i = 0; i < solver.learnts_n; ++i)
    if (!clause_deleted(solver.learnts[i]))
      solver.learnts[j++] = solver.learnts[i];
  solver.learnts_n = j;
}

// Retires the watched clauses that the root-level facts satisfy and strips
// root-false literals from the others. A clause that is the reason of a root
// fact stays as it is.
//
// A pass changes nothing unless a root-level fact or an input clause arrived
// since the previous one: learnt clauses never hold a root-level literal,
// root facts are never undone, and the previous pass retired, stripped and
// purged everything the facts then known allowed. Such a pass is skipped,
// and still counted, being the same pass with its result known.
void simplify() {
  [[maybe_unused]] const uint32_t SAT_level = solver.SAT_level;
  [[maybe_unused]] const int32_t SAT_status = solver.SAT_status;
  [[maybe_unused]] const uint32_t stack_lit_to_propagate =
      solver.stack_lit_to_propagate;
  const uint32_t stack_lit_n = solver.stack_lit_n;
  assert(SAT_level == ROOT_LEVEL);
  assert(SAT_status != SAT_STATUS_UNSAT);
  assert(stack_lit_to_propagate == stack_lit_n);
  solver.stats.simplifications++;
  if (solver.simplify_trail_n == stack_lit_n)
    return;
  solver.simplify_trail_n = stack_lit_n;

  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k))
      continue;
    SAT_clause &clause = clause_get(k);
    if (!clause.watched)
      continue;
    if (locked(k))
      continue;
    SAT_lit *const lit = clause.lit();
    const uint32_t n = clause.n;
    bool satisfied = false;
    for (uint32_t i = 0; i < n && !satisfied; ++i)
      satisfied = SAT_lit_true(lit[i]);
    if (satisfied) {
      proof_delete_clause(k);
      // Input clauses stay in the table, unwatched: the reduced model still
      // has to satisfy them.
      if (clause.learnt)
        clause_delete(k);
      else
        clause.watched = 0;
      continue;
    }
    proof_shorten(n, lit);
    uint32_t j = 0;
    for (uint32_t i = 0; i < n; ++i)
      if (SAT_lit_value_undef(lit[i]))
        lit[j++] = lit[i];
    clause_lits_shrink(k, j);
  }
  learnts_compact();
  watch_purge();
  clause_arena_compact_if_sparse();
}

// A reduction keeps binary and locked learnt clauses whatever their
// activity.
static inline bool learnt_deletable(SAT_clause_id k) {
  return clause_get(k).n > 2 && !locked(k);
}

static void learnt_delete(SAT_clause_id k, uint64_t *deleted) {
  proof_delete_clause(k);
  clause_delete(k);
  ++*deleted;
}

// Deletes the less active half of the learnt clauses, and those of the more
// active half below the average increment, keeping binary and locked ones.
void reduce_learnts() {
  const double threshold =
      solver.clause_activity_inc / static_cast<double>(solver.learnts_n);
  learnts_sort(solver.learnts, solver.learnts_n);
  SAT_clause_id *const learnts = solver.learnts;
  const uint32_t learnts_n = solver.learnts_n;
  SAT_clause_id *i = learnts;
  SAT_clause_id *j = learnts;
  uint64_t deleted = 0;
  for (; i < learnts + learnts_n / 2; ++i) {
    if (solver.clause_activity[*i] < threshold && learnt_deletable(*i))
      learnt_delete(*i, &deleted);
    else
      *j++ = *i;
  }
  assert(i == learnts + learnts_n / 2);
  for (; i < learnts + learnts_n; ++i) {
    if (learnt_deletable(*i))
      learnt_delete(*i, &deleted);
    else
      *j++ = *i;
  }
  solver.learnts_n = static_cast<uint32_t>(j - learnts);
  watch_purge();
  // Every reduction, sparse or not: the clauses came in creation order, and
  // the next thousands of conflicts walk them in watch order. Not at root
  // simplification, which comes before the first conflict: a copy of a
  // large input would double the peak memory of an easy problem.
  clause_arena_compact();
  solver.stats.reductions++;
  solver.stats.deleted_clauses += deleted;
}

} // namespace tovra

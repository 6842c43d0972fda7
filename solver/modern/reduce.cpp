// The modern profile's reduction of the learnt clauses, by tiers of glue.
// Core clauses (glue up to MODERN_GLUE_CORE), binary and locked ones are
// kept for good; a clause that an analysis met since an earlier reduction
// survives this one (tier 2 for two reductions, the local tier for one),
// and a clause none has met, however young, is a candidate. Of the rest, the
// half with the highest glue, and among equal glue the least active, goes.
#include <cstdlib>

#include "modern.h"

namespace tovra {

namespace {

using reduce_key = modern_reduce_key;

// Worst first: higher glue, then lower activity, then the older id. A total
// order, so the result does not depend on the sort.
int reduce_key_cmp(const void *a, const void *b) {
  const reduce_key &x = *static_cast<const reduce_key *>(a);
  const reduce_key &y = *static_cast<const reduce_key *>(b);
  if (x.glue != y.glue)
    return x.glue > y.glue ? -1 : 1;
  if (x.activity != y.activity)
    return x.activity < y.activity ? -1 : 1;
  if (x.id != y.id)
    return x.id < y.id ? -1 : 1;
  return 0;
}

} // namespace

void modern_reduce() {
  modern_state &state = modern();
  modern_clause_slots_grow();
  ARRAY_GROW(state.reduce_keys, state.reduce_keys_size, solver.learnts_n);
  reduce_key *const keys = state.reduce_keys;
  uint32_t candidates = 0;
  for (uint32_t i = 0; i < solver.learnts_n; ++i) {
    const SAT_clause_id k = solver.learnts[i];
    const SAT_clause &clause = clause_get(k);
    // The glue of a clause cannot exceed its size: an id's glue may be
    // that of the clause that held the id before.
    uint32_t glue = state.glue[k];
    if (glue > clause.n)
      state.glue[k] = glue = clause.n;
    if (glue <= MODERN_GLUE_CORE || clause.n <= 2 || clause_locked(k))
      continue;
    if (state.used[k] != 0) {
      --state.used[k];
      continue;
    }
    keys[candidates++] = reduce_key{glue, solver.clause_activity[k], k};
  }
  Tovra_qsort(keys, candidates, sizeof(reduce_key), reduce_key_cmp);
  uint64_t deleted = 0;
  for (uint32_t i = 0; i < candidates / 2; ++i) {
    proof_delete_clause(keys[i].id);
    clause_delete(keys[i].id);
    ++deleted;
  }
  uint32_t j = 0;
  for (uint32_t i = 0; i < solver.learnts_n; ++i)
    if (!clause_deleted(solver.learnts[i]))
      solver.learnts[j++] = solver.learnts[i];
  solver.learnts_n = j;
  watch_purge();
  clause_arena_compact();
  solver.stats.reductions++;
  solver.stats.deleted_clauses += deleted;
}

} // namespace tovra

// Vivification of the modern profile's learnt clauses of tier 2 and the
// core. At the root, the negations of a clause's literals are decided one
// by one: when propagation conflicts, the literals decided so far already
// form a clause; a literal found true ends the clause there; a literal found
// false is left out. Each shorter clause is implied by unit propagation over
// the clauses stored (the vivified one among them), so it goes to the proof
// before the clause it replaces leaves it.
//
// Everything runs at the root, below any assumption: the clauses derived
// hold for the formula itself, and the search decides the assumptions again
// afterwards. The replaced clauses stay stored, and take part in the
// propagations, until the pass ends; then they go all at once, as in a
// reduction, so that no watch names a deleted clause while propagating.
#include <cstdlib>
#include <cstring>

#include "modern.h"

namespace tovra {

namespace {

using vivify_key = modern_reduce_key;

// Best first: lower glue, then higher activity, then the older id.
int vivify_key_cmp(const void *a, const void *b) {
  const vivify_key &x = *static_cast<const vivify_key *>(a);
  const vivify_key &y = *static_cast<const vivify_key *>(b);
  if (x.glue != y.glue)
    return x.glue < y.glue ? -1 : 1;
  if (x.activity != y.activity)
    return x.activity > y.activity ? -1 : 1;
  if (x.id != y.id)
    return x.id < y.id ? -1 : 1;
  return 0;
}

// The learnt clauses worth a try, best first; returns their number.
uint32_t vivify_candidates(modern_state &state) {
  ARRAY_GROW(state.reduce_keys, state.reduce_keys_size, solver.learnts_n);
  vivify_key *const keys = state.reduce_keys;
  uint32_t n = 0;
  for (uint32_t i = 0; i < solver.learnts_n; ++i) {
    const SAT_clause_id k = solver.learnts[i];
    const SAT_clause &clause = clause_get(k);
    const uint32_t glue = state.glue[k];
    if (clause.n <= 2 || glue > MODERN_GLUE_TIER2 || glue > clause.n ||
        state.vivified[k] != 0)
      continue;
    keys[n++] = vivify_key{glue, solver.clause_activity[k], k};
  }
  Tovra_qsort(keys, n, sizeof(vivify_key), vivify_key_cmp);
  return n;
}

uint64_t propagate_counted(SAT_clause_id *conflict) {
  const uint32_t from = solver.stack_lit_to_propagate;
  *conflict = propagate();
  return solver.stack_lit_to_propagate - from;
}

// Stores the shorter clause lits[0..n) in place of clause k, whose
// deletion waits for the end of the pass. Returns false when a unit
// refutes the formula.
bool vivify_replace(modern_state &state, SAT_clause_id k, const SAT_lit *lits,
                    uint32_t n) {
  SAT_lit *const copy = static_cast<SAT_lit *>(SAT_MALLOC(n * sizeof(SAT_lit)));
  std::memcpy(copy, lits, n * sizeof(SAT_lit));
  const SAT_clause_id shorter = clause_new(n, copy, 1, 1, 0);
  proof_add(n, clause_get(shorter).lit());
  modern_clause_slots_grow();
  const uint32_t glue = state.glue[k] < n ? state.glue[k] : n;
  state.glue[shorter] = glue;
  state.used[shorter] = state.used[k];
  state.vivified[shorter] = 1;
  solver.clause_activity[shorter] = solver.clause_activity[k];
  ARRAY_GROW(state.vivify_replaced, state.vivify_replaced_size,
             state.vivify_replaced_n + 1);
  state.vivify_replaced[state.vivify_replaced_n++] = k;
  state.vivified_n++;
  if (n != 1)
    return true;
  lit_assign(clause_get(shorter).lit()[0], shorter);
  solver.simplify_pending = 1;
  SAT_clause_id conflict = CLAUSE_UNDEF;
  state.vivify_propagations += propagate_counted(&conflict);
  return conflict == CLAUSE_UNDEF;
}

// Vivifies clause k at the root; returns false when the formula is refuted.
bool vivify_clause(modern_state &state, SAT_clause_id k) {
  const SAT_clause &clause = clause_get(k);
  const uint32_t n = clause.n;
  ARRAY_GROW(state.vivify_lits, state.vivify_lits_size, n);
  SAT_lit *const lits = state.vivify_lits;
  std::memcpy(lits, clause.lit(), n * sizeof(SAT_lit));
  state.vivified[k] = 1;
  for (uint32_t i = 0; i < n; ++i)
    if (SAT_lit_value(lits[i]) == VAL_TRUE)
      return true;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t value = SAT_lit_value(lits[i]);
    if (value == VAL_FALSE)
      continue;
    lits[kept++] = lits[i];
    if (value == VAL_TRUE)
      break;
    lit_decide(SAT_lit_neg(lits[i]));
    SAT_clause_id conflict = CLAUSE_UNDEF;
    state.vivify_propagations += propagate_counted(&conflict);
    if (conflict != CLAUSE_UNDEF)
      break;
  }
  backtrack(ROOT_LEVEL);
  assert(kept != 0);
  if (kept == n)
    return true;
  return vivify_replace(state, k, lits, kept);
}

// A replaced clause that became the reason of a root literal after a unit
// the pass found stays: it is satisfied, and root simplification will
// take it when it takes the others.
void vivify_replaced_delete(modern_state &state) {
  for (uint32_t i = 0; i < state.vivify_replaced_n; ++i) {
    const SAT_clause_id k = state.vivify_replaced[i];
    if (clause_locked(k))
      continue;
    proof_delete_clause(k);
    clause_delete(k);
  }
  state.vivify_replaced_n = 0;
  uint32_t j = 0;
  for (uint32_t i = 0; i < solver.learnts_n; ++i)
    if (!clause_deleted(solver.learnts[i]))
      solver.learnts[j++] = solver.learnts[i];
  solver.learnts_n = j;
  watch_purge();
  clause_arena_compact();
}

} // namespace

int modern_vivify(uint64_t budget) {
  modern_state &state = modern();
  backtrack(ROOT_LEVEL);
  modern_clause_slots_grow();
  const uint32_t n = vivify_candidates(state);
  // The saved phases are the search's, which the decisions here must not
  // overwrite.
  ARRAY_GROW(state.vivify_phase, state.vivify_phase_size,
             solver.SAT_stack_var_n + 1);
  for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v)
    state.vivify_phase[v] = solver.SAT_stack_var[v].phase;
  const uint64_t start = state.vivify_propagations;
  bool refuted = false;
  for (uint32_t i = 0; i < n && !refuted; ++i) {
    if (state.vivify_propagations - start >= budget)
      break;
    refuted = !vivify_clause(state, state.reduce_keys[i].id);
  }
  for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v)
    solver.SAT_stack_var[v].phase = state.vivify_phase[v];
  if (refuted)
    return status_refuted_set();
  vivify_replaced_delete(state);
  return SAT_STATUS_UNDEF;
}

} // namespace tovra

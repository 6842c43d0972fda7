// Conflict analysis of the modern profile: first UIP and recursive
// minimisation as in the default analysis, with the glue of the learnt
// clause and of every learnt clause the analysis resolves on. The default
// analysis pays for none of it; the marks follow the same discipline (every
// mark set here is in misc_stack and cleared from there).

#include "modern.h"

namespace tovra {

namespace {

// A fresh stamp for one glue count; the stamps start over when they wrap.
uint32_t glue_stamp_next(modern_state &state) {
  if (++state.stamp == 0) {
    for (uint32_t l = 0; l < state.level_stamp_size; ++l)
      state.level_stamp[l] = 0;
    state.stamp = 1;
  }
  return state.stamp;
}

// The number of distinct levels of lits[0..n), all assigned.
uint32_t glue_count(modern_state &state, const SAT_lit *lits, uint32_t n) {
  const uint32_t stamp = glue_stamp_next(state);
  uint32_t *const level_stamp = state.level_stamp;
  uint32_t glue = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t level = SAT_lit_level(lits[i]);
    if (level_stamp[level] != stamp) {
      level_stamp[level] = stamp;
      ++glue;
    }
  }
  return glue;
}

// A learnt clause that takes part in an analysis is used: it survives the
// next reduction, and its glue, recounted, may move it to a better tier.
void learnt_used(modern_state &state, const SAT_clause &clause) {
  if (!clause.learnt)
    return;
  const SAT_clause_id k = clause.id;
  uint32_t glue = state.glue[k];
  if (glue > MODERN_GLUE_CORE) {
    const uint32_t recounted = glue_count(state, clause.lit(), clause.n);
    if (recounted < glue)
      state.glue[k] = glue = recounted;
  }
  state.used[k] = glue <= MODERN_GLUE_TIER2 ? 2 : 1;
}

// As analysis_mark in the default analysis.
uint32_t analysis_mark(const SAT_lit *Plit, uint32_t n, uint32_t SAT_level) {
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size,
             solver.misc_stack_n + n);
  SAT_var_record *const records = solver.SAT_stack_var;
  uint32_t pending = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const SAT_var var = Plit[i] >> 1;
    if (records[var].seen)
      continue;
    assert(SAT_lit_value(Plit[i]) == VAL_FALSE);
    assert(records[var].level > ROOT_LEVEL);
    records[var].seen = 1;
    var_activity_bump(var);
    if (records[var].level == SAT_level)
      ++pending;
    else
      solver.misc_stack[solver.misc_stack_n++] = Plit[i];
  }
  return pending;
}

// Walks back from the conflict to the first UIP and returns it; misc_stack
// holds the lower-level literals from slot 1 on.
SAT_lit analysis_walk_to_uip(modern_state &state, SAT_clause_id conflict) {
  const SAT_clause &first = clause_get(conflict);
  const SAT_lit *Plit = first.lit();
  uint32_t n = first.n;
  clause_activity_bump(conflict);
  learnt_used(state, first);
  const uint32_t SAT_level = solver.SAT_level;
  assert(SAT_level != ROOT_LEVEL);
  solver.misc_stack_n = 1;
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size, 2);
  uint32_t index = solver.stack_lit_n - 1;
  uint32_t pending = 0;
  for (;;) {
    pending += analysis_mark(Plit, n, SAT_level);
    while (!SAT_lit_seen(stack_lit_get(index))) {
      assert(index > 0);
      --index;
    }
    const SAT_lit p = stack_lit_get(index);
    SAT_lit_clear_seen(p);
    if (--pending == 0)
      return p;
    const reason_code code = solver.SAT_stack_var[p >> 1].reason;
    assert(code != CLAUSE_LAZY && "a lazy reason needs its explanation");
    assert(code != CLAUSE_UNDEF);
    const SAT_clause &reason = reason_clause(code);
    clause_activity_bump(reason.id);
    learnt_used(state, reason);
    Plit = reason.lit() + 1;
    n = reason.n - 1;
    assert(p == reason.lit()[0]);
  }
}

} // namespace

void modern_phases_note(uint32_t assigned) {
  modern_state &state = modern();
  const SAT_lit *const trail = solver.stack_lit;
  if (state.stable && assigned > state.target_assigned) {
    for (uint32_t i = 0; i < assigned; ++i)
      state.target_phase[trail[i] >> 1] = static_cast<uint8_t>(trail[i] & 1u);
    state.target_assigned = assigned;
  }
  if (assigned > state.best_assigned) {
    for (uint32_t i = 0; i < assigned; ++i)
      state.best_phase[trail[i] >> 1] = static_cast<uint8_t>(trail[i] & 1u);
    state.best_assigned = assigned;
  }
}

uint32_t modern_analyze(SAT_clause_id conflict) {
  modern_state &state = modern();
  modern_level_slots_grow(solver.SAT_level + 1);
  const SAT_lit uip = analysis_walk_to_uip(state, conflict);
  solver.misc_stack[0] = SAT_lit_neg(uip);
  const uint32_t k = solver.misc_stack_n;
  uint32_t m = 0;
  SAT_lit *const lits = learnt_minimised(k, &m);
  const uint32_t level = learnt_backjump_level(lits, m);
  for (uint32_t i = 1; i < solver.misc_stack_n; ++i)
    SAT_lit_clear_seen(solver.misc_stack[i]);
  const uint32_t glue = glue_count(state, lits, m);

  const SAT_clause_id learnt = clause_new(m, lits, 1, 1, 0);
  proof_add(m, clause_get(learnt).lit());
  solver.stats.learnt_clauses++;
  solver.stats.learnt_literals += m;
  solver.stats.minimised_literals += k - m;
  modern_clause_slots_grow();
  state.glue[learnt] = glue;
  // Born unused: a clause no analysis has met by the next reduction is a
  // candidate there like any other, so that the local tier stays small.
  state.used[learnt] = 0;
  modern_phases_note(solver.stack_level[solver.SAT_level - 1]);
  learnt_assert(learnt, level);
  return glue;
}

} // namespace tovra

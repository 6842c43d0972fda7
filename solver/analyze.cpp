// First-UIP conflict analysis with recursive minimisation. Membership is the
// seen mark of the variable record; every mark set here is recorded in
// misc_stack and cleared from there, with no pass over all variables.
// Outside an analysis exactly the root-level variables carry the mark, so
// root facts never enter a learnt clause and count as explained.
#include <cstring>

#include "internal.h"

namespace tovra {

// misc_stack during one analysis: slot 0 the asserting literal, then the
// learnt literals below the current level in the order first met, then the
// literals that minimisation proved implied (kept marked until the end).
//
// The loops below read and set marks in the variable records directly. Every
// literal they meet comes from a stored clause or the trail, so it has passed
// the accessors' range assertion already; the invariants of the analysis
// itself are asserted here.

static inline bool var_marked(SAT_var var) {
  return solver.SAT_stack_var[var].seen != 0;
}
static inline void var_mark(SAT_var var) { solver.SAT_stack_var[var].seen = 1; }
static inline void var_unmark(SAT_var var) {
  solver.SAT_stack_var[var].seen = 0;
}

// Marks the unmarked literals of Plit[0..n) (all false, none at the root),
// bumps their variables, counts those of the current level and appends the
// others to misc_stack. Returns how many of the current level it marked.
static uint32_t analysis_mark(const SAT_lit *Plit, uint32_t n,
                              uint32_t SAT_level) {
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size,
             solver.misc_stack_n + n);
  uint32_t pending = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const SAT_var var = Plit[i] >> 1;
    if (var_marked(var))
      continue;
    assert(SAT_lit_value(Plit[i]) == VAL_FALSE);
    assert(SAT_var_level(var) > ROOT_LEVEL);
    var_mark(var);
    var_activity_bump(var);
    if (SAT_var_level(var) == SAT_level)
      ++pending;
    else
      solver.misc_stack[solver.misc_stack_n++] = Plit[i];
  }
  return pending;
}

// Resolves backwards along the trail from the conflict clause until one
// marked literal of the current level is left, the first UIP, and returns
// it; misc_stack then holds the lower-level literals from slot 1 on.
static SAT_lit analysis_walk_to_uip(SAT_clause_id clause) {
  const SAT_lit *Plit = clause_get(clause).lit();
  uint32_t n = clause_get(clause).n;
  clause_activity_bump(clause);
  const uint32_t SAT_level = solver.SAT_level;
  assert(SAT_level != ROOT_LEVEL);
  solver.misc_stack_n = 1;
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size,
             solver.misc_stack_n + 1);
  const uint32_t stack_lit_n = solver.stack_lit_n;
  assert(stack_lit_n > 0);
  uint32_t index = stack_lit_n - 1;
  assert(index > 0);

  uint32_t pending = 0; // marked current-level literals not yet walked past
  for (;;) {
    pending += analysis_mark(Plit, n, SAT_level);
    while (!var_marked(stack_lit_get(index) >> 1)) {
      assert(index > 0 && SAT_lit_level(stack_lit_get(index)) == SAT_level);
      --index;
    }
    const SAT_lit p = stack_lit_get(index);
    var_unmark(p >> 1);
    if (--pending == 0)
      return p;
    const reason_code code = solver.SAT_stack_var[p >> 1].reason;
    assert(code != CLAUSE_LAZY && "a lazy reason needs its explanation");
    assert(code != CLAUSE_UNDEF);
    const SAT_clause &reason = reason_clause(code);
    clause_activity_bump(reason.id);
    Plit = reason.lit() + 1;
    n = reason.n - 1;
    assert(SAT_lit_value(*Plit) == VAL_FALSE);
    assert(p == reason.lit()[0]);
  }
}

SAT_lit *learnt_minimised(uint32_t k, uint32_t *m) {
  SAT_lit *const lits = static_cast<SAT_lit *>(SAT_MALLOC(k * sizeof(SAT_lit)));
  solver.clause_lits_pending = lits;
  std::memcpy(lits, solver.misc_stack, k * sizeof(SAT_lit));
  uint32_t abstract_levels = 0;
  for (uint32_t i = 1; i < k; ++i)
    abstract_levels |= 1u << (SAT_lit_level(lits[i]) & 31u);
  // The copy is compacted; misc_stack grows past k with the literals proved
  // implied, which must stay marked for the tests that follow.
  uint32_t j = 1;
  for (uint32_t i = 1; i < k; ++i)
    if (solver.SAT_stack_var[lits[i] >> 1].reason == CLAUSE_UNDEF ||
        lit_essential(lits[i], abstract_levels))
      lits[j++] = lits[i];
  *m = j;
  return lits;
}

uint32_t learnt_backjump_level(SAT_lit *lits, uint32_t m) {
  uint32_t level = ROOT_LEVEL;
  if (m < 2)
    return level;
  uint32_t best = 1;
  for (uint32_t i = 1; i < m; ++i)
    if (SAT_lit_level(lits[i]) > level) {
      level = SAT_lit_level(lits[i]);
      best = i;
    }
  const SAT_lit moved = lits[1];
  lits[1] = lits[best];
  lits[best] = moved;
  return level;
}

// Clears every mark the analysis set: all of them are in misc_stack from
// slot 1 on, the implied literals of minimisation included.
static void analysis_marks_clear() {
  const SAT_lit *const misc_stack = solver.misc_stack;
  assert(!SAT_lit_seen(misc_stack[0]));
  for (uint32_t i = 1; i < solver.misc_stack_n; ++i)
    var_unmark(misc_stack[i] >> 1);
}

void analyze_conflict(SAT_clause_id clause) {
  const SAT_lit uip = analysis_walk_to_uip(clause);
  solver.misc_stack[0] = SAT_lit_neg(uip);
  const uint32_t k = solver.misc_stack_n;
  uint32_t m = 0;
  SAT_lit *lits = learnt_minimised(k, &m);
  const uint32_t level = learnt_backjump_level(lits, m);
  analysis_marks_clear();

  const SAT_clause_id learnt = clause_new(m, lits, 1, 1, 0);
  proof_add(m, clause_get(learnt).lit());
  solver.stats.learnt_clauses++;
  solver.stats.learnt_literals += m;
  solver.stats.minimised_literals += k - m;
  learnt_assert(learnt, level);
}

void learnt_assert(SAT_clause_id clause, uint32_t level) {
  const SAT_clause &learnt = clause_get(clause);
  const uint32_t n = learnt.n;
  assert(n != 0 || level == ROOT_LEVEL);
  assert(n != 1 || level == ROOT_LEVEL);
  const SAT_lit *const lit = learnt.lit();
  if (n == 0) {
    backtrack(level);
    return;
  }
  if (n == 1) {
    backtrack(level);
    lit_assign(lit[0], clause);
    return;
  }
  assert(SAT_lit_value(lit[0]) == VAL_FALSE);
  assert(SAT_lit_value(lit[1]) == VAL_FALSE);
  assert(SAT_lit_level(lit[1]) < SAT_lit_level(lit[0]));
  assert(SAT_lit_level(lit[1]) == level);
  backtrack(level);
  assert(SAT_lit_value_undef(lit[0]));
  lit_assign(lit[0], clause);
}

// The body of lit_essential_step, inline in the minimisation loop so that
// the loop reaches the state as one function.
static inline int essential_step(SAT_lit lit, uint32_t abstract_levels) {
  const reason_code code = solver.SAT_stack_var[lit >> 1].reason;
  assert(code != CLAUSE_LAZY && "a lazy reason needs its explanation");
  assert(code != CLAUSE_UNDEF);
  const SAT_clause *const Pclause = &reason_clause(code);
  const uint32_t n = Pclause->n;
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size,
             solver.misc_stack_n + n);
  assert(Pclause->lit()[0] == SAT_lit_neg(lit));
  SAT_lit *const misc_stack = solver.misc_stack;
  for (uint32_t i = 1; i < n; ++i) {
    const SAT_lit q = Pclause->lit()[i];
    // q is false (its clause is the reason of lit), so its record holds
    // its reason and level.
    SAT_var_record &record = solver.SAT_stack_var[q >> 1];
    if (record.seen)
      continue;
    if (record.reason == CLAUSE_UNDEF ||
        !(abstract_levels & (1u << (record.level & 31u))))
      return 1;
    record.seen = 1;
    misc_stack[solver.misc_stack_n++] = q;
  }
  return 0;
}

// misc_stack above its length at the call is a first-in first-out work
// list of literals still to be explained.
int lit_essential(SAT_lit lit, uint32_t abstract_levels) {
  const uint32_t top = solver.misc_stack_n;
  bool blocked = essential_step(lit, abstract_levels);
  for (uint32_t i = top; !blocked && i < solver.misc_stack_n; ++i)
    blocked = essential_step(solver.misc_stack[i], abstract_levels);
  if (!blocked)
    return 0;
  for (uint32_t i = top; i < solver.misc_stack_n; ++i)
    var_unmark(solver.misc_stack[i] >> 1);
  solver.misc_stack_n = top;
  return 1;
}

int lit_essential_step(SAT_lit lit, uint32_t abstract_levels) {
  return essential_step(lit, abstract_levels);
}

} // namespace tovra

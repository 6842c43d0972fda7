// First-UIP conflict analysis with recursive minimisation. Membership is the
// seen mark of the variable record; every mark set here is recorded in
// misc_stack and cleared from there, with no pass over all variables.
// Outside an analysis exactly the root-level variables carry the mark, so
// root facts never enter a learnt clause and count as explained.
#include <cstring>

#include "internal.h"

// misc_stack during one analysis: slot 0 the asserting literal, then the
// learnt literals below the current level in the order first met, then the
// literals that minimisation proved implied (kept marked until the end).
void analyze_conflict(SAT_clause_id clause) {
  const SAT_lit *Plit = solver.stack_clause[clause].lit;
  uint32_t n = solver.stack_clause[clause].n;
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
  SAT_lit p;
  for (;;) {
    ARRAY_GROW(solver.misc_stack, solver.misc_stack_size,
               solver.misc_stack_n + n);
    for (uint32_t i = 0; i < n; ++i) {
      if (SAT_lit_seen(Plit[i]))
        continue;
      const SAT_var var = Plit[i] >> 1;
      assert(SAT_lit_value(Plit[i]) == VAL_FALSE);
      assert(SAT_var_level(var) > ROOT_LEVEL);
      SAT_var_set_seen(var);
      var_activity_bump(var);
      if (SAT_var_level(var) == SAT_level)
        ++pending;
      else
        solver.misc_stack[solver.misc_stack_n++] = Plit[i];
    }
    while (!SAT_lit_seen(stack_lit_get(index))) {
      assert(index > 0 && SAT_lit_level(stack_lit_get(index)) == SAT_level);
      --index;
    }
    p = stack_lit_get(index);
    SAT_lit_clear_seen(p);
    if (--pending == 0)
      break;
    clause = SAT_lit_reason(p);
    assert(clause != CLAUSE_LAZY && "a lazy reason needs its explanation");
    clause_activity_bump(clause);
    const SAT_clause *const stack_clause = solver.stack_clause;
    Plit = stack_clause[clause].lit + 1;
    n = stack_clause[clause].n - 1;
    assert(SAT_lit_value(*Plit) == VAL_FALSE);
    assert(clause != CLAUSE_UNDEF && p == stack_clause[clause].lit[0]);
  }
  solver.misc_stack[0] = SAT_lit_neg(p);

  const uint32_t k = solver.misc_stack_n;
  SAT_lit *lits = static_cast<SAT_lit *>(SAT_MALLOC(k * sizeof(SAT_lit)));
  std::memcpy(lits, solver.misc_stack, k * sizeof(SAT_lit));
  uint32_t abstract_levels = 0;
  for (uint32_t i = 1; i < k; ++i)
    abstract_levels |= 1u << (SAT_lit_level(lits[i]) & 31u);

  // The copy is compacted; misc_stack grows past k with the literals proved
  // implied, which must stay marked for the tests that follow.
  uint32_t m = 1;
  for (uint32_t i = 1; i < k; ++i)
    if (SAT_lit_reason(lits[i]) == CLAUSE_UNDEF ||
        lit_essential(lits[i], abstract_levels))
      lits[m++] = lits[i];

  uint32_t level = ROOT_LEVEL;
  if (m >= 2) {
    uint32_t best = 1;
    for (uint32_t i = 1; i < m; ++i)
      if (SAT_lit_level(lits[i]) > level) {
        level = SAT_lit_level(lits[i]);
        best = i;
      }
    const SAT_lit moved = lits[1];
    lits[1] = lits[best];
    lits[best] = moved;
  }

  const SAT_lit *const misc_stack = solver.misc_stack;
  assert(!SAT_lit_seen(misc_stack[0]));
  for (uint32_t i = 1; i < solver.misc_stack_n; ++i)
    SAT_lit_clear_seen(misc_stack[i]);

  lits = static_cast<SAT_lit *>(SAT_REALLOC(lits, m * sizeof(SAT_lit)));
  const SAT_clause_id learnt = clause_new(m, lits, 1, 1, 0);
  if (solver.proof_fn != nullptr)
    proof_add(m, lits);
  solver.stats.learnt_clauses++;
  solver.stats.learnt_literals += m;
  solver.stats.minimised_literals += k - m;
  learnt_assert(learnt, level);
}

void learnt_assert(SAT_clause_id clause, uint32_t level) {
  const SAT_clause *const stack_clause = solver.stack_clause;
  assert(stack_clause[clause].n != 0 || level == ROOT_LEVEL);
  assert(stack_clause[clause].n != 1 || level == ROOT_LEVEL);
  const uint32_t n = stack_clause[clause].n;
  if (n == 0) {
    backtrack(level);
    return;
  }
  if (n == 1) {
    backtrack(level);
    lit_assign(stack_clause[clause].lit[0], clause);
    return;
  }
  assert(SAT_lit_value(stack_clause[clause].lit[0]) == VAL_FALSE);
  assert(SAT_lit_value(stack_clause[clause].lit[1]) == VAL_FALSE);
  assert(SAT_lit_level(stack_clause[clause].lit[1]) <
         SAT_lit_level(stack_clause[clause].lit[0]));
  assert(SAT_lit_level(stack_clause[clause].lit[1]) == level);
  backtrack(level);
  assert(SAT_lit_value_undef(stack_clause[clause].lit[0]));
  lit_assign(stack_clause[clause].lit[0], clause);
}

// misc_stack above its length at the call is a first-in first-out work
// list of literals still to be explained.
int lit_essential(SAT_lit lit, uint32_t abstract_levels) {
  const uint32_t top = solver.misc_stack_n;
  bool blocked = lit_essential_step(lit, abstract_levels);
  for (uint32_t i = top; !blocked && i < solver.misc_stack_n; ++i)
    blocked = lit_essential_step(solver.misc_stack[i], abstract_levels);
  if (!blocked)
    return 0;
  for (uint32_t i = top; i < solver.misc_stack_n; ++i)
    SAT_lit_clear_seen(solver.misc_stack[i]);
  solver.misc_stack_n = top;
  return 1;
}

int lit_essential_step(SAT_lit lit, uint32_t abstract_levels) {
  assert(SAT_lit_reason(lit) != CLAUSE_LAZY &&
         "a lazy reason needs its explanation");
  const SAT_clause *const Pclause = &solver.stack_clause[SAT_lit_reason(lit)];
  assert(SAT_lit_reason(lit) != CLAUSE_UNDEF);
  const uint32_t n = Pclause->n;
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size,
             solver.misc_stack_n + n);
  assert(Pclause->lit[0] == SAT_lit_neg(lit));
  SAT_lit *const misc_stack = solver.misc_stack;
  for (uint32_t i = 1; i < n; ++i) {
    const SAT_lit q = Pclause->lit[i];
    if (SAT_lit_seen(q))
      continue;
    if (SAT_lit_reason(q) == CLAUSE_UNDEF ||
        !(abstract_levels & (1u << (SAT_lit_level(q) & 31u))))
      return 1;
    SAT_lit_set_seen(q);
    misc_stack[solver.misc_stack_n++] = q;
  }
  return 0;
}

// Clauses entering from outside: input clauses, lemmas and lazy
// explanations. A clause is normalised against the root-level assignment
// and fitted in at whatever level the solver stands, so clauses can be
// added before the first solve and between solves.
#include <cstdint>
#include <cstdlib>

#include "internal.h"

namespace tovra {

// The difference of two values below 2^31, as a comparator result.
static int difference(uint32_t a, uint32_t b) {
  return static_cast<int>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}

// Normalising order: by variable, the negative literal first. Duplicates
// and complementary pairs end up next to each other.
int lit_cmp(const void *a, const void *b) {
  const SAT_lit x = *static_cast<const SAT_lit *>(a);
  const SAT_lit y = *static_cast<const SAT_lit *>(b);
  if ((x >> 1) != (y >> 1))
    return difference(x >> 1, y >> 1);
  if (x == y)
    return 0;
  return (x & 1u) == 0 ? -1 : 1;
}

// 0 true, 1 unassigned, 2 false.
static int watch_group(SAT_lit lit) {
  const uint8_t value = SAT_lit_value(lit);
  return value == VAL_TRUE ? 0 : value == VAL_FALSE ? 2 : 1;
}

// Watch order: true literals (lowest level first), unassigned ones (by
// variable), false ones (most recently falsified first). lit[0] and lit[1]
// are then the best watches.
int lit_cmp_watch(const void *a, const void *b) {
  const SAT_lit x = *static_cast<const SAT_lit *>(a);
  const SAT_lit y = *static_cast<const SAT_lit *>(b);
  const int gx = watch_group(x);
  const int gy = watch_group(y);
  if (gx != gy)
    return gx < gy ? -1 : 1;
  if (gx == 0)
    return difference(SAT_lit_level(x), SAT_lit_level(y));
  if (gx == 1)
    return difference(x >> 1, y >> 1);
  return difference(SAT_lit_level(y), SAT_lit_level(x));
}

static bool lit_true_at_root(SAT_lit lit) {
  return SAT_lit_true(lit) && SAT_lit_level(lit) == ROOT_LEVEL;
}

static bool lit_false_at_root(SAT_lit lit) {
  return SAT_lit_value(lit) == VAL_FALSE && SAT_lit_level(lit) == ROOT_LEVEL;
}

// Literals 0 and 1 belong to VAR_UNDEF and never stand in a clause.
static void check_no_undef_literal([[maybe_unused]] const SAT_lit *lits,
                                   uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    assert(lits[i] > 1 && "literals 0 and 1 are not in clauses");
}

// Puts a stored clause of count k in place at the current level: as a root
// fact, a conflict to analyse, a unit at the level of a[1], or nothing.
static void clause_fit(SAT_clause_id id, uint32_t k) {
  if (k == 0) {
    backtrack(ROOT_LEVEL);
    solver.SAT_status = SAT_STATUS_UNSAT;
    return;
  }
  const SAT_lit *const a = clause_get(id).lit();
  if (k == 1) {
    backtrack(ROOT_LEVEL);
    lit_assign(a[0], id);
    return;
  }
  if (SAT_lit_value(a[1]) != VAL_FALSE)
    return;
  const uint32_t level1 = SAT_lit_level(a[1]);
  if (SAT_lit_true(a[0]) && SAT_lit_level(a[0]) <= level1)
    return;
  if (SAT_lit_value(a[0]) == VAL_FALSE && SAT_lit_level(a[0]) == level1) {
    backtrack(SAT_lit_level(a[0]));
    [[maybe_unused]] const uint32_t SAT_level = solver.SAT_level;
    assert(SAT_level != ROOT_LEVEL);
    analyze_conflict(id);
    return;
  }
  backtrack(level1);
  lit_assign(a[0], id);
}

SAT_clause_id clause_add(uint32_t n, SAT_lit *lits, uint8_t lemma) {
  solver.clause_lits_pending = lits;
  if (solver.SAT_status == SAT_STATUS_UNSAT) {
    clause_lits_release(lits);
    return CLAUSE_UNDEF;
  }
  solver.SAT_status = SAT_STATUS_UNDEF;
  if (n == 0) {
    clause_lits_release(lits);
    const SAT_clause_id id = clause_new(0, nullptr, 0, 0, 0);
    status_refuted_set();
    return id;
  }
  Tovra_qsort(lits, n, sizeof(SAT_lit), lit_cmp);
  // Sorted by variable, a literal of VAR_UNDEF would come first.
  check_no_undef_literal(lits, 1);
  if (lit_true_at_root(lits[0])) {
    clause_lits_release(lits);
    return CLAUSE_UNDEF;
  }
  uint32_t j = 1;
  for (uint32_t i = 1; i < n; ++i) {
    const SAT_lit last = lits[j - 1];
    if (lits[i] == last)
      continue;
    if ((lits[i] >> 1) == (last >> 1) || lit_true_at_root(lits[i])) {
      clause_lits_release(lits);
      return CLAUSE_UNDEF;
    }
    lits[j++] = lits[i];
  }
  uint32_t k = 0;
  for (uint32_t i = 0; i < j; ++i)
    if (!lit_false_at_root(lits[i]))
      lits[k++] = lits[i];
  Tovra_qsort(lits, k, sizeof(SAT_lit), lit_cmp_watch);
  const SAT_clause_id id = clause_new(k, lits, 0, 1, lemma);
  // A clause that lost root-false literals is derived, not given: a proof
  // checker knows only the form in the input. The empty form is the proof's
  // last step.
  if (k != j)
    proof_add(k, clause_get(id).lit());
  clause_fit(id, k);
  return id;
}

void var_reason_set(SAT_var var, SAT_clause_id k) {
  SAT_var_record *const SAT_stack_var = solver.SAT_stack_var;
  assert(SAT_stack_var[var].reason == CLAUSE_LAZY);
  SAT_stack_var[var].reason = reason_code_of_id(k);
}

} // namespace tovra

SAT_clause_id SAT_clause_new(uint32_t n, SAT_lit *lits) {
  return clause_add(n, lits, 0);
}

SAT_clause_id SAT_clause_new_lemma(uint32_t n, SAT_lit *lits) {
  return clause_add(n, lits, 1);
}

SAT_clause_id SAT_clause_new_lazy(uint32_t n, SAT_lit *lits) {
  solver.clause_lits_pending = lits;
  assert(n >= 1 && "an explanation holds the literal it explains");
  check_no_undef_literal(lits, n);
  Tovra_qsort(lits, n, sizeof(SAT_lit), lit_cmp_watch);
  uint32_t k = 1;
  for (uint32_t i = 1; i < n; ++i)
    if (!lit_false_at_root(lits[i]))
      lits[k++] = lits[i];
  const SAT_clause_id id = clause_new(k, lits, 0, 1, 1);
  var_reason_set(clause_get(id).lit()[0] >> 1, id);
  return id;
}

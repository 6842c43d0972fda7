// Assumptions and the failed set. The assumptions of a solve are its first
// decisions, one level each in the order given, so that every clause it
// learns follows from the formula alone and stays valid for later solves.
// An assumption that is already true takes an empty level, which keeps
// level L + 1 that of assumptions[L] through every backjump. One that is
// false where it would be taken ends the solve: the assumptions that imply
// its negation, found by walking the trail back from it, are the failed set.
#include <cstdlib>

#include "internal.h"

namespace {

void failed_push(SAT_lit lit) {
  ARRAY_GROW(solver.failed, solver.failed_size, solver.failed_n + 1);
  solver.failed[solver.failed_n++] = lit;
}

// The decisions on the trail that imply the negation of a, which is true;
// every decision there is an assumption, as the search decides nothing of
// its own before the assumptions are all taken. Marks the variables of the
// implication graph with seen, as conflict analysis does, and clears each
// as the walk passes it; root-level variables carry the mark for good and
// are never resolved.
void failed_walk(SAT_lit a) {
  SAT_var_record *const records = solver.SAT_stack_var;
  records[a >> 1].seen = 1;
  for (uint32_t i = solver.stack_lit_n; i-- > solver.stack_level[0];) {
    const SAT_lit t = solver.stack_lit[i];
    SAT_var_record &record = records[t >> 1];
    if (!record.seen)
      continue;
    record.seen = 0;
    if (record.reason == CLAUSE_UNDEF) {
      failed_push(t);
      continue;
    }
    assert(record.reason != CLAUSE_LAZY &&
           "a lazy reason needs its explanation");
    const SAT_clause &reason = reason_clause(record.reason);
    for (uint32_t j = 1; j < reason.n; ++j) {
      const SAT_lit q = reason.lit()[j];
      if (records[q >> 1].level != ROOT_LEVEL)
        records[q >> 1].seen = 1;
    }
  }
}

// Index of lit in failed_sorted, or failed_n.
uint32_t failed_find(SAT_lit lit) {
  uint32_t low = 0;
  uint32_t high = solver.failed_n;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const int order = lit_cmp(&solver.failed_sorted[middle], &lit);
    if (order == 0)
      return middle;
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return solver.failed_n;
}

// Puts the failed literals, found in trail order, into the order of the
// assumptions, each once, and keeps a sorted copy for SAT_failed. The
// scratch of conflict analysis marks those already placed.
void failed_order() {
  const uint32_t n = solver.failed_n;
  solver.failed_sorted = static_cast<SAT_lit *>(
      SAT_REALLOC(solver.failed_sorted, solver.failed_size * sizeof(SAT_lit)));
  for (uint32_t i = 0; i < n; ++i)
    solver.failed_sorted[i] = solver.failed[i];
  Tovra_qsort(solver.failed_sorted, n, sizeof(SAT_lit), lit_cmp);
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size, n);
  SAT_lit *const placed = solver.misc_stack;
  for (uint32_t i = 0; i < n; ++i)
    placed[i] = 0;
  uint32_t j = 0;
  for (uint32_t i = 0; i < solver.assumptions_n && j < n; ++i) {
    const uint32_t k = failed_find(solver.assumptions[i]);
    if (k == n || placed[k])
      continue;
    placed[k] = 1;
    solver.failed[j++] = solver.assumptions[i];
  }
  assert(j == n && "every failed literal is an assumption");
}

} // namespace

namespace tovra {

void assumptions_solve_begin() {
  solver.failed_n = 0;
  if (solver.assumptions_n == 0)
    return;
  // The assumptions open the first levels, so the search starts from the
  // root; a model left by the last solve need not satisfy them.
  if (solver.SAT_status == SAT_STATUS_SAT)
    solver.SAT_status = SAT_STATUS_UNDEF;
  backtrack(ROOT_LEVEL);
}

int assumption_decide() {
  const SAT_lit a = solver.assumptions[solver.SAT_level];
  if (SAT_lit_true(a)) {
    level_open();
    return 1;
  }
  if (SAT_lit_value(a) == VAL_FALSE) {
    failed_push(a);
    if (SAT_lit_level(a) != ROOT_LEVEL)
      failed_walk(a);
    failed_order();
    return DECIDE_FAILED;
  }
  lit_decide(a);
  return 1;
}

} // namespace tovra

void SAT_assume(SAT_lit lit) {
  assert(lit > 1 && "literals 0 and 1 are not assumptions");
  [[maybe_unused]] const uint32_t SAT_stack_var_n = solver.SAT_stack_var_n;
  assert((lit >> 1) <= SAT_stack_var_n);
  ARRAY_GROW(solver.assumptions, solver.assumptions_size,
             solver.assumptions_n + 1);
  solver.assumptions[solver.assumptions_n++] = lit;
}

int SAT_failed(SAT_lit lit) { return failed_find(lit) != solver.failed_n; }

uint32_t SAT_failed_n_get(void) { return solver.failed_n; }

const SAT_lit *SAT_failed_get(void) { return solver.failed; }

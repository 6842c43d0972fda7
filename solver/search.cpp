// The search driver: propagate, analyse each conflict and keep the search
// schedule (Luby restarts that reuse the trail, the growing learnt limit,
// the activity decays), then decide. The schedule lives as long as the
// module: a later problem continues it where the previous one stopped.
#include <cstdint>

#include "internal.h"
#include "modern/modern.h"

// An answer under assumptions leaves the problem at the root, undecided,
// as a stop does: only the formula itself can make it UNSAT for good.
int SAT_solve(void) {
  clause_watches_settle();
  if (solver.profile == PROFILE_MODERN)
    return modern_solve();
  control_solve_begin();
  assumptions_solve_begin();
  int answer;
  while ((answer = search_propagate()) == SAT_STATUS_UNDEF) {
    const int decided = decide();
    if (decided == DECIDE_FAILED || decided == DECIDE_STOPPED) {
      backtrack(ROOT_LEVEL);
      answer = decided == DECIDE_FAILED ? SEARCH_FAILED : SEARCH_STOPPED;
      break;
    }
  }
  assumptions_solve_end();
  control_solve_end(answer == SEARCH_STOPPED);
  return answer == SEARCH_FAILED ? SAT_STATUS_UNSAT : solver.SAT_status;
}

void SAT_restart(void) {
  clause_watches_settle();
  const uint32_t trail_before = solver.stack_lit_n;
  backtrack(ROOT_LEVEL);
  // A SAT status promises a model on the trail; once the backtrack has
  // taken part of it away the problem is undecided again.
  if (solver.SAT_status == SAT_STATUS_SAT && solver.stack_lit_n != trail_before)
    solver.SAT_status = SAT_STATUS_UNDEF;
  if (search_propagate() == SAT_STATUS_UNDEF)
    simplify();
}

namespace tovra {

static uint32_t truncated_product(uint32_t value, double factor) {
  const double product = static_cast<double>(value) * factor;
  return product >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(product);
}

static int32_t truncated_countdown(double interval) {
  return interval >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(interval);
}

// Called once per analysed conflict, after the analysis.
static void schedule_step() {
  const int32_t noted = solver.restart_countdown;
  solver.restart_countdown = noted - 1;
  if (noted == 0) {
    // A restart keeps the levels of the assumptions, which the search
    // would only take again.
    uint32_t level = restart_level();
    if (level < solver.assumptions_n)
      level = solver.assumptions_n;
    backtrack(level);
    ++solver.restart_n;
    solver.restart_countdown = restart_interval(solver.restart_n);
    solver.simplify_pending = 1;
    solver.stats.restarts++;
    progress_report(SAT_PROGRESS_RESTART);
  }
  if (--solver.learnts_adjust_countdown == 0) {
    solver.learnts_adjust_interval *= LEARNTS_ADJUST_GROWTH;
    solver.learnts_adjust_countdown =
        truncated_countdown(solver.learnts_adjust_interval);
    solver.learnts_max =
        truncated_product(solver.learnts_max, LEARNTS_MAX_GROWTH);
  }
  var_activity_decay_step();
  clause_activity_decay_step();
}

int status_refuted_set() {
  solver.SAT_status = SAT_STATUS_UNSAT;
  proof_empty_clause();
  return SAT_STATUS_UNSAT;
}

int search_propagate() {
  if (solver.SAT_status != SAT_STATUS_UNDEF)
    return solver.SAT_status;
  if (solver.learnts_max == 0) {
    // The first default solve may follow a modern one, which leaves its
    // model on the trail; the root steps below need the root.
    backtrack(ROOT_LEVEL);
    // Clause ids stay below 2^30, so the product cannot leave 32 bits.
    solver.learnts_max = static_cast<uint32_t>(
        static_cast<double>(solver.stack_clause_n) * LEARNTS_MAX_FACTOR + 1.0);
    if (propagate() != CLAUSE_UNDEF)
      return status_refuted_set();
    simplify();
  }
  for (;;) {
    const SAT_clause_id conflict = propagate();
    if (conflict == CLAUSE_UNDEF)
      break;
    if (solver.SAT_level == ROOT_LEVEL)
      return status_refuted_set();
    analyze_conflict(conflict);
    solver.stats.conflicts++;
    schedule_step();
    // The learnt clause is stored and asserted: stopping here keeps it, and
    // a root-level unit waits on the queue for the next propagation.
    if (control_check_needed() && control_stop_due()) {
      backtrack(ROOT_LEVEL);
      return SEARCH_STOPPED;
    }
  }
  if (solver.SAT_level == ROOT_LEVEL && solver.simplify_pending != 0) {
    simplify();
    solver.simplify_pending = 0;
  }
  // The limit counts learnt clauses beyond the trail length; summed in 64
  // bits so that a saturated limit cannot wrap.
  if (static_cast<uint64_t>(solver.learnts_n) >=
      static_cast<uint64_t>(solver.learnts_max) + solver.stack_lit_n) {
    reduce_learnts();
    progress_report(SAT_PROGRESS_REDUCTION);
  }
  return SAT_STATUS_UNDEF;
}

int decide() {
  if (solver.SAT_level < solver.assumptions_n)
    return assumption_decide();
  if (--solver.poll_countdown == 0 && control_poll_stop())
    return DECIDE_STOPPED;
  const SAT_lit lit = decision_lit_pick();
  if (lit == 0) {
    solver.SAT_status = SAT_STATUS_SAT;
    return 0;
  }
  assert(SAT_lit_value_undef(lit));
  lit_decide(lit);
  solver.stats.decisions++;
  return 1;
}

// Assigned and blocked variables leave the heap here, lazily, when they
// reach its top.
SAT_lit decision_lit_pick() {
  while (!heap_var_empty()) {
    const SAT_var var = heap_var_get_max();
    heap_var_remove_max();
    if (SAT_var_value(var) == VAL_UNDEF && SAT_var_decide(var))
      return 2 * var + SAT_var_phase(var);
  }
  return 0;
}

// Keeps the levels whose decision variables are at least as active as the
// variable that would be decided next. 0xFFFFFFFF keeps the whole trail, also
// when no unassigned decidable variable is left (some are blocked).
uint32_t restart_level() {
  SAT_var var = VAR_UNDEF;
  for (;;) {
    if (heap_var_empty())
      return 0xFFFFFFFFu;
    var = heap_var_get_max();
    if (SAT_var_value(var) == VAL_UNDEF && SAT_var_decide(var))
      break;
    heap_var_remove_max();
  }
  const double a = solver.var_activity[var];
  for (uint32_t position = 0; position < solver.stack_lit_n; ++position) {
    const SAT_var v = stack_lit_get(position) >> 1;
    if (solver.SAT_stack_var[v].reason == CLAUSE_UNDEF &&
        a > solver.var_activity[v])
      return SAT_var_level(v) - 1;
  }
  return 0xFFFFFFFFu;
}

int32_t restart_interval(uint32_t i) {
  const uint32_t term = luby(i);
  if (term > (static_cast<uint32_t>(INT32_MAX) >> RESTART_UNIT_SHIFT))
    return INT32_MAX;
  return static_cast<int32_t>(term << RESTART_UNIT_SHIFT);
}

uint32_t luby(uint32_t i) {
  uint32_t x = i + 2;
  // 64 bits for the power of two, so that the doubling cannot wrap for
  // indices near 2^31.
  uint64_t b = 1;
  while (b <= x)
    b *= 2;
  b /= 2;
  while (b != x) {
    x = static_cast<uint32_t>(x - b + 1);
    while (b > x)
      b /= 2;
  }
  return static_cast<uint32_t>(b / 2);
}

} // namespace tovra

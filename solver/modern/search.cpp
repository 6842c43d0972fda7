// The modern profile's search driver: propagate, analyse each conflict with
// glue, and keep the profile's schedule (focused and stable phases, their
// restarts, tiered reductions, rephasing), then decide. Everything it keeps
// is in modern_state, so a default solve of the same problem sees its
// schedule untouched.
#include "modern.h"

namespace tovra {

namespace {

// A moving average that is the plain mean of the first 1 / alpha values,
// so that its start does not lean towards 0.
double average_step(double average, double value, double alpha, uint64_t n) {
  const double mean = 1.0 / static_cast<double>(n);
  const double weight = mean > alpha ? mean : alpha;
  return average + weight * (value - average);
}

void decay_follow_mode(const modern_state &state) {
  solver.var_activity_decay =
      state.stable ? MODERN_DECAY_STABLE : MODERN_DECAY_FOCUSED;
}

void schedule_start(modern_state &state) {
  if (state.reduce_at == 0)
    state.reduce_at = MODERN_REDUCE_FIRST;
  if (state.rephase_at == 0)
    state.rephase_at = MODERN_REPHASE_STEP;
  decay_follow_mode(state);
}

// A restart keeps the levels of the assumptions and the part of the trail
// the search would take again; the trail it leaves is a fixpoint.
void restart(modern_state &state) {
  modern_phases_note(solver.stack_lit_n);
  uint32_t level = restart_level();
  if (level < solver.assumptions_n)
    level = solver.assumptions_n;
  backtrack(level);
  state.restart_last = state.conflicts;
  if (state.stable)
    ++state.luby_index;
  solver.simplify_pending = 1;
  solver.stats.restarts++;
  progress_report(SAT_PROGRESS_RESTART);
}

// Focused: the recent glue has risen above the long-run glue, so the
// current decisions lead to worse clauses. Stable: the Luby sequence.
bool restart_due(const modern_state &state) {
  const uint64_t since = state.conflicts - state.restart_last;
  if (state.stable)
    return since >=
           static_cast<uint64_t>(luby(state.luby_index)) * MODERN_STABLE_UNIT;
  return since >= MODERN_RESTART_MIN &&
         state.glue_fast > MODERN_RESTART_MARGIN * state.glue_slow;
}

bool mode_switch_due(const modern_state &state) {
  if (state.mode_unit == 0)
    return state.conflicts >= MODERN_MODE_FIRST;
  return state.propagations >= state.mode_switch_at;
}

void mode_switch(modern_state &state) {
  state.stable = !state.stable;
  if (state.mode_unit == 0)
    state.mode_unit = state.propagations > 0 ? state.propagations : 1;
  else
    state.mode_units *= 2;
  state.mode_switch_at =
      state.propagations + state.mode_unit * state.mode_units;
  state.target_assigned = 0;
  decay_follow_mode(state);
}

// In turn: the best phases, all false (the initial phases), the best
// again, all true. The target starts over from the new phases.
void rephase(modern_state &state) {
  ++state.rephase_n;
  state.rephase_at =
      state.conflicts + MODERN_REPHASE_STEP * (state.rephase_n + 1);
  SAT_var_record *const records = solver.SAT_stack_var;
  const uint32_t kind = state.rephase_n % 4;
  for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v) {
    if (kind == 1 || kind == 3) {
      if (state.best_phase[v] != VAL_UNDEF)
        records[v].phase = state.best_phase[v];
    } else {
      records[v].phase = kind == 2 ? VAL_FALSE : VAL_TRUE;
    }
    state.target_phase[v] = records[v].phase;
  }
  if (kind == 1 || kind == 3)
    state.best_assigned = 0;
  state.target_assigned = 0;
}

// After each conflict: the averages, and a blocked restart when the trail
// at the conflict was much longer than usual.
void conflict_step(modern_state &state, uint32_t glue, uint32_t trail) {
  const uint64_t n = ++state.conflicts;
  state.glue_fast = average_step(state.glue_fast, glue, MODERN_EMA_FAST, n);
  state.glue_slow = average_step(state.glue_slow, glue, MODERN_EMA_SLOW, n);
  state.trail_average =
      average_step(state.trail_average, trail, MODERN_EMA_TRAIL, n);
  if (!state.stable && n > MODERN_BLOCK_FIRST &&
      static_cast<double>(trail) > MODERN_BLOCK_MARGIN * state.trail_average)
    state.restart_last = n;
  var_activity_decay_step();
  clause_activity_decay_step();
}

// What the schedule does at a fixpoint without conflict.
void fixpoint_step(modern_state &state) {
  if (solver.SAT_level == ROOT_LEVEL && solver.simplify_pending != 0) {
    simplify();
    solver.simplify_pending = 0;
  }
  if (state.conflicts >= state.reduce_at) {
    modern_reduce();
    ++state.reduce_n;
    state.reduce_at = state.conflicts + MODERN_REDUCE_FIRST +
                      MODERN_REDUCE_STEP * state.reduce_n;
    progress_report(SAT_PROGRESS_REDUCTION);
  }
  if (mode_switch_due(state)) {
    mode_switch(state);
    restart(state);
  } else if (state.conflicts >= state.rephase_at) {
    rephase(state);
    restart(state);
  } else if (restart_due(state)) {
    restart(state);
  }
}

int search_propagate_modern(modern_state &state) {
  if (solver.SAT_status != SAT_STATUS_UNDEF)
    return solver.SAT_status;
  if (state.root_simplified == 0 && solver.SAT_level == ROOT_LEVEL) {
    state.root_simplified = 1;
    if (propagate() != CLAUSE_UNDEF)
      return status_refuted_set();
    simplify();
  }
  for (;;) {
    const uint32_t from = solver.stack_lit_to_propagate;
    const SAT_clause_id conflict = propagate();
    state.propagations += solver.stack_lit_to_propagate - from;
    if (conflict == CLAUSE_UNDEF)
      break;
    if (solver.SAT_level == ROOT_LEVEL)
      return status_refuted_set();
    const uint32_t trail = solver.stack_lit_n;
    const uint32_t glue = modern_analyze(conflict);
    solver.stats.conflicts++;
    conflict_step(state, glue, trail);
    // As in the default search: the learnt clause is stored and asserted,
    // so the solve can stop here and resume from the root.
    if (control_check_needed() && control_stop_due()) {
      backtrack(ROOT_LEVEL);
      return SEARCH_STOPPED;
    }
  }
  fixpoint_step(state);
  if (elim_inprocess_due(state.conflicts))
    return elim_inprocess(state.conflicts);
  return SAT_STATUS_UNDEF;
}

// Stable phases follow the target phases where there are any.
SAT_lit decision_lit_pick_modern(const modern_state &state) {
  while (!heap_var_empty()) {
    const SAT_var var = heap_var_get_max();
    heap_var_remove_max();
    if (SAT_var_value(var) != VAL_UNDEF || !SAT_var_decide(var))
      continue;
    uint8_t phase = SAT_var_phase(var);
    if (state.stable && state.target_phase[var] != VAL_UNDEF)
      phase = state.target_phase[var];
    return 2 * var + phase;
  }
  return 0;
}

int decide_modern(const modern_state &state) {
  if (solver.SAT_level < solver.assumptions_n)
    return assumption_decide();
  if (--solver.poll_countdown == 0 && control_poll_stop())
    return DECIDE_STOPPED;
  const SAT_lit lit = decision_lit_pick_modern(state);
  if (lit == 0) {
    solver.SAT_status = SAT_STATUS_SAT;
    return 0;
  }
  lit_decide(lit);
  solver.stats.decisions++;
  return 1;
}

} // namespace

int modern_solve() {
  modern_state &state = modern_state_get();
  modern_var_slots_grow();
  modern_clause_slots_grow();
  // The decay follows the phases during the solve; a default solve of the
  // same problem finds its own.
  const double decay = solver.var_activity_decay;
  schedule_start(state);
  control_solve_begin();
  assumptions_solve_begin();
  int answer = elim_solve_begin();
  while (answer == SAT_STATUS_UNDEF &&
         (answer = search_propagate_modern(state)) == SAT_STATUS_UNDEF) {
    const int decided = decide_modern(state);
    if (decided == DECIDE_FAILED || decided == DECIDE_STOPPED) {
      backtrack(ROOT_LEVEL);
      answer = decided == DECIDE_FAILED ? SEARCH_FAILED : SEARCH_STOPPED;
      break;
    }
  }
  if (answer == SAT_STATUS_SAT)
    elim_model_extend();
  solver.var_activity_decay = decay;
  assumptions_solve_end();
  control_solve_end(answer == SEARCH_STOPPED);
  return answer == SEARCH_FAILED ? SAT_STATUS_UNSAT : solver.SAT_status;
}

} // namespace tovra

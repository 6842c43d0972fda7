// Stopping a solve from outside, limits on one solve, and the host's
// progress function. Everything the search has to look at after a conflict
// is summed up in one control word: when no bit is set, which is the case
// without a stop request, a limit or a progress function, the search pays
// one test of that word per conflict and behaves exactly as without this
// file. A stop is taken only after a conflict has been analysed and its
// clause learnt, so the learnt clauses stay implied by the problem and the
// solve can go on from the root where it stopped.
#include "internal.h"

void SAT_interrupt(void) {
  // A lock-free read-modify-write touches nothing else: safe in a signal
  // handler and against the solving thread's own updates of the word.
  solver.control.bits.fetch_or(CONTROL_INTERRUPT, std::memory_order_relaxed);
}

void SAT_interrupt_clear(void) {
  solver.control.bits.fetch_and(~CONTROL_INTERRUPT, std::memory_order_relaxed);
}

void SAT_limit_conflicts_set(uint64_t conflicts) {
  solver.limit_conflicts = conflicts;
}

void SAT_limit_propagations_set(uint64_t propagations) {
  solver.limit_propagations = propagations;
}

void SAT_progress_set(SAT_progress_fn fn, void *data, uint32_t interval) {
  solver.progress_fn = fn;
  solver.progress_data = fn != nullptr ? data : nullptr;
  solver.progress_interval = fn != nullptr ? interval : 0;
}

void SAT_progress_poll_set(uint32_t decisions) {
  solver.progress_poll = decisions;
}

uint32_t SAT_learnts_max_get(void) { return solver.learnts_max; }

uint32_t SAT_root_trail_n_get(void) {
  return solver.SAT_level == ROOT_LEVEL ? solver.stack_lit_n
                                        : solver.stack_level[0];
}

namespace tovra {

// The interval of polls: the host's when it asked for POLL events.
static uint32_t poll_interval() {
  return solver.progress_poll != 0 && solver.progress_fn != nullptr
             ? solver.progress_poll
             : POLL_DECISIONS;
}

void control_solve_begin() {
  solver.solve_running = 1;
  solver.poll_countdown = poll_interval();
  solver.solve_conflicts_start = solver.stats.conflicts;
  solver.solve_propagations_start = solver.stats.propagations;
  solver.progress_conflicts_due =
      solver.progress_fn != nullptr && solver.progress_interval != 0
          ? solver.stats.conflicts + solver.progress_interval
          : UINT64_MAX;
  if (solver.limit_conflicts != 0 || solver.limit_propagations != 0 ||
      solver.progress_fn != nullptr)
    solver.control.bits.fetch_or(CONTROL_ARMED, std::memory_order_relaxed);
}

// A solve that stopped has used up a pending interrupt, whatever stopped it;
// one that ended with an answer leaves the request for the next solve, since
// the host cannot know whether its request came before the end.
void control_solve_end(int stopped) {
  int used = CONTROL_ARMED | CONTROL_STOP;
  if (stopped)
    used |= CONTROL_INTERRUPT;
  solver.control.bits.fetch_and(~used, std::memory_order_relaxed);
  solver.limit_conflicts = 0;
  solver.limit_propagations = 0;
  solver.progress_conflicts_due = UINT64_MAX;
  solver.solve_running = 0;
}

void progress_report(int event) {
  if (solver.solve_running == 0 || solver.progress_fn == nullptr)
    return;
  if (solver.progress_fn(solver.progress_data, event) != 0)
    solver.control.bits.fetch_or(CONTROL_STOP, std::memory_order_relaxed);
}

static bool limit_reached(uint64_t limit, uint64_t now, uint64_t start) {
  return limit != 0 && now - start >= limit;
}

bool control_stop_due() {
  const uint64_t conflicts = solver.stats.conflicts;
  if (conflicts >= solver.progress_conflicts_due) {
    solver.progress_conflicts_due = conflicts + solver.progress_interval;
    progress_report(SAT_PROGRESS_CONFLICTS);
  }
  const int bits = solver.control.bits.load(std::memory_order_relaxed);
  if ((bits & (CONTROL_INTERRUPT | CONTROL_STOP)) != 0)
    return true;
  return limit_reached(solver.limit_conflicts, conflicts,
                       solver.solve_conflicts_start) ||
         limit_reached(solver.limit_propagations, solver.stats.propagations,
                       solver.solve_propagations_start);
}

bool control_poll_stop() {
  solver.poll_countdown = poll_interval();
  if (!control_check_needed())
    return false;
  if (solver.progress_poll != 0)
    progress_report(SAT_PROGRESS_POLL);
  const int bits = solver.control.bits.load(std::memory_order_relaxed);
  return (bits & (CONTROL_INTERRUPT | CONTROL_STOP)) != 0;
}

} // namespace tovra

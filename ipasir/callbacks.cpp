// The host's terminate and learn functions behind the library's progress
// function and proof sink. Each adapter selects its solver's instance again
// after the host's function returns: that function may have called other
// solvers on this thread, and each of their calls leaves the thread's
// previous instance and the default error handler behind.
#include "solver_record.h"

namespace tovra {

namespace {

int terminate_adapter(void *data, int) {
  ipasir_solver &solver = *static_cast<ipasir_solver *>(data);
  const int stop = solver.terminate(solver.terminate_data);
  instance_enter(solver);
  return stop != 0;
}

int32_t dimacs_of(SAT_lit lit) {
  const int32_t var = static_cast<int32_t>(lit >> 1);
  return (lit & 1u) ? var : -var;
}

// The proof sink also sees what clause addition derives (an input clause
// without its root-false literals), deletions and the empty clause; only
// the clauses a solve derives with 1 to max_length literals go on.
void learn_adapter(void *data, int deleted, uint32_t n, const SAT_lit *lits) {
  ipasir_solver &solver = *static_cast<ipasir_solver *>(data);
  if (deleted || !solver.solving || n == 0 || n > solver.learn_max_length)
    return;
  // Nothing may unwind through the search from here; a clause that finds
  // no room is not shared, which loses the host nothing it was promised.
  try {
    solver.learnt.resize(n + 1);
  } catch (const std::bad_alloc &) {
    return;
  }
  for (uint32_t i = 0; i < n; ++i)
    solver.learnt[i] = dimacs_of(lits[i]);
  solver.learnt[n] = 0;
  solver.learn(solver.learn_data, solver.learnt.data());
  instance_enter(solver);
}

} // namespace

// Every conflict, and every TERMINATE_POLL_DECISIONS decisions for a long
// stretch without one: a terminate function is asked as often as the
// search can stop, at a cost the search does not notice.
constexpr uint32_t TERMINATE_POLL_DECISIONS = 4096;

void terminate_hook_update(ipasir_solver &solver) {
  if (solver.terminate != nullptr) {
    SAT_progress_set(terminate_adapter, &solver, 1);
    SAT_progress_poll_set(TERMINATE_POLL_DECISIONS);
  } else {
    SAT_progress_set(nullptr, nullptr, 0);
    SAT_progress_poll_set(0);
  }
}

void learn_hook_update(ipasir_solver &solver) {
  if (solver.learn != nullptr)
    SAT_proof_set(learn_adapter, &solver);
  else
    SAT_proof_set(nullptr, nullptr);
}

} // namespace tovra

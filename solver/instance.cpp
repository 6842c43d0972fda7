// Solver instances: each is a whole state of its own, and each thread acts
// on its current one. The module's own instance is every thread's current
// instance until it selects another, so a host that never creates one works
// on one solver per process. A thread-local pointer costs the search one
// thread-pointer load where a global would cost none, and propagation,
// the one loop where that shows, reads it once per call.
#include <new>

#include "internal.h"

// A handle is the address of its state: SAT_instance stays an incomplete
// type, which hosts cannot look into.
namespace {

SAT_instance *instance_of(tovra::solver_state *state) {
  return reinterpret_cast<SAT_instance *>(state);
}

tovra::solver_state *state_of(SAT_instance *inst) {
  return inst != nullptr ? reinterpret_cast<tovra::solver_state *>(inst)
                         : &tovra::solver_module;
}

// SAT_done acts on the current instance: the one released is made current
// for it, and the thread's own choice restored.
void problem_release(tovra::solver_state *state) {
  tovra::solver_state *const previous = tovra::solver_current;
  tovra::solver_current = state;
  SAT_done();
  tovra::solver_current = previous;
}

} // namespace

SAT_instance *SAT_instance_new(void) {
  return instance_of(new (std::nothrow) tovra::solver_state{});
}

void SAT_instance_select(SAT_instance *inst) {
  tovra::solver_current = state_of(inst);
}

SAT_instance *SAT_instance_current(void) {
  tovra::solver_state *const state = tovra::solver_current;
  return state == &tovra::solver_module ? nullptr : instance_of(state);
}

void SAT_instance_release(SAT_instance *inst) {
  if (inst == nullptr)
    return;
  tovra::solver_state *const state = state_of(inst);
  problem_release(state);
  if (tovra::solver_current == state)
    tovra::solver_current = &tovra::solver_module;
  delete state;
}

void SAT_instance_interrupt(SAT_instance *inst) {
  state_of(inst)->control.bits.fetch_or(tovra::CONTROL_INTERRUPT,
                                        std::memory_order_relaxed);
}

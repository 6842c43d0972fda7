// Solver instances: each is a whole state of its own, and each thread acts
// on its current one. The module's own instance is every thread's current
// instance until it selects another, so a host that never creates one works
// on one solver per process. The search reaches the current instance
// through solver_now(), which the compiler may read once per function: the
// functions here, which change the current instance, use solver_current
// and call the operations that act on it out of line.
#include <cstdlib>
#include <new>

#include "internal.h"

struct SAT_instance {
  tovra::solver_state state;
};

namespace {

SAT_instance *instance_of(tovra::solver_state *state) {
  return reinterpret_cast<SAT_instance *>(state);
}

tovra::solver_state *state_of(SAT_instance *inst) {
  return inst != nullptr ? &inst->state : &tovra::solver_module;
}

// Out of line, so that the release runs SAT_done on the instance just
// made current, whatever the compiler knows of solver_now().
[[gnu::noinline]] void problem_release(tovra::solver_state *state) {
  tovra::solver_state *const previous = tovra::solver_current;
  tovra::solver_current = state;
  SAT_done();
  tovra::solver_current = previous;
}

} // namespace

static_assert(offsetof(SAT_instance, state) == 0, "an instance is its state");

SAT_instance *SAT_instance_new(void) {
  void *const memory = std::malloc(sizeof(SAT_instance));
  if (memory == nullptr)
    return nullptr;
  return new (memory) SAT_instance{};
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
  problem_release(&inst->state);
  if (tovra::solver_current == &inst->state)
    tovra::solver_current = &tovra::solver_module;
  inst->~SAT_instance();
  std::free(inst);
}

void SAT_instance_interrupt(SAT_instance *inst) {
  state_of(inst)->control.bits.fetch_or(tovra::CONTROL_INTERRUPT,
                                        std::memory_order_relaxed);
}

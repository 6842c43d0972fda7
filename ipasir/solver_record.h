// What an IPASIR handle points to: a Tovra-SAT instance, the IPASIR state,
// the clause being built, the host's callbacks, and the boundary every call
// passes through.
#ifndef TOVRA_IPASIR_SOLVER_RECORD_H
#define TOVRA_IPASIR_SOLVER_RECORD_H

#include <cstdint>
#include <new>
#include <vector>

#include "sat.h"

// Inside namespace tovra, as every internal name of the installed
// libraries: no host can spell one of these by accident.
namespace tovra {

enum class ipasir_state { input, sat, unsat, out_of_order };

// The longest error message kept; the library's are far shorter.
constexpr unsigned IPASIR_ERROR_TEXT_SIZE = 256;

struct ipasir_solver {
  SAT_instance *instance = nullptr; // initialised, unless out of order
  ipasir_state state = ipasir_state::input;
  std::vector<SAT_lit> clause; // the clause being built, solver encoding

  void *terminate_data = nullptr;
  int (*terminate)(void *data) = nullptr;

  void *learn_data = nullptr;
  void (*learn)(void *data, int32_t *clause) = nullptr;
  uint32_t learn_max_length = 0;
  std::vector<int32_t> learnt; // scratch: the clause handed to learn
  bool solving = false;        // inside ipasir_solve: derived clauses count

  char error[IPASIR_ERROR_TEXT_SIZE] = {}; // empty unless out of order
};

// The boundary --------------------------------------------------------------

// For the length of a call: the solver's instance is the thread's current
// one and library errors throw. The destructor selects the thread's
// previous instance again and gives the thread the default handler.
class instance_scope {
public:
  explicit instance_scope(const ipasir_solver &solver);
  ~instance_scope();
  instance_scope(const instance_scope &) = delete;
  instance_scope &operator=(const instance_scope &) = delete;

private:
  SAT_instance *previous_;
};

// Makes the solver's instance current and library errors throw: at the
// start of a call, and again after a host callback, which may have called
// other solvers.
void instance_enter(const ipasir_solver &solver);

// Runs body (returning R) in the solver's instance. An error of the library
// or an exhausted allocation puts the solver out of order and gives
// fallback; so does a solver that is out of order already, without running
// body.
template <typename R, typename Body>
R call_guarded(ipasir_solver &solver, R fallback, Body &&body);

// Releases the formula, keeps the message and says it on standard error.
void solver_out_of_order(ipasir_solver &solver, const char *message);

// What the error handler throws, carrying the library's message.
struct library_error {
  char message[IPASIR_ERROR_TEXT_SIZE];
};

template <typename R, typename Body>
R call_guarded(ipasir_solver &solver, R fallback, Body &&body) {
  if (solver.state == ipasir_state::out_of_order)
    return fallback;
  instance_scope scope(solver);
  try {
    return body();
  } catch (const library_error &error) {
    solver_out_of_order(solver, error.message);
  } catch (const std::bad_alloc &) {
    solver_out_of_order(solver, "memory exhausted");
  }
  return fallback;
}

// Callbacks (callbacks.cpp) ------------------------------------------------

// Installs or removes the adapters that feed the search's conflicts to the
// terminate function and its derived clauses to the learn function; they
// cost the search nothing while the host has installed neither.
void terminate_hook_update(ipasir_solver &solver);
void learn_hook_update(ipasir_solver &solver);

} // namespace tovra

#endif

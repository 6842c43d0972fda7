// The boundary of every IPASIR call: the solver's instance selected, the
// library's errors turned into exceptions, and what an error leaves.
//
// The library releases the problem before it reports an error, so a solver
// whose call failed holds no half-built formula: it has none. Answering
// later solves from an empty formula would be wrong, so the solver goes out
// of order instead and says why.
#include <cstdio>
#include <cstring>

#include "solver_record.h"

namespace tovra {

namespace {

[[noreturn]] void library_error_throw(void *, const char *message) {
  library_error error{};
  std::strncpy(error.message, message, sizeof error.message - 1);
  // The library's messages end in a newline, which the report adds itself.
  const size_t n = std::strlen(error.message);
  if (n > 0 && error.message[n - 1] == '\n')
    error.message[n - 1] = '\0';
  throw error;
}

} // namespace

instance_scope::instance_scope(const ipasir_solver &solver)
    : previous_(SAT_instance_current()) {
  instance_enter(solver);
}

// A thread's handler cannot be read back; the default is what a thread
// that uses the SAT_ interface directly has unless it installed its own.
instance_scope::~instance_scope() {
  SAT_error_handler_set(nullptr, nullptr);
  SAT_instance_select(previous_);
}

void instance_enter(const ipasir_solver &solver) {
  SAT_instance_select(solver.instance);
  SAT_error_handler_set(library_error_throw, nullptr);
}

void solver_out_of_order(ipasir_solver &solver, const char *message) {
  SAT_done();
  solver.state = ipasir_state::out_of_order;
  solver.clause.clear();
  solver.solving = false;
  std::strncpy(solver.error, message, sizeof solver.error - 1);
  std::fprintf(stderr, "tovra-sat-ipasir: error : %s\n", solver.error);
}

} // namespace tovra

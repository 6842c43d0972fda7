// The IPASIR functions on Tovra-SAT's interface. Each call goes through the
// boundary (solver_record.h), which selects the solver's instance and turns
// a library error into the out of order state; the IPASIR state is kept
// here, beside the library's status, because IPASIR ties the queries to
// the last answer and not to what the trail happens to hold.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ipasir.h"
#include "solver_record.h"
#include "tovra_ipasir.h"

using namespace tovra; // NOLINT: the IPASIR layer's own names

namespace {

#define TOVRA_IPASIR_SIGNATURE "Tovra-SAT " TOVRA_SAT_VERSION

ipasir_solver &record_of(void *handle) {
  return *static_cast<ipasir_solver *>(handle);
}

// The variable of a DIMACS literal, widened so that INT32_MIN has one too:
// it lies beyond SAT_VAR_MAX, where the library refuses it.
SAT_var var_of(int32_t lit) {
  const int64_t signed_var = lit < 0 ? -int64_t{lit} : int64_t{lit};
  return static_cast<SAT_var>(signed_var);
}

SAT_lit literal_of(int32_t lit) {
  return 2 * var_of(lit) + (lit > 0 ? 1u : 0u);
}

// The solver's literal for a DIMACS one, its variable created if new. A
// variable beyond the limit is refused before any is made: the library
// would create every variable up to the limit first, a billion of them.
SAT_lit literal_made(int32_t lit) {
  const SAT_var var = var_of(lit);
  if (var > SAT_VAR_MAX)
    throw library_error{"too many variables"};
  SAT_var_new_id(var);
  return literal_of(lit);
}

// Literals the solver has a variable for; others get 0 from the queries.
bool literal_known(int32_t lit) {
  return lit != 0 && lit != INT32_MIN && var_of(lit) <= SAT_var_n_get();
}

// The library takes a malloc'd array it then owns.
void clause_commit(ipasir_solver &solver) {
  const size_t n = solver.clause.size();
  SAT_lit *const lits = static_cast<SAT_lit *>(std::malloc(n * sizeof *lits));
  if (lits == nullptr && n != 0)
    throw std::bad_alloc();
  if (n != 0)
    std::memcpy(lits, solver.clause.data(), n * sizeof *lits);
  solver.clause.clear();
  SAT_clause_new(static_cast<uint32_t>(n), lits);
}

int ipasir_answer_of(int status) {
  if (status == SAT_STATUS_SAT)
    return 10;
  if (status == SAT_STATUS_UNSAT)
    return 20;
  return 0;
}

ipasir_state state_of(int status) {
  if (status == SAT_STATUS_SAT)
    return ipasir_state::sat;
  if (status == SAT_STATUS_UNSAT)
    return ipasir_state::unsat;
  return ipasir_state::input;
}

} // namespace

extern "C" {

const char *ipasir_signature(void) { return TOVRA_IPASIR_SIGNATURE; }

void *ipasir_init(void) {
  ipasir_solver *const solver = new (std::nothrow) ipasir_solver;
  if (solver == nullptr)
    return nullptr;
  solver->instance = SAT_instance_new();
  // A tool that knows nothing of profiles still gets the one the user
  // named for it; a name the solver does not know keeps the default.
  const char *const profile = std::getenv("TOVRA_SAT_PROFILE");
  const bool made =
      solver->instance != nullptr && call_guarded(*solver, false, [profile] {
        SAT_init();
        if (profile != nullptr)
          SAT_profile_set(profile);
        return true;
      });
  if (!made) {
    ipasir_release(solver);
    return nullptr;
  }
  return solver;
}

void ipasir_release(void *handle) {
  if (handle == nullptr)
    return;
  ipasir_solver *const solver = &record_of(handle);
  if (solver->instance != nullptr)
    SAT_instance_release(solver->instance);
  delete solver;
}

void ipasir_add(void *handle, int32_t lit_or_zero) {
  ipasir_solver &solver = record_of(handle);
  call_guarded(solver, 0, [&] {
    solver.state = ipasir_state::input;
    if (lit_or_zero == 0)
      clause_commit(solver);
    else
      solver.clause.push_back(literal_made(lit_or_zero));
    return 0;
  });
}

void ipasir_assume(void *handle, int32_t lit) {
  ipasir_solver &solver = record_of(handle);
  if (lit == 0)
    return;
  call_guarded(solver, 0, [&] {
    solver.state = ipasir_state::input;
    SAT_assume(literal_made(lit));
    return 0;
  });
}

int ipasir_solve(void *handle) {
  ipasir_solver &solver = record_of(handle);
  return call_guarded(solver, 0, [&] {
    solver.solving = true;
    const int status = SAT_solve();
    solver.solving = false;
    solver.state = state_of(status);
    return ipasir_answer_of(status);
  });
}

int32_t ipasir_val(void *handle, int32_t lit) {
  ipasir_solver &solver = record_of(handle);
  if (solver.state != ipasir_state::sat)
    return 0;
  return call_guarded(solver, int32_t{0}, [&] {
    if (!literal_known(lit))
      return int32_t{0};
    const SAT_lit literal = literal_of(lit);
    if (SAT_lit_value_undef(literal))
      return int32_t{0};
    return SAT_lit_true(literal) ? lit : -lit;
  });
}

int ipasir_failed(void *handle, int32_t lit) {
  ipasir_solver &solver = record_of(handle);
  if (solver.state != ipasir_state::unsat)
    return 0;
  return call_guarded(solver, 0, [&] {
    return literal_known(lit) ? SAT_failed(literal_of(lit)) : 0;
  });
}

void ipasir_set_terminate(void *handle, void *data,
                          int (*terminate)(void *data)) {
  ipasir_solver &solver = record_of(handle);
  solver.terminate_data = data;
  solver.terminate = terminate;
  call_guarded(solver, 0, [&] {
    terminate_hook_update(solver);
    return 0;
  });
}

void ipasir_set_learn(void *handle, void *data, int max_length,
                      void (*learn)(void *data, int32_t *clause)) {
  ipasir_solver &solver = record_of(handle);
  const bool wanted = learn != nullptr && max_length >= 1;
  solver.learn_data = wanted ? data : nullptr;
  solver.learn = wanted ? learn : nullptr;
  solver.learn_max_length = wanted ? static_cast<uint32_t>(max_length) : 0;
  call_guarded(solver, 0, [&] {
    learn_hook_update(solver);
    return 0;
  });
}

int tovra_ipasir_set_profile(void *handle, const char *name) {
  return call_guarded(record_of(handle), 0,
                      [name] { return SAT_profile_set(name); });
}

const char *tovra_ipasir_error(void *handle) {
  const ipasir_solver &solver = record_of(handle);
  return solver.state == ipasir_state::out_of_order ? solver.error : nullptr;
}

} // extern "C"

/* The MEX entry of Tovra-SAT: MATLAB's sat(0), sat(2), r = sat(k, M),
 * [r, x] = sat(k, M), [r, x, stats] = sat(k, M, opts) become calls of the
 * solver's SAT_ interface.
 *
 * The gateway keeps no state of its own; the one solver instance holds the
 * problem from call to call for as long as the host keeps the module loaded.
 * Bad arguments are refused before anything is created or changed, input
 * the solver cannot hold (too many variables, clauses or literals, or more
 * variables than memory can take) among them. Only a clause buffer that
 * cannot be allocated is found midway, with earlier clauses added. An error
 * the solver meets all the same (memory exhausted while it grows) must not
 * end the host: the solver releases the problem and calls the error handler
 * below, which unwinds to mexFunction, and sat raises the error there.
 *
 * Built against MATLAB, the large-array-dims API (mex -largeArrayDims, or
 * -R2017b on newer releases) maps mxCreateDoubleMatrix, mxGetJc and mxGetIr
 * to their _730 forms with 64-bit mwSize and mwIndex. Octave's mkoctfile
 * --mex offers the same names with its own 64-bit sizes. Only the names are
 * used here, so the same source builds against either host. */
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "assumptions.h"
#include "clause_input.h"
#include "memory_check.h"
#include "mex.h"
#include "mex_export.h"
#include "sat.h"
#include "solve_control.h"
#include "solve_options.h"
#include "stats.h"

namespace {

void problem_release_at_exit(void) { SAT_done(); }

// Every element of the first argument must be readable as a double before
// the command is taken from element 0.
bool command_array_valid(const mxArray *command) {
  return mxIsDouble(command) && !mxIsComplex(command) && !mxIsSparse(command) &&
         !mxIsEmpty(command);
}

mwSize larger(mwSize a, mwSize b) { return a > b ? a : b; }

// The variables a solve names: those of its clauses and its assumptions.
mwSize named_var_n(const clause_input &input, const solve_options &options) {
  return larger(input.var_n, options.assumptions.var_n);
}

// The model covers the variables the input names and those assumed; a cell
// array has no width of its own, so its model covers every variable of the
// problem.
mwSize model_var_n(const clause_input &input, const solve_options &options) {
  const mwSize named = named_var_n(input, options);
  if (input.form != clause_form::cell)
    return named;
  return larger(SAT_var_n_get(), named);
}

void model_write(double *x, mwSize var_n) {
  for (mwIndex j = 1; j <= var_n; ++j)
    x[j - 1] = SAT_var_value(static_cast<SAT_var>(j)) != VAL_FALSE ? 1.0 : -1.0;
}

// The reduced model: the literals SAT_model_reduce keeps, in trail order
// of consideration, satisfy every clause given; each other variable is 0.
void model_write_reduced(double *x, mwSize var_n) {
  SAT_lit *lits = nullptr;
  uint32_t n = 0;
  SAT_model_reduce(&lits, &n, 0);
  for (mwIndex j = 0; j < var_n; ++j)
    x[j] = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const mwSize var = lits[i] >> 1;
    if (var >= 1 && var <= var_n)
      x[var - 1] = (lits[i] & 1u) ? 1.0 : -1.0;
  }
  std::free(lits);
}

// Variables are created in chunks of this many, with a look at the stops
// between two: a few milliseconds each, where one call for a hundred
// million would run for seconds without one.
constexpr mwSize VAR_CHUNK = mwSize{1} << 16;

// Failed when the problem is refused (the error raised); stopped when a
// stop came between two chunks, the variables created so far kept. Chunks
// leave exactly what one SAT_var_new_id leaves: each variable's slot and
// heap place, and the capacities that doubling gives.
clause_pass variables_created(mwSize var_n, const call_stop &stop) {
  const mwSize held = SAT_initialised() ? SAT_var_n_get() : 0;
  if (var_n > held && !variables_fit_memory(var_n - held))
    return clause_pass::failed;
  // A solve without a live problem starts one, as the sat(0) it lacks would.
  if (!SAT_initialised())
    SAT_init();
  for (mwSize n = held; n < var_n;) {
    if (n != held && call_stop_due(stop))
      return clause_pass::stopped;
    n = var_n - n > VAR_CHUNK ? n + VAR_CHUNK : var_n;
    SAT_var_new_id(static_cast<SAT_var>(n));
  }
  return clause_pass::done;
}

bool call_stop_asked(const void *stop) {
  return call_stop_due(*static_cast<const call_stop *>(stop));
}

// The verdict: r, the printed word and, when satisfiable, the model.
void answer_write(const solve_result &result, const solve_options &options,
                  mxArray *r, mxArray *x) {
  const int status = result.status;
  if (result.stopped) {
    if (!options.quiet)
      mexPrintf("unknown\n");
    mxGetPr(r)[0] = -1.0;
  } else if (status == SAT_STATUS_SAT) {
    if (!options.quiet)
      mexPrintf("satis\n");
    mxGetPr(r)[0] = 1.0;
    if (x != nullptr && options.reduce)
      model_write_reduced(mxGetPr(x), static_cast<mwSize>(mxGetM(x)));
    else if (x != nullptr)
      model_write(mxGetPr(x), static_cast<mwSize>(mxGetM(x)));
  } else if (status == SAT_STATUS_UNSAT) {
    if (!options.quiet)
      mexPrintf("unsatis\n");
    mxGetPr(r)[0] = 0.0;
  } else {
    mexErrMsgIdAndTxt("sat_solver", "\n\r strange behaviour");
  }
}

// The counts were checked by the caller: one to three outputs (none
// gives ans), the clauses given, the options a struct when present. A stop
// before the search (while the clauses are checked or handed over, or the
// variables created) answers as a stopped search does, r = -1, with what
// was created before it kept; a stop while checking creates nothing.
void solve(int nlhs, mxArray *plhs[], const mxArray *clauses,
           const mxArray *opts) {
  call_stop stop{std::chrono::steady_clock::now(), time_limit_peek(opts)};
  const clause_stop clause_stop_asked{call_stop_asked, &stop};
  clause_input input{};
  clause_copy copy;
  clause_pass pass =
      clause_input_checked(clauses, &input, clause_stop_asked, &copy);
  if (pass == clause_pass::failed)
    return;
  solve_options options;
  if (opts != nullptr && !solve_options_accepted(opts, &options))
    return;
  stop.time_limit = options.time_limit;
  if (pass == clause_pass::done)
    pass = variables_created(named_var_n(input, options), stop);
  if (pass == clause_pass::failed)
    return;
  plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
  mxArray *const x =
      nlhs >= 2 ? mxCreateDoubleMatrix(model_var_n(input, options), 1, mxREAL)
                : nullptr;
  if (nlhs >= 2)
    plhs[1] = x;
  if (pass == clause_pass::done)
    pass = clauses_add(input, clause_stop_asked, &copy);
  // The watches of the whole transfer are attached here, within the time
  // and the errors of the transfer rather than of the search. After a stop
  // they wait for the next call that needs them: a stop is answered at once.
  if (pass == clause_pass::done)
    SAT_clauses_finish();
  if (pass == clause_pass::failed) {
    mexErrMsgIdAndTxt("sat_solver:memory",
                      "\n\r no memory for a clause buffer");
    return;
  }

  // Every solve names its profile, the default one unless opts says.
  SAT_profile_set(options.profile);
  const solver_stats before = *SAT_stats_get();
  solve_result result{SAT_STATUS_UNDEF, true};
  double seconds = 0;
  if (pass == clause_pass::done) {
    const auto start = std::chrono::steady_clock::now();
    result = solve_controlled(options);
    seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
  }
  const bool solved = pass == clause_pass::done;
  if (nlhs == 3)
    plhs[2] = stats_struct_new(before, *SAT_stats_get(), seconds,
                               options.assumptions.array == nullptr ? nullptr
                               : solved ? failed_row_new()
                                        : mxCreateDoubleMatrix(1, 0, mxREAL));
  answer_write(result, options, plhs[0], x);
}

// Options come as a struct; a third argument of any other kind counts as a
// wrong number of arguments.
bool solve_arguments_valid(int nrhs, const mxArray *prhs[]) {
  return nrhs == 2 || (nrhs == 3 && mxIsStruct(prhs[2]));
}

// The host's error call does not return: it ends the call of sat. Each one
// is still followed by a return, so that no path could run on if it did.
void command_run(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs == 0) {
    mexErrMsgIdAndTxt("sat", "\n\r no function to call\n");
    return;
  }
  if (!command_array_valid(prhs[0])) {
    mexErrMsgIdAndTxt("sat:command",
                      "\n\r command must be a non-empty real double array");
    return;
  }
  // Ordinary double equality: -0.0 initialises, NaN asks for a solve.
  const double command = mxGetPr(prhs[0])[0];
  if (command == 0.0) {
    SAT_init();
    return;
  }
  if (command == 2.0) {
    SAT_done();
    return;
  }
  if (!solve_arguments_valid(nrhs, prhs)) {
    mexErrMsgIdAndTxt("sat_solver:rhs",
                      "\n\r wrong number of arguments : one expected");
    return;
  }
  if (nlhs > 3) {
    mexErrMsgIdAndTxt("sat_solver:lhs",
                      "\n\r wrong number of outputs : one to three expected");
    return;
  }
  solve(nlhs, plhs, prhs[1], nrhs == 3 ? prhs[2] : nullptr);
}

// The longest message of the solver kept; its messages are far shorter.
constexpr size_t SOLVER_ERROR_TEXT_SIZE = 256;

// What the error handler throws: the solver's message, which the solver
// has already followed by releasing the problem.
struct solver_error {
  char message[SOLVER_ERROR_TEXT_SIZE];
};

[[noreturn]] void solver_error_throw(void *, const char *message) {
  solver_error error{};
  std::strncpy(error.message, message, sizeof error.message - 1);
  throw error;
}

// The limits have the identifier of the gateway's own size refusals; every
// other error the solver reports is exhausted memory. The message of a
// failed allocation names a source line, which tells a user nothing.
void solver_error_raise(const solver_error &error) {
  // The progress function of the solve that failed points into its frame.
  SAT_progress_poll_set(0);
  SAT_progress_set(nullptr, nullptr, 0);
  if (std::strncmp(error.message, "too many ", 9) == 0) {
    const size_t n = std::strcspn(error.message, "\n");
    mexErrMsgIdAndTxt("sat_solver:size",
                      "\n\r %.*s : the problem was released, sat(0) "
                      "starts a new one",
                      static_cast<int>(n), error.message);
    return;
  }
  mexErrMsgIdAndTxt("sat_solver:memory",
                    "\n\r not enough memory for the problem : it was "
                    "released, sat(0) starts a new one");
}

} // namespace

// The host's error is raised outside the catch clause, after the exception
// is gone: MATLAB's error call leaves the function by its own means.
extern "C" TOVRA_MEX_EXPORT void mexFunction(int nlhs, mxArray *plhs[],
                                             int nrhs, const mxArray *prhs[]) {
  // Registered on every call: clear sat (or clear mex) must free the
  // problem however the module was first entered.
  mexAtExit(problem_release_at_exit);
  SAT_error_handler_set(solver_error_throw, nullptr);
  solver_error error{};
  bool failed = false;
  try {
    command_run(nlhs, plhs, nrhs, prhs);
  } catch (const solver_error &thrown) {
    error = thrown;
    failed = true;
  }
  if (failed)
    solver_error_raise(error);
}

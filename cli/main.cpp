// tovra-sat: the DIMACS front end of the solver. It reads a CNF file (or
// standard input) as a stream, hands each clause to the solver as it is
// read, and prints the answer in SAT-competition form: statistics as "c"
// lines, then the "s" line and the model as "v" lines. The exit status is 10
// for satisfiable, 20 for unsatisfiable and 1 for any error; an error
// prints nothing on standard output.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "alloc.h"
#include "dimacs_reader.h"
#include "exit_status.h"
#include "input.h"
#include "options.h"
#include "report.h"
#include "sat.h"
#include "solver_load.h"

namespace {

void error_print(const options &opts, const char *message) {
  const bool from_stdin =
      opts.path == nullptr || std::strcmp(opts.path, "-") == 0;
  std::fprintf(stderr, "tovra-sat: %s: %s\n",
               from_stdin ? "standard input" : opts.path, message);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

// The input file with its buffers: too big for the stack, and needed once.
input_file input(nullptr);

} // namespace

int main(int argc, char **argv) {
  cli_alloc_fail_arm();
  options opts;
  const int early_exit = options_parse(argc, argv, &opts);
  if (early_exit >= 0)
    return early_exit;

  if (!input.open(opts.path)) {
    error_print(opts, input.message());
    return EXIT_ERROR;
  }
  // Reading, checking and clause creation (which sorts, merges and
  // propagates units) interleave; the load time covers all of them.
  const auto start = std::chrono::steady_clock::now();
  solver_load load(nullptr);
  dimacs_outcome outcome;
  dimacs_read(input, load, &outcome);
  if (outcome.result != dimacs_result::formula) {
    error_print(opts, outcome.message);
    return EXIT_ERROR;
  }
  const double load_seconds = seconds_since(start);

  const int status = SAT_solve();
  const double seconds = seconds_since(start);

  if (opts.stats)
    stats_print(load.var_n(), outcome.clause_n, load_seconds, seconds);
  const text_out out = stdout_out();
  status_line_write(out, status);
  int exit_status = EXIT_ERROR;
  if (status == SAT_STATUS_SAT) {
    if (opts.model)
      model_write(out, load.var_n());
    exit_status = EXIT_SAT;
  } else if (status == SAT_STATUS_UNSAT) {
    exit_status = EXIT_UNSAT;
  } else {
    char message[64];
    std::snprintf(message, sizeof message, "the solver ended with status %d",
                  status);
    error_print(opts, message);
  }
  SAT_done();
  // An answer that did not reach its reader (a full disk, a closed pipe) is
  // no answer.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tovra-sat: cannot write the answer: %s\n",
                 std::strerror(errno));
    return EXIT_ERROR;
  }
  return exit_status;
}

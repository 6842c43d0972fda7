// tovra-sat: the DIMACS front end of the solver. It reads a CNF file (or
// standard input) as a stream, hands each clause to the solver as it is
// read, and prints the answer in SAT-competition form: statistics as "c"
// lines, then the "s" line and the model as "v" lines. The exit status is 10
// for satisfiable, 20 for unsatisfiable, 0 for a search stopped by a limit
// or a signal, and 1 for any error; an error prints nothing on standard
// output.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/time.h>

#include "alloc.h"
#include "dimacs_reader.h"
#include "exit_status.h"
#include "file_writer.h"
#include "input.h"
#include "model_check.h"
#include "options.h"
#include "progress.h"
#include "proof.h"
#include "report.h"
#include "sat.h"
#include "solver_load.h"

namespace {

constexpr int EXIT_UNKNOWN = 0;

// Set by SIGINT, SIGTERM and the time limit's SIGALRM. The input polls it
// between chunks, and the handler also asks the solver to stop at its next
// conflict.
volatile std::sig_atomic_t stop_requested = 0;

extern "C" void stop_on_signal(int) {
  stop_requested = 1;
  SAT_interrupt();
}

// SIGINT and SIGTERM stop the search once; the handler then gives way to
// the default action, so that a second signal ends the program at once.
// Interrupted system calls restart: a signal must not make the writing of
// an answer fail. (A read that waits for input therefore sees the stop only
// when input comes; a second Ctrl-C ends the wait.)
void signals_install() {
  struct sigaction stop {};
  stop.sa_handler = stop_on_signal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  stop.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &stop, nullptr);
}

// A wall-clock timer from the start of the program: the load counts too.
void time_limit_start(double seconds) {
  struct itimerval timer {};
  const auto whole = static_cast<long>(seconds);
  timer.it_value.tv_sec = whole;
  timer.it_value.tv_usec =
      static_cast<long>((seconds - static_cast<double>(whole)) * 1e6);
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0)
    timer.it_value.tv_usec = 1;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

const char *input_name(const options &opts) {
  const bool from_stdin =
      opts.path == nullptr || std::strcmp(opts.path, "-") == 0;
  return from_stdin ? "standard input" : opts.path;
}

void error_print(const options &opts, const char *message) {
  std::fprintf(stderr, "tovra-sat: %s: %s\n", input_name(opts), message);
}

void file_error_print(const char *path, const char *message) {
  std::fprintf(stderr, "tovra-sat: %s: %s\n", path, message);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

// The solver ends the process itself on a fatal error (exhausted memory, a
// clause beyond its limits), printing its own message; this names the file
// it was working on when that happens.
const char *solver_busy_with = nullptr;

void solver_exit_explain() {
  if (solver_busy_with != nullptr)
    std::fprintf(stderr,
                 "tovra-sat: %s: the solver ended the program while working "
                 "on this input\n",
                 solver_busy_with);
}

// The files of a run, with their buffers: too big for the stack, and
// needed once.
input_file input(&stop_requested);
proof_writer proof;
constexpr size_t ANSWER_BUFFER_SIZE = 1 << 16;
unsigned char answer_buffer[ANSWER_BUFFER_SIZE];
file_writer answer(answer_buffer, ANSWER_BUFFER_SIZE);

void answer_file_write(void *, const char *text, size_t n) {
  answer.write(text, n);
}

// Opens every file of the run before any work, so that a wrong path fails
// at once rather than after a long solve.
bool files_open(const options &opts) {
  if (!input.open(opts.path)) {
    error_print(opts, input.message());
    return false;
  }
  if (opts.answer_path != nullptr && !answer.open(opts.answer_path)) {
    file_error_print(opts.answer_path, answer.message());
    return false;
  }
  if (opts.proof_path != nullptr &&
      !proof.open(opts.proof_path, opts.proof_binary)) {
    file_error_print(opts.proof_path, proof.message());
    return false;
  }
  return true;
}

struct solve_result {
  int status;          // of sat.h
  uint32_t var_n;      // of the header
  uint64_t clause_n;   // read
  double load_seconds; // reading and clause creation
  double seconds;      // load and search
};

// Loads the input and solves it; false (the error reported) when the input
// is no formula. A stop during the load skips the search.
bool formula_solve(const options &opts, formula_copy *copy,
                   solve_result *result) {
  auto start = std::chrono::steady_clock::now();
  if (opts.proof_path != nullptr)
    SAT_proof_set(proof_writer::clause, &proof);
  solver_load load(copy);
  dimacs_outcome outcome;
  dimacs_read(input, load, &outcome);
  if (outcome.result != dimacs_result::formula &&
      outcome.result != dimacs_result::stopped) {
    solver_busy_with = nullptr;
    error_print(opts, outcome.message);
    return false;
  }
  result->var_n = load.var_n();
  result->clause_n = outcome.clause_n;
  result->load_seconds = seconds_since(start);
  result->status = SAT_STATUS_UNDEF;
  if (outcome.result == dimacs_result::formula) {
    if (opts.conflict_limit != 0)
      SAT_limit_conflicts_set(opts.conflict_limit);
    if (opts.verbose) {
      std::printf("c loaded in %.3f s\n", result->load_seconds);
      progress_header_print();
      SAT_progress_set(progress_line_print, &start, PROGRESS_INTERVAL);
    }
    result->status = SAT_solve();
    SAT_progress_set(nullptr, nullptr, 0);
  }
  result->seconds = seconds_since(start);
  solver_busy_with = nullptr;
  return true;
}

// What the run ends with once the answer is out; an unknown status that no
// limit or signal explains is an error.
int exit_status_of(const options &opts, int status) {
  if (status == SAT_STATUS_SAT)
    return EXIT_SAT;
  if (status == SAT_STATUS_UNSAT)
    return EXIT_UNSAT;
  if (stop_requested != 0 || opts.conflict_limit != 0)
    return EXIT_UNKNOWN;
  char message[64];
  std::snprintf(message, sizeof message, "the solver ended with status %d",
                status);
  error_print(opts, message);
  return EXIT_ERROR;
}

void answer_print(const options &opts, const solve_result &result) {
  if (opts.stats)
    stats_print(result.var_n, result.clause_n, result.load_seconds,
                result.seconds);
  const text_out out = opts.answer_path != nullptr
                           ? text_out{answer_file_write, nullptr}
                           : stdout_out();
  if (opts.answer_path != nullptr)
    status_line_write(stdout_out(), result.status);
  status_line_write(out, result.status);
  if (result.status == SAT_STATUS_SAT && opts.model)
    model_write(out, result.var_n);
}

} // namespace

int main(int argc, char **argv) {
  cli_alloc_fail_arm();
  options opts;
  const int early_exit = options_parse(argc, argv, &opts);
  if (early_exit >= 0)
    return early_exit;
  signals_install();
  if (opts.time_limit > 0)
    time_limit_start(opts.time_limit);
  if (!files_open(opts))
    return EXIT_ERROR;
  if (opts.verbose) {
    std::printf("c tovra-sat %s\n", TOVRA_SAT_VERSION);
    std::fflush(stdout);
  }

  solver_busy_with = input_name(opts);
  std::atexit(solver_exit_explain);
  formula_copy copy;
  solve_result result{};
  if (!formula_solve(opts, opts.check ? &copy : nullptr, &result))
    return EXIT_ERROR;
  if (opts.check && result.status == SAT_STATUS_SAT) {
    const uint64_t clause = copy.clause_unsatisfied();
    if (clause != 0) {
      char message[96];
      std::snprintf(message, sizeof message,
                    "the model leaves clause %llu of the input unsatisfied",
                    static_cast<unsigned long long>(clause));
      error_print(opts, message);
      return EXIT_ERROR;
    }
  }
  // A proof that did not reach its file is no proof: that is an error
  // before any answer is printed.
  if (opts.proof_path != nullptr && !proof.close()) {
    file_error_print(opts.proof_path, proof.message());
    return EXIT_ERROR;
  }
  answer_print(opts, result);
  const int exit_status = exit_status_of(opts, result.status);
  SAT_done();
  if (opts.answer_path != nullptr && !answer.close()) {
    file_error_print(opts.answer_path, answer.message());
    return EXIT_ERROR;
  }
  // An answer that did not reach its reader (a full disk, a closed pipe) is
  // no answer.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tovra-sat: cannot write the answer: %s\n",
                 std::strerror(errno));
    return EXIT_ERROR;
  }
  return exit_status;
}

// tovra-sat: the DIMACS front end of the solver. It reads a CNF file (or
// standard input) as a stream, hands each clause to the solver as it is
// read, and prints the answer in SAT-competition form: statistics as "c"
// lines, then the "s" line and the model as "v" lines. The exit status is 10
// for satisfiable, 20 for unsatisfiable, 0 for a run stopped by a limit or
// a signal, and 1 for any error; an error prints nothing on standard
// output.
//
// Incremental CNF is answered query by query while it is read (queries.h);
// the exit status is then that of the last answer, and an error ends the
// run after the answers before it.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "alloc.h"
#include "dimacs_reader.h"
#include "exit_status.h"
#include "file_writer.h"
#include "input.h"
#include "memory_limit.h"
#include "model_check.h"
#include "options.h"
#include "progress.h"
#include "proof.h"
#include "queries.h"
#include "report.h"
#include "same_file.h"
#include "sat.h"
#include "solver_load.h"
#include "stdout_direct.h"
#include "stop.h"

namespace {

bool reads_stdin(const options &opts) {
  return opts.path == nullptr || std::strcmp(opts.path, "-") == 0;
}

const char *input_name(const options &opts) {
  return reads_stdin(opts) ? "standard input" : opts.path;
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
// it was working on when that happens, and the memory limit the run chose.
const char *solver_busy_with = nullptr;
uint64_t memory_limit_megabytes = 0;

void solver_exit_explain() {
  if (solver_busy_with == nullptr)
    return;
  if (memory_limit_megabytes == 0)
    std::fprintf(stderr,
                 "tovra-sat: %s: the solver ended the program while working "
                 "on this input\n",
                 solver_busy_with);
  else
    std::fprintf(stderr,
                 "tovra-sat: %s: the solver ended the program while working "
                 "on this input (memory limit %llu MB)\n",
                 solver_busy_with,
                 static_cast<unsigned long long>(memory_limit_megabytes));
}

// The files of a run, with their buffers: too big for the stack, and
// needed once.
input_file input(&stop_requested);
proof_writer proof;
constexpr size_t ANSWER_BUFFER_SIZE = 1 << 16;
unsigned char answer_buffer[ANSWER_BUFFER_SIZE];
file_writer answer(answer_buffer, ANSWER_BUFFER_SIZE);

void answer_text_write(void *, const char *text, size_t n) {
  answer.write(text, n);
}

file_identity output_identity(const char *path) {
  return std::strcmp(path, "-") == 0 ? file_identity_of_fd(STDOUT_FILENO)
                                     : file_identity_of_path(path);
}

// Refuses a run whose outputs would overwrite the input or each other,
// before any file is opened for writing.
bool files_distinct(const options &opts) {
  const file_identity in = reads_stdin(opts) ? file_identity_of_fd(STDIN_FILENO)
                                             : file_identity_of_path(opts.path);
  struct output {
    const char *path;
    const char *what;
    file_identity id;
  };
  output outputs[2];
  int n = 0;
  if (opts.proof_path != nullptr)
    outputs[n++] = {opts.proof_path, "the proof file (--proof)",
                    output_identity(opts.proof_path)};
  if (opts.answer_path != nullptr)
    outputs[n++] = {opts.answer_path, "the answer file (-w)",
                    output_identity(opts.answer_path)};
  char message[96];
  for (int i = 0; i < n; ++i) {
    if (file_identity_same(in, outputs[i].id)) {
      std::snprintf(message, sizeof message, "%s is the input file",
                    outputs[i].what);
      file_error_print(outputs[i].path, message);
      return false;
    }
  }
  if (n == 2 && file_identity_same(outputs[0].id, outputs[1].id)) {
    file_error_print(opts.answer_path, "the answer file (-w) and the proof "
                                       "file (--proof) are one file");
    return false;
  }
  return true;
}

enum class opening { done, stopped, failed };

// Opens every file of the run before any work, so that a wrong path fails
// at once rather than after a long solve. A stop may come while an open
// waits (for a FIFO's other end).
opening files_open(const options &opts) {
  if (!input.open(opts.path)) {
    if (input.state() == byte_source::status::stopped)
      return opening::stopped;
    error_print(opts, input.message());
    return opening::failed;
  }
  if (opts.answer_path != nullptr &&
      !answer.open(opts.answer_path, &stop_requested)) {
    if (answer.stopped())
      return opening::stopped;
    file_error_print(opts.answer_path, answer.message());
    return opening::failed;
  }
  if (opts.proof_path != nullptr &&
      !proof.open(opts.proof_path, opts.proof_binary, &stop_requested)) {
    if (proof.stopped())
      return opening::stopped;
    file_error_print(opts.proof_path, proof.message());
    return opening::failed;
  }
  return opening::done;
}

struct solve_result {
  bool incremental;    // the input was "p inccnf", answered as it was read
  int status;          // of sat.h; for incremental input, of the last answer
  uint32_t var_n;      // of the header
  uint64_t clause_n;   // read
  double load_seconds; // reading and clause creation
  double seconds;      // load and search
};

// Incremental input without an "a" line is one query without assumptions,
// asked at its end. A stop during the reading leaves the run without an
// answer to what came after.
bool queries_end(const options &opts, query_runner &queries,
                 const solver_load &load, const dimacs_outcome &outcome,
                 solve_result *result) {
  result->incremental = true;
  if (outcome.result == dimacs_result::formula && outcome.query_n == 0) {
    char message[DIMACS_MESSAGE_SIZE] = "";
    if (queries.answer(0, nullptr, load.clause_n(), message) ==
        dimacs_sink::reply::refuse) {
      solver_busy_with = nullptr;
      error_print(opts, message);
      return false;
    }
  }
  result->status = outcome.result == dimacs_result::stopped ? SAT_STATUS_UNDEF
                                                            : queries.status();
  solver_busy_with = nullptr;
  return true;
}

// Loads the input and solves it; false (the error reported) when the input
// is no formula. A stop during the load skips the search.
bool formula_solve(const options &opts, formula_copy *copy,
                   query_runner &queries, solve_result *result) {
  auto start = std::chrono::steady_clock::now();
  if (opts.proof_path != nullptr)
    SAT_proof_set(proof_writer::clause, &proof);
  solver_load load(copy, &queries);
  dimacs_outcome outcome;
  dimacs_read(input, load, &outcome);
  if (outcome.result != dimacs_result::formula &&
      outcome.result != dimacs_result::stopped) {
    solver_busy_with = nullptr;
    error_print(opts, outcome.message);
    return false;
  }
  if (queries.started())
    return queries_end(opts, queries, load, outcome, result);
  result->var_n = load.var_n();
  result->clause_n = outcome.clause_n;
  result->load_seconds = seconds_since(start);
  result->status = SAT_STATUS_UNDEF;
  if (outcome.result == dimacs_result::formula) {
    if (opts.conflict_limit != 0)
      SAT_limit_conflicts_set(opts.conflict_limit);
    progress_table table(start);
    if (opts.verbose) {
      stdout_direct_print("c loaded in %.3f s\n", result->load_seconds);
      table.header_print();
      SAT_progress_set(progress_table::event, &table, PROGRESS_INTERVAL);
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

// The answer file is complete and closed before standard output has the
// answer, so that a failure there is an error with no verdict printed.
bool answer_file_write(const options &opts, const solve_result &result) {
  const text_out out{answer_text_write, nullptr};
  status_line_write(out, result.status);
  if (result.status == SAT_STATUS_SAT && opts.model)
    model_write(out, result.var_n);
  if (answer.close())
    return true;
  file_error_print(opts.answer_path, answer.message());
  return false;
}

void answer_print(const options &opts, const solve_result &result) {
  if (opts.stats)
    stats_print(result.var_n, result.clause_n, result.load_seconds,
                result.seconds);
  status_line_write(stdout_out(), result.status);
  if (opts.answer_path == nullptr && result.status == SAT_STATUS_SAT &&
      opts.model)
    model_write(stdout_out(), result.var_n);
}

// A proof that did not reach its file is no proof: that is an error before
// any answer is printed. One given up for a stop is the proof of no answer.
bool proof_finish(const options &opts, int status) {
  if (opts.proof_path == nullptr)
    return true;
  if (!proof.close()) {
    file_error_print(opts.proof_path, proof.message());
    return false;
  }
  if (proof.stopped() && status != SAT_STATUS_UNDEF) {
    file_error_print(opts.proof_path,
                     "cannot write: a stop cut the proof short");
    return false;
  }
  return true;
}

// An answer that did not reach its reader (a full disk, a closed pipe) is
// no answer.
bool stdout_complete() {
  const int error = std::fflush(stdout) != 0 ? errno : stdout_direct_error();
  if (error == 0)
    return true;
  std::fprintf(stderr, "tovra-sat: cannot write the answer: %s\n",
               std::strerror(error));
  return false;
}

// The end of an incremental run, whose answers are out: the proof, the
// answer file and standard output must be complete.
int queries_finish(const options &opts, query_runner &queries, int status) {
  if (!proof_finish(opts, status))
    return EXIT_ERROR;
  const bool answer_file_written =
      opts.answer_path == nullptr ||
      (answer.close() && !queries.answer_file_failed());
  if (!answer_file_written) {
    file_error_print(opts.answer_path, answer.message());
    return EXIT_ERROR;
  }
  if (!queries.finish()) {
    file_error_print("standard output", queries.message());
    return EXIT_ERROR;
  }
  const int exit_status = exit_status_of(opts, status);
  SAT_done();
  return stdout_complete() ? exit_status : EXIT_ERROR;
}

bool model_confirmed(const options &opts, const formula_copy &copy,
                     int status) {
  if (!opts.check || status != SAT_STATUS_SAT)
    return true;
  const uint64_t clause = copy.clause_unsatisfied();
  if (clause == 0)
    return true;
  char message[96];
  std::snprintf(message, sizeof message,
                "the model leaves clause %llu of the input unsatisfied",
                static_cast<unsigned long long>(clause));
  error_print(opts, message);
  return false;
}

} // namespace

int main(int argc, char **argv) {
  cli_alloc_fail_arm();
  options opts;
  const int early_exit = options_parse(argc, argv, &opts);
  if (early_exit >= 0)
    return early_exit;
  if (!stops_start(opts.time_limit, opts.cpu_limit))
    return EXIT_ERROR;
  if (opts.memory_limit != 0 && !memory_limit_apply(opts.memory_limit))
    return EXIT_ERROR;
  memory_limit_megabytes = opts.memory_limit;
  if (!files_distinct(opts))
    return EXIT_ERROR;
  // A user who typed only "tovra-sat" learns why it waits.
  if (reads_stdin(opts) && isatty(STDIN_FILENO) == 1)
    std::fputs("c reading from standard input\n", stderr);

  const auto opening_start = std::chrono::steady_clock::now();
  const opening opened = files_open(opts);
  if (opened == opening::failed)
    return EXIT_ERROR;
  if (opts.verbose)
    stdout_direct_print("c tovra-sat %s\n", TOVRA_SAT_VERSION);

  solver_busy_with = input_name(opts);
  std::atexit(solver_exit_explain);
  formula_copy copy;
  query_runner queries(opts, opts.check ? &copy : nullptr,
                       opts.answer_path != nullptr ? &answer : nullptr);
  solve_result result{};
  result.status = SAT_STATUS_UNDEF;
  if (opened == opening::stopped) {
    result.load_seconds = result.seconds = seconds_since(opening_start);
    solver_busy_with = nullptr;
  } else if (!formula_solve(opts, opts.check ? &copy : nullptr, queries,
                            &result)) {
    return EXIT_ERROR;
  }
  stops_settle();
  if (result.incremental)
    return queries_finish(opts, queries, result.status);
  if (!model_confirmed(opts, copy, result.status) ||
      !proof_finish(opts, result.status))
    return EXIT_ERROR;
  if (opts.answer_path != nullptr && !answer_file_write(opts, result))
    return EXIT_ERROR;
  answer_print(opts, result);
  const int exit_status = exit_status_of(opts, result.status);
  SAT_done();
  return stdout_complete() ? exit_status : EXIT_ERROR;
}

/*
 * Answers queries one at a time against a solver that keeps its clauses between them. A successful
 * start comes first, since it opens the standard output writer; answer then solves, checks if
 * asked, prints and flushes; finish closes the writer. Checking and printing read the model or
 * failed set that the solve left in the solver, so both must come before the next solve. The query
 * number, last status and stop flag stay in the object for the caller.
 */
#include "queries.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "model_check.h"
#include "progress.h"
#include "report.h"
#include "stats.h"
#include "stdout_direct.h"
#include "stop.h"

namespace {

// Room for the answers of a query; a long model fills it many times.
constexpr size_t OUT_BUFFER_SIZE = 1 << 16;
// Static, so every query_runner writes through the same storage: two in use at once would
// overwrite each other's pending text.
unsigned char out_buffer[OUT_BUFFER_SIZE];

void writer_text_write(void *writer, const char *text, size_t n) {
  static_cast<file_writer *>(writer)->write(text, n);
}

// The result holds the bare pointer, so the writer must outlive it.
text_out text_out_of(file_writer *writer) {
  return {writer_text_write, writer};
}

// The low bit set means positive: 7 gives 3, and 6 gives -3.
int dimacs_of(SAT_lit lit) {
  const auto var = static_cast<int>(lit >> 1);
  return (lit & 1u) != 0 ? var : -var;
}

solver_stats counters_since(const solver_stats &before) {
  const solver_stats &now = *SAT_stats_get();
  solver_stats s{};
#define X(name, what) s.name = now.name - before.name;
  SOLVER_COUNTERS(X)
#undef X
  return s;
}

} // namespace

// opts is kept by reference, and copy and answer_file as pointers; the caller owns all three and
// must keep them alive as long as the runner.
query_runner::query_runner(const options &opts, const formula_copy *copy,
                           file_writer *answer_file)
    : opts_(opts), copy_(copy), answer_file_(answer_file),
      out_(out_buffer, OUT_BUFFER_SIZE) {}

bool query_runner::start(char *message) {
  // The proof goes out in pieces as the solver works, and the answers
  // after every query: on one stream they would mix.
  if (opts_.proof_path != nullptr && std::strcmp(opts_.proof_path, "-") == 0) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "--proof - cannot go with 'p inccnf' input: the proof "
                  "would mix with the answers on standard output");
    return false;
  }
  started_ = out_.open("-", nullptr);
  return started_;
}

dimacs_sink::reply query_runner::answer(uint32_t n, const SAT_lit *lits,
                                        uint64_t clause_n, char *message) {
  // A stop seen here comes before the query is counted, so it gets no answer and answered() leaves
  // it out.
  if (stop_requested != 0) {
    stopped_ = true;
    return dimacs_sink::reply::stop;
  }
  // Counted before the solve because the progress line, the error messages and the statistics all
  // quote this number.
  ++query_n_;
  solver_stats counters{};
  double seconds = 0;
  const int status = solve(n, lits, &counters, &seconds);
  // An undecided result is legitimate after a stop or under a conflict limit. With neither, the
  // solver gave up for some other reason, and the run is refused rather than answered with
  // UNKNOWN.
  if (status == SAT_STATUS_UNDEF && stop_requested == 0 &&
      opts_.conflict_limit == 0) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "query %llu: the solver ended with status %d",
                  static_cast<unsigned long long>(query_n_), status);
    return dimacs_sink::reply::refuse;
  }
  // Checked before anything is printed, so a wrong answer never reaches the outputs.
  if (opts_.check && !check(status, n, lits, message))
    return dimacs_sink::reply::refuse;
  print(status, n, clause_n, counters, seconds);
  status_ = status;
  if (!outputs_flush())
    return dimacs_sink::reply::stop;
  // A stop that came while the solve found its answer ends the run too.
  stopped_ = stop_requested != 0;
  return stopped_ ? dimacs_sink::reply::stop : dimacs_sink::reply::go_on;
}

int query_runner::solve(uint32_t n, const SAT_lit *lits, solver_stats *counters,
                        double *seconds) {
  const auto start = std::chrono::steady_clock::now();
  // A copy, not a reference: the solver's counters run on through all queries, and the difference
  // from this snapshot is what this solve alone cost.
  const solver_stats before = *SAT_stats_get();
  for (uint32_t i = 0; i < n; ++i)
    SAT_assume(lits[i]);
  // Set again before each solve, which gives every query the full allowance.
  if (opts_.conflict_limit != 0)
    SAT_limit_conflicts_set(opts_.conflict_limit);
  progress_table table(start, &before);
  if (opts_.verbose) {
    stdout_direct_print("c query %llu under %u assumptions\n",
                        static_cast<unsigned long long>(query_n_), n);
    table.header_print();
    SAT_progress_set(progress_table::event, &table, PROGRESS_INTERVAL);
  }
  const int status = SAT_solve();
  // The table is a local of this function, so the solver must let go of its address before the
  // return.
  SAT_progress_set(nullptr, nullptr, 0);
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  *seconds = elapsed.count();
  *counters = counters_since(before);
  return status;
}

bool query_runner::check(int status, uint32_t n, const SAT_lit *lits,
                         char *message) {
  if (status == SAT_STATUS_SAT)
    return model_check(n, lits, message);
  if (status == SAT_STATUS_UNSAT)
    return failed_check(n, lits, message);
  // An undecided query has neither a model nor a failed set to test.
  return true;
}

// The model against the input's clauses so far and the assumptions.
bool query_runner::model_check(uint32_t n, const SAT_lit *lits,
                               char *message) const {
  const auto query = static_cast<unsigned long long>(query_n_);
  // Zero stands for no unsatisfied clause. If a clause and an assumption both fail, the message
  // names the clause.
  const uint64_t clause = copy_->clause_unsatisfied();
  const SAT_lit *const assumption = lit_false_find(n, lits);
  if (clause != 0)
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "query %llu: the model leaves clause %llu of the input "
                  "unsatisfied",
                  query, static_cast<unsigned long long>(clause));
  else if (assumption != nullptr)
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "query %llu: the model falsifies the assumption %d", query,
                  dimacs_of(*assumption));
  return clause == 0 && assumption == nullptr;
}

// The failed set against the assumptions; empty exactly when the solver
// has refuted the clauses alone.
bool query_runner::failed_check(uint32_t n, const SAT_lit *lits,
                                char *message) const {
  const auto query = static_cast<unsigned long long>(query_n_);
  const uint32_t failed_n = SAT_failed_n_get();
  // Variables count from 1, so no real literal is 0 and it can stand for "none outside".
  SAT_lit outside = 0;
  if (!failed_outside_find(failed_n, SAT_failed_get(), n, lits, &outside)) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "out of memory checking the failed assumptions");
    return false;
  }
  // Asks about the clauses alone, unlike the status of the solve, which is also UNSAT when just
  // the assumptions clash with them.
  const bool refuted = SAT_status_get() == SAT_STATUS_UNSAT;
  if (outside != 0)
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "query %llu: the failed %d is not an assumption of the "
                  "query",
                  query, dimacs_of(outside));
  else if (failed_n != 0 && refuted)
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "query %llu: failed assumptions, yet the clauses alone are "
                  "refuted",
                  query);
  else if (failed_n == 0 && !refuted)
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "query %llu: no failed assumption, yet the clauses alone "
                  "are not refuted",
                  query);
  // Both sides must agree: an empty set needs refuted clauses, and a set of two needs clauses that
  // are not refuted. The branches above write a message for exactly the cases that return false
  // here.
  return outside == 0 && (failed_n == 0) == refuted;
}

// Reads the model or failed set straight from the solver. Without an answer file, out and answer
// are the same writer and the lines simply follow each other.
void query_runner::print(int status, uint32_t n, uint64_t clause_n,
                         const solver_stats &counters, double seconds) {
  const text_out out = text_out_of(&out_);
  if (opts_.stats)
    query_stats_write(out, query_n_, SAT_var_n_get(), clause_n, n, counters,
                      seconds);
  const text_out answer =
      answer_file_ != nullptr ? text_out_of(answer_file_) : out;
  status_line_write(answer, status);
  if (status == SAT_STATUS_SAT && opts_.model)
    query_model_write(answer, SAT_var_n_get());
  else if (status == SAT_STATUS_UNSAT)
    failed_write(answer, SAT_failed_n_get(), SAT_failed_get());
  // With an answer file the verdict went there, so standard output gets its own copy; without one
  // this would print it twice.
  if (answer_file_ != nullptr)
    status_line_write(out, status);
}

// The answer file first, as for a single answer, so that standard output
// never has a verdict the file lacks.
bool query_runner::outputs_flush() {
  if (answer_file_ != nullptr) {
    answer_file_->flush();
    if (answer_file_->failed())
      return false;
  }
  out_.flush();
  return !out_.failed();
}

bool query_runner::finish() { return out_.close(); }

bool query_runner::answer_file_failed() const {
  return answer_file_ != nullptr && answer_file_->failed();
}

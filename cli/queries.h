// The queries of incremental CNF ("p inccnf"): each "a" line is solved as
// soon as it is read, under its assumptions, with every clause before it,
// and answered before the next line is read, so that a pipe or a terminal
// has each answer as soon as there is one.
//
// Each query gets, unless -q, the "c" lines of its own solve; then "s
// SATISFIABLE" with the model as "v" lines and "v 0", "s UNSATISFIABLE"
// with the failed assumptions on one "v" line and "v 0", or "s UNKNOWN"
// when its solve was cut short. The conflict limit (-c) holds for each
// solve afresh; a stop (a signal, -t, --cpu-limit) ends the run: the query
// whose solve it cut short answers "s UNKNOWN", later ones get no answer.
// --check tests each model against the clauses so far and the query's
// assumptions, and each failed set against the assumptions.
//
// The answers reach standard output through a writer of their own, which
// retries a write that a signal interrupted (stdio would drop its buffer),
// and go out at the end of each query. With -w the "s" and "v" lines go to
// the answer file as well, standard output keeping the "c" and "s" lines.
#ifndef TOVRA_CLI_QUERIES_H
#define TOVRA_CLI_QUERIES_H

#include <cstdint>

#include "dimacs_reader.h"
#include "file_writer.h"
#include "options.h"
#include "sat.h"

class formula_copy;

class query_runner {
public:
  // copy: every clause read, for --check (else null); answer_file: the
  // open file of -w, or null.
  query_runner(const options &opts, const formula_copy *copy,
               file_writer *answer_file);
  query_runner(const query_runner &) = delete;
  query_runner &operator=(const query_runner &) = delete;

  // At the "p inccnf" header; false with the reason in message when the
  // options cannot go with queries.
  bool start(char *message);
  bool started() const { return started_; }

  // Solves under the n assumptions (of existing variables) with the
  // clause_n clauses read so far, and prints the answer. Refuses, with the
  // reason in message, when --check finds the answer wrong; stops when a
  // stop ended the run or an output failed.
  dimacs_sink::reply answer(uint32_t n, const SAT_lit *lits, uint64_t clause_n,
                            char *message);

  uint64_t answered() const { return query_n_; }
  // The status of the last answer (sat.h); SAT_STATUS_UNDEF when there is
  // none or a stop ended the run.
  int status() const { return stopped_ ? SAT_STATUS_UNDEF : status_; }
  bool stopped() const { return stopped_; }

  // Writes out what standard output still holds; false, with message(),
  // when any answer could not be written there.
  bool finish();
  const char *message() const { return out_.message(); }
  // An answer could not be written to the file of -w (its message is the
  // writer's own).
  bool answer_file_failed() const;

private:
  int solve(uint32_t n, const SAT_lit *lits, solver_stats *counters,
            double *seconds);
  bool check(int status, uint32_t n, const SAT_lit *lits, char *message);
  bool model_check(uint32_t n, const SAT_lit *lits, char *message) const;
  bool failed_check(uint32_t n, const SAT_lit *lits, char *message) const;
  void print(int status, uint32_t n, uint64_t clause_n,
             const solver_stats &counters, double seconds);
  bool outputs_flush();

  const options &opts_;
  const formula_copy *copy_;
  file_writer *answer_file_;
  file_writer out_; // standard output
  bool started_ = false;
  bool stopped_ = false;
  uint64_t query_n_ = 0; // queries answered, the one in hand included
  int status_ = SAT_STATUS_UNDEF;
};

#endif

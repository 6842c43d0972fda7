// The progress table of -v: a header when the search starts, then lines at
// growing intervals: one each time the conflicts have doubled since the
// last, and one after a reduction of the learnt clauses (marked r) or
// after the longest run between two restarts so far (marked R) when the
// table has been quiet for a while. Never more than a screenful a minute,
// however long the run. Each line is written at once, so that a pipe or a
// log shows it.
#ifndef TOVRA_CLI_PROGRESS_H
#define TOVRA_CLI_PROGRESS_H

#include <chrono>
#include <cstdint>

#include "stats.h"

// Conflicts between two calls of the progress function: how often the
// table looks at the work, not how often it prints.
constexpr uint32_t PROGRESS_INTERVAL = 1000;

class progress_table {
public:
  // Seconds count from start, the counters from base (those of the solver
  // when the solve begins, for one of several solves; null: from 0).
  explicit progress_table(std::chrono::steady_clock::time_point start,
                          const solver_stats *base = nullptr)
      : start_(start), base_(base != nullptr ? *base : solver_stats{}) {}

  void header_print() const;

  // A SAT_progress_fn; data is the table. Never asks the solve to stop.
  static int event(void *table, int event);

private:
  // At most this many lines in any minute, and a line after a reduction or
  // a restart only this long after the one before.
  static constexpr unsigned LINES_PER_MINUTE = 16;
  static constexpr double QUIET_SECONDS = 5;

  bool line_allowed(double seconds, bool doubled) const;
  void line_print(char mark, double seconds);

  // The solver's counters less base_.
  solver_stats counters() const;

  std::chrono::steady_clock::time_point start_;
  solver_stats base_;
  uint64_t conflicts_next_ = PROGRESS_INTERVAL; // the next doubling line
  uint64_t restart_conflicts_ = 0;              // conflicts at the last restart
  uint64_t run_longest_ = 0; // most conflicts between two restarts
  double line_seconds_[LINES_PER_MINUTE] = {}; // the last lines, a ring
  unsigned line_n_ = 0;                        // lines printed
};

#endif

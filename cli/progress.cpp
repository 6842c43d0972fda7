/*
 * Turns the solver's progress calls into table lines. The entry point, event, takes the counters
 * less the base and decides whether the moment deserves a line: conflicts doubled, a reduction, or
 * a record run between restarts. It then asks line_allowed, which reads the ring of past line
 * times that line_print fills. The doubling threshold moves in line_print, so a refused doubling
 * line is tried again at the next call.
 */
#include "progress.h"

#include "host_memory.h"
#include "sat.h"
#include "stats.h"
#include "stdout_direct.h"

void progress_table::header_print() const {
  // The columns the peers' tables have: where the search is, how big the
  // learnt database is against its limit, what is fixed for good, and the
  // pace and cost of it all.
  stdout_direct_print("c\n"
                      "c   %9s %11s %11s %9s %10s %10s %9s %9s %7s\n"
                      "c   %9s %11s %11s %9s %10s %10s %9s %9s %7s\n",
                      "elapsed", "conflicts", "decisions", "restarts",
                      "learnts", "learnt", "fixed", "conflicts", "memory",
                      "seconds", "", "", "", "", "limit", "vars", "per sec",
                      "MB");
}

bool progress_table::line_allowed(double seconds, bool doubled) const {
  // Once the ring is full, the slot to be overwritten next holds the oldest of the last 16 lines:
  // with 16 printed, slot 0 has the first, and a 17th must wait until 60 seconds after it.
  if (line_n_ >= LINES_PER_MINUTE &&
      seconds - line_seconds_[line_n_ % LINES_PER_MINUTE] < 60)
    return false;
  const double last =
      line_n_ == 0 ? 0 : line_seconds_[(line_n_ - 1) % LINES_PER_MINUTE];
  return doubled || seconds - last >= QUIET_SECONDS;
}

solver_stats progress_table::counters() const {
  const solver_stats &now = *SAT_stats_get();
  solver_stats s{};
#define X(name, what) s.name = now.name - base_.name;
  SOLVER_COUNTERS(X)
#undef X
  return s;
}

void progress_table::line_print(char mark, double seconds) {
  const solver_stats s = counters();
  const double rate =
      seconds > 0 ? static_cast<double>(s.conflicts) / seconds : 0.0;
  stdout_direct_print(
      "c %c %9.2f %11llu %11llu %9llu %10u %10u %9u %9.0f %7.1f\n", mark,
      seconds, static_cast<unsigned long long>(s.conflicts),
      static_cast<unsigned long long>(s.decisions),
      static_cast<unsigned long long>(s.restarts), SAT_learnts_n_get(),
      SAT_learnts_max_get(), SAT_root_trail_n_get(), rate,
      static_cast<double>(host_memory_resident_bytes()) / 1e6);
  line_seconds_[line_n_ % LINES_PER_MINUTE] = seconds;
  ++line_n_;
  // A line printed below the threshold leaves it alone. One at 2300 conflicts with the threshold
  // at 2000 moves it to 4600.
  if (s.conflicts >= conflicts_next_)
    conflicts_next_ = 2 * s.conflicts;
}

int progress_table::event(void *table, int event) {
  auto &self = *static_cast<progress_table *>(table);
  const uint64_t conflicts = self.counters().conflicts;
  bool noted = event == SAT_PROGRESS_REDUCTION;
  if (event == SAT_PROGRESS_RESTART) {
    const uint64_t run = conflicts - self.restart_conflicts_;
    self.restart_conflicts_ = conflicts;
    // Runs of 300, 200 and 400 conflicts are noted at the first and third restart. The record
    // rises even if the line is then refused.
    noted = run > self.run_longest_;
    if (noted)
      self.run_longest_ = run;
  }
  const bool doubled = conflicts >= self.conflicts_next_;
  if (!doubled && !noted)
    return 0;
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - self.start_;
  const double seconds = elapsed.count();
  if (!self.line_allowed(seconds, doubled))
    return 0;
  char mark = ' ';
  if (!doubled)
    mark = event == SAT_PROGRESS_REDUCTION ? 'r' : 'R';
  self.line_print(mark, seconds);
  return 0;
}

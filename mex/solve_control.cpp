/* The solver calls the progress function below at every conflict and at
 * each restart and reduction; it is the one place that looks at the clock
 * and at the host's pending interrupt while the search runs. Returning 0
 * leaves the search exactly as without it, so an unlimited, uninterrupted
 * solve finds the same answer with the same counters as a plain SAT_solve.
 * Nothing in it may raise a host error: that would unwind through the
 * solver. */
#include "solve_control.h"

#include <chrono>
#include <cstdint>

#include "host.h"
#include "mex.h"
#include "sat.h"
#include "stats.h"

namespace {

using watch_clock = std::chrono::steady_clock;

// Often enough to watch a long solve, rarely enough to keep the window
// readable on fast ones (the peers print at similar spacing). Reductions
// come every few hundred conflicts early on; each gets a line unless the
// last line is fewer than PROGRESS_LINE_GAP conflicts old.
constexpr uint64_t PROGRESS_LINE_CONFLICTS = 5000;
constexpr uint64_t PROGRESS_LINE_GAP = 1000;

struct solve_watch {
  const solve_options &options;
  watch_clock::time_point start;
  solver_stats at_start;        // the problem's counters when sat was called
  uint64_t next_line_conflicts; // this call's count due for a line
  uint64_t last_line_conflicts = 0; // this call's count at the last line
  bool interrupted = false;         // stopped for the host's Ctrl-C
};

double seconds_since(watch_clock::time_point start) {
  return std::chrono::duration<double>(watch_clock::now() - start).count();
}

uint64_t conflicts_of_this_call(const solve_watch &watch) {
  return SAT_stats_get()->conflicts - watch.at_start.conflicts;
}

void progress_header(void) {
  mexPrintf("sat:             conflicts    decisions   restarts     learnt"
            "      limit     root  conflicts/s    seconds\n");
}

void progress_line(solve_watch &watch, const char *what) {
  const solver_stats &stats = *SAT_stats_get();
  const double seconds = seconds_since(watch.start);
  watch.last_line_conflicts = conflicts_of_this_call(watch);
  const double conflicts = static_cast<double>(watch.last_line_conflicts);
  const double decisions =
      static_cast<double>(stats.decisions - watch.at_start.decisions);
  const double restarts =
      static_cast<double>(stats.restarts - watch.at_start.restarts);
  mexPrintf("sat: %-9s %12.0f %12.0f %10.0f %10u %10u %8u %12.0f %10.2f\n",
            what, conflicts, decisions, restarts, SAT_learnts_n_get(),
            SAT_learnts_max_get(), SAT_root_trail_n_get(),
            seconds > 0 ? conflicts / seconds : 0.0, seconds);
  host_output_flush();
}

void progress_report(solve_watch &watch, int event) {
  const uint64_t conflicts = conflicts_of_this_call(watch);
  if (event == SAT_PROGRESS_REDUCTION &&
      conflicts >= watch.last_line_conflicts + PROGRESS_LINE_GAP) {
    progress_line(watch, "reduction");
  } else if (conflicts >= watch.next_line_conflicts) {
    progress_line(watch, "search");
    watch.next_line_conflicts += PROGRESS_LINE_CONFLICTS;
  }
}

// About a millisecond of decisions without conflicts, at a few hundred
// nanoseconds each.
constexpr uint32_t POLL_DECISIONS = 2048;

int progress(void *data, int event) {
  solve_watch &watch = *static_cast<solve_watch *>(data);
  if (host_interrupt_pending()) {
    watch.interrupted = true;
    return 1;
  }
  if (watch.options.verbose)
    progress_report(watch, event);
  const double limit = watch.options.time_limit;
  return limit > 0 && seconds_since(watch.start) >= limit;
}

// The solver clears its limit when a solve returns; a solve resumed after
// a signal that was no Ctrl-C gets what is left of it. False when nothing
// is left.
bool conflict_limit_renewed(const solve_watch &watch) {
  const uint64_t limit = watch.options.conflict_limit;
  if (limit == 0)
    return true;
  const uint64_t used = conflicts_of_this_call(watch);
  if (used >= limit)
    return false;
  SAT_limit_conflicts_set(limit - used);
  return true;
}

} // namespace

bool call_stop_due(const call_stop &stop) {
  // In Octave the raise returns only when the signal was no Ctrl-C, and
  // the pass goes on as a resumed search does.
  if (host_interrupt_pending() && host_interrupt_raise())
    return true;
  return stop.time_limit > 0 && seconds_since(stop.start) >= stop.time_limit;
}

solve_result solve_controlled(const solve_options &options) {
  solve_watch watch{options, watch_clock::now(), *SAT_stats_get(),
                    PROGRESS_LINE_CONFLICTS};
  if (options.verbose) {
    progress_header();
    progress_line(watch, "start");
  }
  int status = SAT_STATUS_UNDEF;
  while (conflict_limit_renewed(watch)) {
    watch.interrupted = false;
    // A solve clears its assumptions, a resumed one needs them again.
    assumptions_apply(options.assumptions);
    SAT_progress_set(progress, &watch, 1);
    // A search without conflicts (a huge, easy problem) still sees Ctrl-C
    // and the clock every so many decisions.
    SAT_progress_poll_set(POLL_DECISIONS);
    status = SAT_solve();
    // Removed before anything can raise: it points into this frame.
    SAT_progress_poll_set(0);
    SAT_progress_set(nullptr, nullptr, 0);
    if (status != SAT_STATUS_UNDEF || !watch.interrupted)
      break;
    if (host_interrupt_raise())
      break;
  }
  if (options.verbose)
    progress_line(watch, "end");
  const bool limited = options.time_limit > 0 || options.conflict_limit > 0;
  return {status, status == SAT_STATUS_UNDEF && (limited || watch.interrupted)};
}

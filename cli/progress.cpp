#include "progress.h"

#include <cstdio>

#include "host_memory.h"
#include "sat.h"
#include "stats.h"

void progress_header_print() {
  // The columns the peers' tables have: where the search is, how big the
  // learnt database is against its limit, what is fixed for good, and the
  // pace and cost of it all.
  std::printf("c\n"
              "c   %9s %11s %11s %9s %10s %10s %9s %9s %7s\n"
              "c   %9s %11s %11s %9s %10s %10s %9s %9s %7s\n",
              "elapsed", "conflicts", "decisions", "restarts", "learnts",
              "learnt", "fixed", "conflicts", "memory", "seconds", "", "", "",
              "", "limit", "vars", "per sec", "MB");
  std::fflush(stdout);
}

int progress_line_print(void *data, int event) {
  if (event == SAT_PROGRESS_RESTART)
    return 0;
  const auto &start =
      *static_cast<std::chrono::steady_clock::time_point *>(data);
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  const double seconds = elapsed.count();
  const solver_stats &s = *SAT_stats_get();
  const double rate =
      seconds > 0 ? static_cast<double>(s.conflicts) / seconds : 0.0;
  // 'r' marks the line written right after a reduction.
  std::printf("c %c %9.2f %11llu %11llu %9llu %10u %10u %9u %9.0f %7.1f\n",
              event == SAT_PROGRESS_REDUCTION ? 'r' : ' ', seconds,
              static_cast<unsigned long long>(s.conflicts),
              static_cast<unsigned long long>(s.decisions),
              static_cast<unsigned long long>(s.restarts), SAT_learnts_n_get(),
              SAT_learnts_max_get(), SAT_root_trail_n_get(), rate,
              static_cast<double>(host_memory_resident_bytes()) / 1e6);
  std::fflush(stdout);
  return 0;
}

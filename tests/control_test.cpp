// Stopping a solve, limits on one solve, and progress reports. Every stop
// must leave a problem that solving on decides exactly as an uninterrupted
// solve would: SAT answers are checked against every clause given, UNSAT
// answers against an uninterrupted solve in a fresh module.
#include <chrono>
#include <thread>

#include "oracle.h"

namespace {

class control : public loaded_module {};
// The tests that every search profile must pass.
class control_profiled : public profiled_module {};

// A satisfiable formula whose solve passes several restarts and reductions
// (found once; the stream is the same on every platform).
const clause_list &hard_satisfiable() {
  static const clause_list cnf = [] {
    for (uint64_t seed = 1;; ++seed) {
      random_stream rng(seed);
      clause_list candidate = random_3sat(rng, 120, 500);
      reset_to_load_state();
      SAT_init();
      SAT_var_new_id(120);
      add_clauses(candidate);
      if (SAT_solve() == SAT_STATUS_SAT && SAT_stats_get()->restarts >= 3 &&
          SAT_stats_get()->reductions >= 3)
        return candidate;
    }
  }();
  return cnf;
}

// A fresh module holding cnf, as a host would set it up.
void load(const clause_list &cnf) {
  reset_to_profile_load();
  SAT_init();
  SAT_var_new_id(static_cast<SAT_var>(max_var(cnf)));
  add_clauses(cnf);
}

int uninterrupted_answer(const clause_list &cnf) {
  load(cnf);
  return SAT_solve();
}

::testing::AssertionResult stopped_consistently(int status) {
  if (status != SAT_STATUS_UNDEF || SAT_status_get() != SAT_STATUS_UNDEF)
    return ::testing::AssertionFailure() << "the solve was not stopped";
  if (SAT_level_get() != ROOT_LEVEL)
    return ::testing::AssertionFailure() << "stopped above the root";
  check_watches();
  check_heap();
  return only_root_variables_marked();
}

void expect_answer(int status, int expected, const clause_list &cnf) {
  EXPECT_EQ(status, expected);
  if (status == SAT_STATUS_SAT) {
    EXPECT_TRUE(model_satisfies(cnf));
  }
}

// Counts the progress events and asks to stop at the stop_at-th event of
// kind stop_event (-1: never).
struct observer {
  int stop_event = -1;
  int stop_at = 1;
  int seen[3] = {0, 0, 0};
  std::vector<uint64_t> propagations_at_conflict; // CONFLICTS events
};

int observe(void *data, int event) {
  observer &o = *static_cast<observer *>(data);
  ++o.seen[event];
  if (event == SAT_PROGRESS_CONFLICTS)
    o.propagations_at_conflict.push_back(SAT_stats_get()->propagations);
  // The figures a progress line prints must be readable here.
  EXPECT_LE(SAT_root_trail_n_get(), SAT_trail_n_get());
  if (default_profile()) {
    EXPECT_GT(SAT_learnts_max_get(), 0u);
  }
  return event == o.stop_event && o.seen[event] == o.stop_at;
}

enum class stop_kind { interrupt, conflict_limit, propagation_limit, progress };

struct stop_case {
  const char *what;
  stop_kind kind;
  uint64_t amount; // the limit, or the event count for progress stops
  int event;       // for progress stops
  uint32_t interval;
};

void arrange_stop(const stop_case &c, observer &o) {
  switch (c.kind) {
  case stop_kind::interrupt:
    SAT_interrupt();
    break;
  case stop_kind::conflict_limit:
    SAT_limit_conflicts_set(c.amount);
    break;
  case stop_kind::propagation_limit:
    SAT_limit_propagations_set(c.amount);
    break;
  case stop_kind::progress:
    o.stop_event = c.event;
    o.stop_at = static_cast<int>(c.amount);
    SAT_progress_set(observe, &o, c.interval);
    break;
  }
}

TEST_F(control, a_stop_at_each_kind_of_point_leaves_a_problem_that_solves_on) {
  const stop_case cases[] = {
      {"pending interrupt: the first conflict", stop_kind::interrupt, 0, 0, 0},
      {"conflict limit 1", stop_kind::conflict_limit, 1, 0, 0},
      {"conflict limit 300", stop_kind::conflict_limit, 300, 0, 0},
      {"propagation limit 2000", stop_kind::propagation_limit, 2000, 0, 0},
      {"first progress interval", stop_kind::progress, 1,
       SAT_PROGRESS_CONFLICTS, 1},
      {"third interval of 50", stop_kind::progress, 3, SAT_PROGRESS_CONFLICTS,
       50},
      {"at the first restart", stop_kind::progress, 1, SAT_PROGRESS_RESTART, 0},
      {"at the third restart", stop_kind::progress, 3, SAT_PROGRESS_RESTART, 0},
      {"right after the first reduction", stop_kind::progress, 1,
       SAT_PROGRESS_REDUCTION, 0},
      {"right after the third reduction", stop_kind::progress, 3,
       SAT_PROGRESS_REDUCTION, 0},
  };
  const clause_list formulas[] = {pigeonhole(7, 6), hard_satisfiable()};
  for (const clause_list &cnf : formulas) {
    const int expected = uninterrupted_answer(cnf);
    for (const stop_case &c : cases) {
      SCOPED_TRACE(c.what);
      load(cnf);
      observer o;
      arrange_stop(c, o);
      ASSERT_TRUE(stopped_consistently(SAT_solve()));
      const solver_stats &stats = *SAT_stats_get();
      if (c.kind == stop_kind::interrupt) {
        EXPECT_EQ(stats.conflicts, 1u);
      }
      if (c.kind == stop_kind::progress && c.event == SAT_PROGRESS_CONFLICTS) {
        EXPECT_EQ(stats.conflicts, c.amount * c.interval);
      }
      if (c.kind == stop_kind::conflict_limit) {
        EXPECT_EQ(stats.conflicts, c.amount);
      }
      if (c.kind == stop_kind::propagation_limit) {
        EXPECT_GE(stats.propagations, c.amount);
      }
      if (c.kind == stop_kind::progress && c.event == SAT_PROGRESS_RESTART) {
        EXPECT_EQ(stats.restarts, c.amount);
      }
      if (c.kind == stop_kind::progress && c.event == SAT_PROGRESS_REDUCTION) {
        EXPECT_EQ(stats.reductions, c.amount);
      }
      // The clauses learnt up to the stopping conflict are kept.
      EXPECT_GT(SAT_learnts_n_get(), 0u);
      EXPECT_EQ(stats.learnt_clauses, stats.conflicts);
      o.stop_event = -1;
      expect_answer(SAT_solve(), expected, cnf);
    }
  }
}

TEST_F(control,
       a_pending_interrupt_stops_the_next_solve_at_its_first_conflict) {
  load(pigeonhole(7, 6));
  SAT_interrupt();
  EXPECT_TRUE(stopped_consistently(SAT_solve()));
  EXPECT_EQ(SAT_stats_get()->conflicts, 1u);
  // Used up by that solve: the next one runs to its answer.
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);

  load(pigeonhole(7, 6));
  SAT_interrupt();
  SAT_interrupt_clear();
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
}

TEST_F(control, an_interrupt_that_no_conflict_saw_waits_for_the_next_solve) {
  load({{1, 2}, {-1, 2}});
  SAT_interrupt();
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
  SAT_reset();
  const clause_list hard = pigeonhole(7, 6);
  SAT_var_new_id(static_cast<SAT_var>(max_var(hard)));
  add_clauses(hard);
  EXPECT_TRUE(stopped_consistently(SAT_solve()));
  EXPECT_EQ(SAT_stats_get()->conflicts, 1u);
}

// A search of many decisions and no conflict still sees a stop request,
// and a polling progress function, within a bounded stretch of decisions.
TEST_F(control, a_long_stretch_without_conflicts_sees_a_stop) {
  constexpr SAT_var var_n = 3 * POLL_DECISIONS;
  load({});
  SAT_var_new_id(var_n);
  SAT_interrupt();
  EXPECT_TRUE(stopped_consistently(SAT_solve()));
  EXPECT_EQ(SAT_stats_get()->conflicts, 0u);
  EXPECT_EQ(SAT_stats_get()->decisions, POLL_DECISIONS - 1);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);

  struct poll_count {
    int polls = 0;
    int other = 0;
  } seen;
  const auto count_and_stop_at_the_third = [](void *data, int event) {
    auto &count = *static_cast<poll_count *>(data);
    if (event != SAT_PROGRESS_POLL)
      return ++count.other, 0;
    return ++count.polls == 3 ? 1 : 0;
  };
  load({});
  SAT_var_new_id(var_n);
  SAT_progress_set(count_and_stop_at_the_third, &seen, 0);
  SAT_progress_poll_set(100);
  EXPECT_TRUE(stopped_consistently(SAT_solve()));
  EXPECT_EQ(seen.polls, 3);
  EXPECT_EQ(SAT_stats_get()->decisions, 299u);
  // Without the opt-in the function never sees a poll.
  seen = poll_count{};
  SAT_progress_poll_set(0);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(seen.polls, 0);
  SAT_progress_set(nullptr, nullptr, 0);
}

TEST_F(control, limits_count_from_the_start_of_their_solve_and_then_lapse) {
  const clause_list cnf = pigeonhole(7, 6);
  // An observer at every conflict records where an uninterrupted solve
  // stands, and changes nothing of the search.
  observer record;
  load(cnf);
  SAT_progress_set(observe, &record, 1);
  ASSERT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  const std::vector<uint64_t> &propagations = record.propagations_at_conflict;
  ASSERT_GT(propagations.size(), 400u);

  const uint64_t limits[] = {1, 37, 400};
  for (const uint64_t limit : limits) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    load(cnf);
    SAT_limit_conflicts_set(limit);
    ASSERT_TRUE(stopped_consistently(SAT_solve()));
    EXPECT_EQ(SAT_stats_get()->conflicts, limit);
    // The second solve counts from its own start.
    SAT_limit_conflicts_set(limit);
    ASSERT_TRUE(stopped_consistently(SAT_solve()));
    EXPECT_EQ(SAT_stats_get()->conflicts, 2 * limit);

    const uint64_t propagation_limit = propagations[limit - 1];
    load(cnf);
    SAT_limit_propagations_set(propagation_limit);
    ASSERT_TRUE(stopped_consistently(SAT_solve()));
    // The first conflict at which the propagations reached the limit.
    uint64_t first = 0;
    while (propagations[first] < propagation_limit)
      ++first;
    EXPECT_EQ(SAT_stats_get()->conflicts, first + 1);
    // Both limits lapsed when the solve returned.
    EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  }

  // A limit that an answer beat does not carry over either.
  load({{1, 2}});
  SAT_limit_conflicts_set(1);
  SAT_limit_propagations_set(1);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
  load(cnf);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
}

TEST_F(control, observers_and_unreached_limits_leave_the_search_unchanged) {
  const clause_list formulas[] = {pigeonhole(7, 6), hard_satisfiable()};
  for (const clause_list &cnf : formulas) {
    load(cnf);
    const int expected = SAT_solve();
    const solver_stats plain = *SAT_stats_get();
    const std::vector<int> model = trail_lits();

    for (const uint32_t interval : {0u, 1u, 7u}) {
      SCOPED_TRACE(::testing::Message() << "interval " << interval);
      load(cnf);
      observer o;
      SAT_progress_set(observe, &o, interval);
      SAT_limit_conflicts_set(plain.conflicts + 1);
      SAT_limit_propagations_set(plain.propagations + 1);
      EXPECT_EQ(SAT_solve(), expected);
      const solver_stats &watched = *SAT_stats_get();
#define X(name, what) EXPECT_EQ(watched.name, plain.name) << #name;
      SOLVER_COUNTERS(X)
#undef X
      EXPECT_EQ(trail_lits(), model);
      const uint64_t expected_intervals =
          interval == 0 ? 0 : plain.conflicts / interval;
      EXPECT_EQ(static_cast<uint64_t>(o.seen[SAT_PROGRESS_CONFLICTS]),
                expected_intervals);
      EXPECT_EQ(static_cast<uint64_t>(o.seen[SAT_PROGRESS_RESTART]),
                plain.restarts);
      EXPECT_EQ(static_cast<uint64_t>(o.seen[SAT_PROGRESS_REDUCTION]),
                plain.reductions);
    }
  }
}

TEST_F(control, the_progress_function_stays_across_problems_until_removed) {
  observer o;
  SAT_progress_set(observe, &o, 10);
  const clause_list cnf = pigeonhole(7, 6);
  for (int round = 0; round < 2; ++round) {
    SAT_init();
    SAT_var_new_id(static_cast<SAT_var>(max_var(cnf)));
    add_clauses(cnf);
    EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
    SAT_done();
  }
  EXPECT_GT(o.seen[SAT_PROGRESS_CONFLICTS], 0);
  EXPECT_GT(o.seen[SAT_PROGRESS_RESTART], 0);
  const int seen = o.seen[SAT_PROGRESS_CONFLICTS];
  SAT_progress_set(nullptr, &o, 10);
  SAT_init();
  SAT_var_new_id(static_cast<SAT_var>(max_var(cnf)));
  add_clauses(cnf);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  EXPECT_EQ(o.seen[SAT_PROGRESS_CONFLICTS], seen);
}

// Seeded: stops of every kind at random points, clauses added between some
// of them, until an answer; it must agree with an uninterrupted solve of
// the clauses given by then.
TEST_P(control_profiled,
       random_stops_and_resumes_agree_with_an_uninterrupted_solve) {
  const char *const text = std::getenv("TOVRA_RANDOM_SEED");
  const uint64_t seed =
      text != nullptr ? std::strtoull(text, nullptr, 0) : 0x570B;
  int stops = 0, sat = 0, unsat = 0;
  for (uint64_t i = 0; i < 150; ++i) {
    random_stream rng(seed + i);
    const int var_n = rng.between(70, 110);
    clause_list cnf = random_3sat(rng, var_n, var_n * 43 / 10);
    SCOPED_TRACE(::testing::Message() << "seed " << seed + i);
    load(cnf);
    observer o;
    int status = SAT_STATUS_UNDEF;
    for (int round = 0; status == SAT_STATUS_UNDEF; ++round) {
      o = observer{};
      SAT_progress_set(nullptr, nullptr, 0);
      if (round < 40) {
        const stop_case c = {"random", static_cast<stop_kind>(rng.below(4)),
                             static_cast<uint64_t>(rng.between(1, 60)),
                             rng.below(3),
                             static_cast<uint32_t>(rng.between(0, 20))};
        arrange_stop(c, o);
      }
      status = SAT_solve();
      if (status != SAT_STATUS_UNDEF)
        break;
      ++stops;
      ASSERT_TRUE(stopped_consistently(status));
      if (rng.below(6) == 0) {
        cnf.push_back(random_clause(rng, var_n, 3));
        add_clause(cnf.back());
        status = SAT_status_get();
      }
    }
    SAT_progress_set(nullptr, nullptr, 0);
    const clause_list given = cnf;
    if (status == SAT_STATUS_SAT) {
      EXPECT_TRUE(model_satisfies(given));
    }
    EXPECT_EQ(status, uninterrupted_answer(given));
    ++(status == SAT_STATUS_SAT ? sat : unsat);
    if (HasFailure())
      return;
  }
  EXPECT_GT(stops, 400);
  EXPECT_GT(sat, 30);
  EXPECT_GT(unsat, 30);
}

TEST_F(control, a_stopped_problem_can_be_released_or_reset) {
  const clause_list satisfiable = {{1, -2}, {2, 3}, {-1, -3}};
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "SAT_reset" : "SAT_done, SAT_init");
    load(pigeonhole(7, 6));
    SAT_limit_conflicts_set(100);
    ASSERT_TRUE(stopped_consistently(SAT_solve()));
    if (reset) {
      SAT_reset();
    } else {
      SAT_done();
      EXPECT_EQ(SAT_initialised(), 0);
      SAT_init();
    }
    EXPECT_EQ(SAT_learnts_n_get(), 0u);
    SAT_var_new_id(3);
    add_clauses(satisfiable);
    EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
    EXPECT_TRUE(model_satisfies(satisfiable));
  }
}

TEST_F(control, an_interrupt_from_another_thread_stops_a_long_solve) {
  // Ten holes take far longer than the wait before the interrupt.
  load(pigeonhole(11, 10));
  std::thread interrupter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SAT_interrupt();
  });
  const int status = SAT_solve();
  interrupter.join();
  EXPECT_TRUE(stopped_consistently(status));
  EXPECT_GT(SAT_stats_get()->conflicts, 0u);
  // Nothing is pending any more: a small conflict limit is what stops the
  // next solve.
  SAT_limit_conflicts_set(5);
  const uint64_t before = SAT_stats_get()->conflicts;
  EXPECT_TRUE(stopped_consistently(SAT_solve()));
  EXPECT_EQ(SAT_stats_get()->conflicts - before, 5u);
}

INSTANTIATE_TEST_SUITE_P(profiles, control_profiled, SEARCH_PROFILES);

} // namespace

// The search driver: the Luby restarts, the learnt limit and its growth,
// which the module keeps from one problem to the next, decisions by saved
// phase, restarts that reuse the trail, and the answers of SAT_solve and
// SAT_restart.
#include <cstdint>

#include "oracle.h"

namespace {

// Tests that walk a table of cases call reset_to_load_state and SAT_init before each one, because
// the restart and learnt-limit schedule outlives SAT_init and would otherwise leak from case to
// case.
class search_driver : public fresh_solver {};

// n clauses over distinct variables from first on, which neither propagate
// nor conflict.
clause_list independent_pairs(int n, int first = 1) {
  clause_list cnf;
  // With n = 3 and first = 1 this gives {1, 2}, {3, 4} and {5, 6}; a larger first keeps the pairs
  // clear of variables a test uses itself.
  for (int i = 0; i < n; ++i)
    cnf.push_back({first + 2 * i, first + 2 * i + 1});
  return cnf;
}

// Term i (from 1) of the Luby sequence, by its recursive definition.
uint32_t luby_term(uint64_t i) {
  // k becomes the smallest number with 2^k - 1 >= i. For i = 6, k is 3 and 7 is not 6, so the term
  // is that of 6 - 4 + 1 = 3; there k is 2, 3 matches exactly and the result is 2. An i of 0 would
  // recurse forever, hence the count from 1.
  uint64_t k = 1;
  while ((1ull << k) - 1 < i)
    ++k;
  if ((1ull << k) - 1 == i)
    return static_cast<uint32_t>(1ull << (k - 1));
  return luby_term(i - (1ull << (k - 1)) + 1);
}

// luby counts from 0 while luby_term counts from 1, so luby(i) is checked against luby_term(i +
// 1). The short table is written out by hand so that the two implementations cannot merely agree
// on the same mistake.
TEST_F(search_driver, luby_gives_the_luby_sequence) {
  const uint32_t expected[] = {1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8};
  for (uint32_t i = 0; i < 15; ++i)
    EXPECT_EQ(luby(i), expected[i]) << "luby(" << i << ")";
  EXPECT_EQ(luby(30), 16u);
  for (uint32_t i = 0; i < 2000; ++i)
    ASSERT_EQ(luby(i), luby_term(i + 1)) << "luby(" << i << ")";
  // Index 2^25 - 2 is term 2^25 - 1, the end of a block, where the value peaks at 2^24. The next
  // line does the same for term 2^31 - 1.
  EXPECT_EQ(luby((1u << 25) - 2), 1u << 24);
  EXPECT_EQ(luby(0x7FFFFFFEu), 1u << 30);
}

// The schedule as the conflicts since load determine it, computed from
// when restarts and raises come rather than step by step.
struct schedule {
  uint32_t restart_n;
  int64_t restart_countdown;
  int64_t learnts_adjust_countdown;
  double learnts_adjust_interval;
  uint32_t learnts_max;
};

// Conflicts (counted from 1) with which restarts come: the first with 129,
// and restart k + 1 comes 128 * luby term k + 1, plus 1, conflicts later.
std::vector<uint64_t> restart_conflicts(uint64_t up_to) {
  std::vector<uint64_t> at;
  // The step out of restart k uses term k + 1: 129 + 128 * 1 + 1 = 258, then 258 + 128 * 2 + 1 =
  // 515.
  for (uint64_t c = 129, k = 1; c <= up_to; ++k) {
    at.push_back(c);
    c += 128ull * luby_term(k + 1) + 1;
  }
  return at;
}

// Conflicts with which the learnt limit rises: the 100th, then after
// intervals 1.5 times longer each time, truncated.
std::vector<uint64_t> raise_conflicts(uint64_t up_to) {
  std::vector<uint64_t> at;
  double interval = 100.0;
  for (uint64_t c = 100; c <= up_to;) {
    at.push_back(c);
    // The interval keeps its fraction and only the step is truncated: 100, 150, 225, 337.5, 506.25
    // advance c by 150, 225, 337 and 506, giving 250, 475, 812 and 1318.
    interval *= 1.5;
    c += static_cast<uint64_t>(interval);
  }
  return at;
}

// Gives the state after the given number of conflicts since load, where first_learnts_max is the
// limit computed by the first search. A conflict that itself triggers a restart or a raise counts
// as already handled.
schedule expected_schedule(uint64_t conflicts, uint32_t first_learnts_max) {
  schedule s{};
  // The loops below stop at the first entry beyond conflicts and have no bounds check, so the
  // lists must reach past it. The margin of 100000 has to stay larger than the gap to the next
  // restart or raise.
  const auto restarts = restart_conflicts(conflicts + 100000);
  const auto raises = raise_conflicts(conflicts + 100000);
  s.restart_n = 0;
  while (restarts[s.restart_n] <= conflicts)
    ++s.restart_n;
  // The countdown is 0 just before the conflict that restarts, hence the minus 1: after 128
  // conflicts it is 129 - 128 - 1 = 0, and after 129 it is 258 - 129 - 1 = 128.
  s.restart_countdown =
      static_cast<int64_t>(restarts[s.restart_n] - conflicts) - 1;
  size_t raised = 0;
  while (raises[raised] <= conflicts)
    ++raised;
  // No minus 1 here, unlike the restart countdown: the raise comes with the conflict that brings
  // this one down to 0, so it starts at 100 and reads 1 after 99 conflicts.
  s.learnts_adjust_countdown = static_cast<int64_t>(raises[raised] - conflicts);
  s.learnts_adjust_interval = 100.0;
  s.learnts_max = first_learnts_max;
  for (size_t r = 0; r < raised; ++r) {
    s.learnts_adjust_interval *= 1.5;
    // Truncating at each raise matters: 34 goes to 37, 40 and 44, whereas 34 * 1.1^3 truncated
    // once at the end would give 45.
    s.learnts_max = static_cast<uint32_t>(s.learnts_max * 1.1);
  }
  return s;
}

// Checks the oracle itself against numbers worked out by hand, since the schedule test below is
// only as good as these functions.
TEST_F(search_driver, schedule_oracle_matches_the_worked_tables) {
  EXPECT_EQ(restart_conflicts(2100),
            (std::vector<uint64_t>{129, 258, 515, 644, 773, 1030, 1543, 1672,
                                   1801, 2058}));
  EXPECT_EQ(raise_conflicts(2100),
            (std::vector<uint64_t>{100, 250, 475, 812, 1318, 2077}));
  EXPECT_EQ(expected_schedule(128, 34).restart_countdown, 0);
  EXPECT_EQ(expected_schedule(129, 34).restart_countdown, 128);
  EXPECT_EQ(expected_schedule(812, 34).learnts_adjust_interval, 506.25);
  const uint32_t growth[] = {34, 37, 40, 44};
  // Row r is the limit right after the r-th raise: row 0 is taken at 0 conflicts, row 1 at 100,
  // row 2 at 250 and row 3 at 475.
  for (uint32_t r = 0; r < 4; ++r)
    EXPECT_EQ(expected_schedule(r == 0 ? 0 : raise_conflicts(900)[r - 1], 34)
                  .learnts_max,
              growth[r]);
}

void expect_schedule(const schedule &s) {
  EXPECT_EQ(solver.restart_n, s.restart_n);
  EXPECT_EQ(solver.restart_countdown, s.restart_countdown);
  EXPECT_EQ(solver.learnts_adjust_countdown, s.learnts_adjust_countdown);
  // Exact comparison of doubles works here: 100 times a power of 1.5 is represented without
  // rounding for the first 30 raises, and these tests see only a handful.
  EXPECT_EQ(solver.learnts_adjust_interval, s.learnts_adjust_interval);
  EXPECT_EQ(solver.learnts_max, s.learnts_max);
}

TEST_F(search_driver, schedule_follows_the_conflicts_across_problems) {
  // The first problem fixes the limit at 81 * 0.33 + 1, truncated: 27.
  const clause_list first = pigeonhole(6, 5);
  add_clauses(first);
  ASSERT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  // The total since load has to be kept by the test, because SAT_init sets the solver's own
  // counter back to zero while the schedule runs on.
  uint64_t conflicts = SAT_stats_get()->conflicts;
  ASSERT_GT(conflicts, 0u);
  {
    SCOPED_TRACE(conflicts);
    expect_schedule(expected_schedule(conflicts, 27));
  }
  // Later problems run the schedule on; SAT_init clears only the counters.
  random_stream rng(7);
  // 2600 conflicts take the schedule past the raise at 2077 and the restart at 2058. The cap of
  // 200 problems turns a solver that hardly conflicts into a failure instead of an endless loop.
  for (int problem = 0; conflicts < 2600; ++problem) {
    ASSERT_LT(problem, 200) << "the problems do not conflict enough";
    SAT_done();
    SAT_init();
    // Every third problem is the unsatisfiable pigeonhole one, so the schedule is carried across
    // both kinds of answer.
    const bool hole = problem % 3 == 0;
    const clause_list cnf = hole ? pigeonhole(6, 5) : random_3sat(rng, 50, 215);
    add_clauses(cnf);
    const int status = SAT_solve();
    if (status == SAT_STATUS_SAT) {
      EXPECT_TRUE(model_satisfies(cnf));
    }
    conflicts += SAT_stats_get()->conflicts;
    SCOPED_TRACE(conflicts);
    expect_schedule(expected_schedule(conflicts, 27));
  }
}

struct limit_case {
  const char *what;
  clause_list clauses;
  uint32_t learnts_max;
};

// The limit is the number of stored clauses * 0.33 + 1, truncated: 3 clauses give 1.99, so 1, and
// 4 give 2.32, so 2. Unit clauses count as well. The tautology would be the fourth clause, so a
// limit of 1 shows that it was not counted.
TEST_F(search_driver,
       first_search_sets_the_learnt_limit_from_the_stored_clauses) {
  clause_list tautology_and_three = independent_pairs(3);
  tautology_and_three.push_back({7, -7});
  const limit_case cases[] = {
      {"no clause", {}, 1},
      {"3 clauses", independent_pairs(3), 1},
      {"4 clauses", independent_pairs(4), 2},
      {"4 unit clauses", {{1}, {2}, {3}, {4}}, 2},
      {"a tautology is not stored", tautology_and_three, 1},
      {"100 clauses", independent_pairs(100), 34},
      {"1000 clauses", independent_pairs(1000), 331},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    // Gives the case without clauses a variable to decide.
    SAT_var_new();
    add_clauses(c.clauses);
    ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
    EXPECT_EQ(solver.learnts_max, c.learnts_max);
  }
}

// The limit of 1 from the first three clauses survives both SAT_done with SAT_init and SAT_reset,
// although 1000 clauses alone would give 331. Only a return to the load state lets it be computed
// again.
TEST_F(search_driver, learnt_limit_is_computed_once_per_loaded_module) {
  add_clauses(independent_pairs(3));
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  ASSERT_EQ(solver.learnts_max, 1u);
  SAT_done();
  SAT_init();
  add_clauses(independent_pairs(1000));
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(solver.learnts_max, 1u);
  SAT_reset();
  add_clauses(independent_pairs(1000));
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(solver.learnts_max, 1u);

  reset_to_load_state();
  SAT_init();
  add_clauses(independent_pairs(1000));
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(solver.learnts_max, 331u);
}

// What a decided SAT_solve must leave alone.
struct solver_snapshot {
  int32_t status;
  std::vector<int> trail;
  uint32_t level, heap_n, learnts_max, restart_n;
  int32_t restart_countdown, learnts_adjust_countdown;
  uint64_t decisions, conflicts, propagations;

  static solver_snapshot take() {
    // The values are matched to the fields by position, and several neighbours share a type, so a
    // swapped pair would still compile. Keep this list in the order of the declarations.
    return {SAT_status_get(),
            trail_lits(),
            SAT_level_get(),
            solver.heap_var_n,
            solver.learnts_max,
            solver.restart_n,
            solver.restart_countdown,
            solver.learnts_adjust_countdown,
            SAT_stats_get()->decisions,
            SAT_stats_get()->conflicts,
            SAT_stats_get()->propagations};
  }
  void expect_equal(const solver_snapshot &o) const {
    EXPECT_EQ(status, o.status);
    EXPECT_EQ(trail, o.trail);
    EXPECT_EQ(level, o.level);
    EXPECT_EQ(heap_n, o.heap_n);
    EXPECT_EQ(learnts_max, o.learnts_max);
    EXPECT_EQ(restart_n, o.restart_n);
    EXPECT_EQ(restart_countdown, o.restart_countdown);
    EXPECT_EQ(learnts_adjust_countdown, o.learnts_adjust_countdown);
    EXPECT_EQ(decisions, o.decisions);
    EXPECT_EQ(conflicts, o.conflicts);
    EXPECT_EQ(propagations, o.propagations);
  }
};

// The unit x3 satisfies {3, 5}, which is then unwatched, and makes {-3, 4} the reason for x4,
// which must stay watched although it is satisfied too. With restart_n still 0, the simplification
// can only come from the start of the search.
TEST_F(search_driver, first_search_simplifies_at_the_root) {
  const SAT_clause_id implies = add_clause({-3, 4});
  const SAT_clause_id satisfied = add_clause({3, 5});
  add_clause({3});
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  ASSERT_EQ(solver.restart_n, 0u);
  EXPECT_EQ(clause_get(satisfied).watched, 0u);
  EXPECT_EQ(clause_get(implies).watched, 1u) << "a locked reason";
  EXPECT_FALSE(watched_anywhere(satisfied));
}

TEST_F(search_driver, decided_problem_is_answered_without_searching_again) {
  const clause_list cnf = {{1, 2}, {-1, 3}, {-2, -3}, {1, -3}};
  add_clauses(cnf);
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  const solver_snapshot satisfiable = solver_snapshot::take();
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
  solver_snapshot::take().expect_equal(satisfiable);
  EXPECT_TRUE(model_satisfies(cnf));

  reset_to_load_state();
  SAT_init();
  SAT_var_new_id(2);
  add_clause({1, 2});
  // The empty clause decides the problem on its own, so the snapshot below already holds the
  // unsatisfiable answer before SAT_solve is called.
  add_clause({});
  const solver_snapshot unsatisfiable = solver_snapshot::take();
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  solver_snapshot::take().expect_equal(unsatisfiable);
  EXPECT_EQ(solver.learnts_max, 0u) << "no search has run";
}

TEST_F(search_driver, root_conflict_on_the_first_search_is_unsatisfiable) {
  add_clauses({{-1, 2}, {-1, -2}});
  // Starting at x3 keeps the pairs out of the conflict on x2; they only bring the clause count to
  // 2 + 4 + 1 = 7. The limit of 3 shows that it is set even when the root already conflicts.
  add_clauses(independent_pairs(4, 3));
  add_clause({1}); // not propagated by its addition
  ASSERT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  EXPECT_EQ(solver.learnts_max, 3u); // 7 * 0.33 + 1, truncated
  EXPECT_EQ(SAT_stats_get()->decisions, 0u);
  EXPECT_EQ(SAT_stats_get()->conflicts, 0u);
  EXPECT_EQ(SAT_learnts_n_get(), 0u);
}

// The first search leaves x3 false, so the two clauses on x4 do no harm until the unit x3 is
// added. The conflict then lies at the root, where there is nothing to learn, so the countdowns,
// the activity increment and the conflict counter must all stay as they were.
TEST_F(search_driver, root_conflict_in_a_later_search_is_not_analysed) {
  add_clauses({{-3, 4}, {-3, -4}, {1, 2}});
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  const int32_t restart_countdown = solver.restart_countdown;
  const int32_t learnts_adjust_countdown = solver.learnts_adjust_countdown;
  const double var_activity_inc = solver.var_activity_inc;
  const uint64_t conflicts = SAT_stats_get()->conflicts;

  ASSERT_NE(add_clause({3}), CLAUSE_UNDEF);
  ASSERT_EQ(SAT_level_get(), ROOT_LEVEL);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  EXPECT_EQ(solver.restart_countdown, restart_countdown);
  EXPECT_EQ(solver.learnts_adjust_countdown, learnts_adjust_countdown);
  EXPECT_EQ(solver.var_activity_inc, var_activity_inc);
  EXPECT_EQ(SAT_stats_get()->conflicts, conflicts);
  EXPECT_EQ(SAT_learnts_n_get(), 0u);
}

TEST_F(search_driver,
       decisions_take_the_saved_phase_and_new_variables_are_false) {
  SAT_var_new_id(3);
  decide_levels({2});
  backtrack(ROOT_LEVEL); // x2 keeps the phase true
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(SAT_var_value(1), VAL_FALSE);
  EXPECT_EQ(SAT_var_value(2), VAL_TRUE);
  EXPECT_EQ(SAT_var_value(3), VAL_FALSE);
  // With no clauses nothing is propagated, so each of the three variables costs one decision.
  EXPECT_EQ(SAT_stats_get()->decisions, 3u);
  EXPECT_TRUE(heap_var_empty());
}

struct reduce_trigger_case {
  const char *what;
  uint32_t learnts_max;
  bool reduces;
};

// A reduction is due once the learnt clauses number at least the limit plus the trail: 4 reaches 2
// + 2 but not 3 + 2. For 0xFFFFFFFF a 32-bit sum would wrap to 1 and wrongly reduce.
TEST_F(search_driver, learnt_clauses_are_halved_when_they_reach_the_limit) {
  // Four learnt clauses beyond a trail of two root facts.
  const reduce_trigger_case cases[] = {
      {"at the limit plus the trail", 2, true},
      {"below it", 3, false},
      {"under a limit of 0xFFFFFFFF, with no 32-bit wrap", 0xFFFFFFFFu, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(14);
    add_clause({1});
    add_clause({2});
    // The clauses cover x3 to x14, apart from the facts x1 and x2, so they are neither satisfied
    // nor locked, and with three literals they are not spared as binary ones.
    for (int v = 3; v <= 12; v += 3)
      learnt_clause({v, v + 1, v + 2});
    solver.learnts_max = c.learnts_max;
    EXPECT_EQ(search_propagate(), SAT_STATUS_UNDEF);
    ASSERT_EQ(SAT_trail_n_get(), 2u);
    EXPECT_EQ(SAT_stats_get()->reductions, c.reduces ? 1u : 0u);
    // None is left, rather than two: the more active half is idle as well and goes with the other.
    EXPECT_EQ(SAT_learnts_n_get(), c.reduces ? 0u : 4u);
  }
}

// x1 | x2 and x1 | -x2: deciding x1 false conflicts once, then the learnt
// unit x1 leaves a model.
const clause_list one_conflict = {{1, 2}, {1, -2}};

struct saturation_case {
  const char *what;
  uint32_t learnts_max;
  double interval;
  uint32_t learnts_max_after;
  int32_t countdown_after;
};

TEST_F(search_driver, learnt_limit_and_its_countdown_saturate) {
  const saturation_case cases[] = {
      {"a limit raised past 32 bits", 0xF0000000u, 1e9, 0xFFFFFFFFu,
       1500000000},
      {"a limit at its top and an interval past 31 bits", 0xFFFFFFFFu, 2e9,
       0xFFFFFFFFu, INT32_MAX},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    add_clauses(one_conflict);
    // A limit set beforehand is kept by the first search, which would otherwise compute 1 from the
    // two clauses. The countdown of 1 makes the single conflict raise it.
    solver.learnts_max = c.learnts_max;
    solver.learnts_adjust_countdown = 1;
    solver.learnts_adjust_interval = c.interval;
    ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
    ASSERT_EQ(SAT_stats_get()->conflicts, 1u);
    EXPECT_TRUE(model_satisfies(one_conflict));
    EXPECT_EQ(solver.learnts_adjust_interval, c.interval * 1.5);
    EXPECT_EQ(solver.learnts_adjust_countdown, c.countdown_after);
    EXPECT_EQ(solver.learnts_max, c.learnts_max_after);
  }
}

TEST_F(search_driver, restart_countdown_saturates_for_huge_luby_terms) {
  add_clauses(one_conflict);
  // The next restart is number 2^25 - 2, whose Luby term is 2^24: 2^31
  // conflicts do not fit the countdown.
  solver.restart_countdown = 0;
  solver.restart_n = (1u << 25) - 3;
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  ASSERT_EQ(SAT_stats_get()->conflicts, 1u);
  EXPECT_EQ(solver.restart_n, (1u << 25) - 2);
  EXPECT_EQ(solver.restart_countdown, INT32_MAX);
}

// The level is the one restart_level should return; 0xFFFFFFFF stands for keeping the whole trail.
struct restart_level_case {
  const char *what;
  int bumps[3]; // of x1, x2 (the decisions of levels 1 and 2) and x3
  uint32_t level;
};

// The decisions are compared from level 1 upwards with x3, the most active variable still open,
// and the first less active one ends the walk. With bumps {3, 1, 2}, x1 passes with 3 against 2
// and x2 fails with 1, so level 1 is kept; with {1, 3, 2}, x1 fails at once, however active x2 is.
TEST_F(search_driver, restart_keeps_the_levels_of_more_active_decisions) {
  const restart_level_case cases[] = {
      {"no decision less active keeps the whole trail", {3, 2, 1}, 0xFFFFFFFFu},
      {"equal activity does not end the walk", {2, 2, 2}, 0xFFFFFFFFu},
      {"a less active decision at level 2 keeps level 1", {3, 1, 2}, 1},
      {"a less active decision at level 1 goes to the root", {1, 3, 2}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(4);
    add_clause({-1, 4}); // x4, never bumped, is implied at level 1
    for (SAT_var v = 1; v <= 3; ++v)
      for (int b = 0; b < c.bumps[v - 1]; ++b)
        var_activity_bump(v);
    decide_levels({1, 2});
    EXPECT_EQ(restart_level(), c.level);
    EXPECT_EQ(heap_var_get_max(), 3u) << "the next decision stays in the heap";
    check_heap();
  }
}

// With x3 blocked and x1 and x2 assigned, there is no next decision to compare with, so nothing on
// the trail needs undoing. The level is still 2 afterwards because restart_level only picks a
// level and does not backtrack.
TEST_F(search_driver,
       restart_with_only_blocked_variables_left_keeps_the_trail) {
  SAT_var_new_id(3);
  SAT_var_block_decide(3);
  decide_levels({1, 2});
  EXPECT_EQ(restart_level(), 0xFFFFFFFFu);
  EXPECT_TRUE(heap_var_empty());
  EXPECT_EQ(SAT_level_get(), 2u);
}

// Only x1 can be decided. Setting it false forces x2 and x3 and conflicts with the third clause,
// which teaches the unit x1. That literal satisfies all three clauses, so the answer is SAT with
// x2 and x3 left unassigned.
TEST_F(search_driver,
       search_restarting_with_blocked_variables_finds_the_model) {
  const clause_list cnf = {{1, 2}, {1, 3}, {1, -2, -3}};
  add_clauses(cnf);
  SAT_var_block_decide(2);
  SAT_var_block_decide(3);
  solver.restart_countdown = 0; // the first conflict restarts
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(SAT_stats_get()->conflicts, 1u);
  EXPECT_EQ(solver.restart_n, 1u);
  EXPECT_TRUE(model_satisfies(cnf));
  EXPECT_EQ(SAT_var_value(2), VAL_UNDEF);
  EXPECT_EQ(SAT_var_value(3), VAL_UNDEF);
}

struct sat_restart_case {
  const char *what;
  clause_list cnf;
  int status_after;
};

// SAT_restart goes back to the root. The model of {1, 2} rests on a decision and is lost with it,
// while facts and a contradiction among them do not depend on any decision.
TEST_F(search_driver, sat_restart_keeps_an_answer_only_while_its_trail_stays) {
  const sat_restart_case cases[] = {
      {"a model above the root is taken back", {{1, 2}}, SAT_STATUS_UNDEF},
      {"a model at the root stays", {{1}, {2}}, SAT_STATUS_SAT},
      {"an unsatisfiable answer stays", {{1}, {-1}}, SAT_STATUS_UNSAT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    add_clauses(c.cnf);
    SAT_solve();
    SAT_restart();
    EXPECT_EQ(SAT_status_get(), c.status_after);
    EXPECT_EQ(SAT_level_get(), ROOT_LEVEL);
    // Whatever still has a value must be a root fact, so no assignment from a decision level is
    // left behind.
    for (SAT_var v = 1; v <= SAT_var_n_get(); ++v) {
      if (SAT_var_value(v) != VAL_UNDEF) {
        EXPECT_EQ(SAT_var_level(v), ROOT_LEVEL) << "variable " << v;
      }
    }
    if (c.status_after == SAT_STATUS_UNSAT)
      continue;
    EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
    EXPECT_TRUE(model_satisfies(c.cnf));
  }
}

// The restart has to propagate x1 before it simplifies: only then is x2 a fact that satisfies {2,
// 3, 4}. The clause {-1, 2} is satisfied as well but is the reason for x2, so it stays watched.
TEST_F(search_driver,
       sat_restart_of_an_undecided_problem_simplifies_at_the_root) {
  const SAT_clause_id implies = add_clause({-1, 2});
  const SAT_clause_id satisfied = add_clause({2, 3, 4});
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  add_clause({1}); // back to the root, not propagated
  ASSERT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
  const uint64_t simplifications = SAT_stats_get()->simplifications;

  SAT_restart();
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
  EXPECT_EQ(trail_lits(), (std::vector<int>{1, 2}));
  // Both literals of the trail have been propagated, so the next search starts with no work
  // pending at the root.
  EXPECT_EQ(solver.stack_lit_to_propagate, 2u);
  EXPECT_EQ(SAT_stats_get()->simplifications, simplifications + 1);
  EXPECT_EQ(clause_get(satisfied).watched, 0u);
  EXPECT_EQ(clause_get(implies).watched, 1u) << "a locked reason";
  check_watches();
}

} // namespace

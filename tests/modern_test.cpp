// What only the modern profile has: a schedule that reaches its tiered
// reductions, mode switches and rephasing only after thousands of
// conflicts, which the small formulas of the tests run under every
// profile never see. A solve long enough for all of them must keep its
// proof checkable, be repeatable, and leave the default profile's schedule
// as it was.
#include <algorithm>

#include "drat_check.h"
#include "oracle.h"

namespace {

class modern_profile : public loaded_module {};

void record_step(void *data, int deleted, uint32_t n, const SAT_lit *lits) {
  drat::step s{deleted != 0, {}};
  for (uint32_t i = 0; i < n; ++i)
    s.lits.push_back(dimacs_of(lits[i]));
  static_cast<std::vector<drat::step> *>(data)->push_back(s);
}

// An unsatisfiable random 3-SAT formula past the threshold that takes tens
// of thousands of conflicts.
clause_list long_unsat_formula() {
  random_stream rng(7);
  return random_3sat(rng, 200, 880);
}

struct modern_run {
  int status;
  solver_stats stats;
  std::vector<drat::step> proof;
};

modern_run modern_solve_of(const clause_list &cnf) {
  modern_run run{};
  reset_to_load_state();
  EXPECT_EQ(SAT_profile_set("modern"), 1);
  SAT_proof_set(record_step, &run.proof);
  SAT_init();
  SAT_var_new_id(static_cast<SAT_var>(max_var(cnf)));
  add_clauses(cnf);
  run.status = SAT_solve();
  run.stats = *SAT_stats_get();
  return run;
}

TEST_F(modern_profile,
       a_long_refutation_reduces_and_restarts_and_its_proof_checks) {
  const clause_list cnf = long_unsat_formula();
  const modern_run first = modern_solve_of(cnf);
  ASSERT_EQ(first.status, SAT_STATUS_UNSAT);
  EXPECT_GT(first.stats.conflicts, 5000u);
  EXPECT_GT(first.stats.reductions, 1u);
  EXPECT_GT(first.stats.restarts, 5u);
  EXPECT_GT(first.stats.deleted_clauses, 500u);
  const drat::verdict v = drat::check(
      std::vector<drat::clause>(cnf.begin(), cnf.end()), first.proof);
  EXPECT_TRUE(v.valid) << v.message;
  size_t deletions = 0;
  for (const drat::step &s : first.proof)
    deletions += s.deleted;
  EXPECT_GE(deletions, first.stats.deleted_clauses);

  const modern_run second = modern_solve_of(cnf);
#define X(counter, what) EXPECT_EQ(second.stats.counter, first.stats.counter);
  SOLVER_COUNTERS(X)
#undef X
  EXPECT_EQ(second.proof.size(), first.proof.size());
}

// Stopped again and again by a conflict limit, the solve resumes each time
// and reaches the answer of an uninterrupted one; a default solve of the
// same problem after it answers the same, with a default schedule that the
// modern solves did not move.
TEST_F(modern_profile, stops_resume_and_leave_the_default_schedule_alone) {
  const clause_list cnf = long_unsat_formula();
  reset_to_load_state();
  ASSERT_EQ(SAT_profile_set("modern"), 1);
  SAT_init();
  SAT_var_new_id(static_cast<SAT_var>(max_var(cnf)));
  add_clauses(cnf);
  const int32_t countdown = solver.restart_countdown;
  const uint32_t restart_n = solver.restart_n;
  int status = SAT_STATUS_UNDEF;
  int stops = 0;
  while (status == SAT_STATUS_UNDEF) {
    SAT_limit_conflicts_set(777);
    status = SAT_solve();
    if (status != SAT_STATUS_UNDEF)
      break;
    ++stops;
    ASSERT_EQ(SAT_level_get(), ROOT_LEVEL);
    ASSERT_LT(stops, 10000);
  }
  EXPECT_EQ(status, SAT_STATUS_UNSAT);
  EXPECT_GT(stops, 3);
  EXPECT_EQ(solver.restart_countdown, countdown);
  EXPECT_EQ(solver.restart_n, restart_n);
  EXPECT_EQ(solver.learnts_max, 0u);
  EXPECT_EQ(solver.var_activity_decay, VAR_ACTIVITY_DECAY);
  ASSERT_EQ(SAT_profile_set("default"), 1);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
}

// A modern answer leaves its model on the trail, above the root; the first
// default solve after it starts its schedule from the root all the same.
TEST_F(modern_profile, a_default_solve_takes_over_a_modern_model) {
  reset_to_load_state();
  ASSERT_EQ(SAT_profile_set("modern"), 1);
  SAT_init();
  SAT_var_new_id(3);
  add_clauses({{1, 2}, {-1, 3}, {-2, -3}});
  // Nothing is eliminated: every variable shares a clause with a blocked
  // one, and the assumption keeps its level.
  SAT_var_block_decide(3);
  SAT_assume(lit_of(2));
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  ASSERT_GT(SAT_level_get(), ROOT_LEVEL);
  ASSERT_EQ(SAT_profile_set("default"), 1);
  SAT_var_new_id(5);
  add_clauses({{4, 5}, {-4, -5}, {-1, -2}});
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_NE(solver.learnts_max, 0u);
  EXPECT_TRUE(
      model_satisfies({{1, 2}, {-1, 3}, {-2, -3}, {4, 5}, {-4, -5}, {-1, -2}}));
}

// Solved under the default profile with the assumptions as unit clauses.
int status_with_units(const clause_list &cnf, const std::vector<int> &units) {
  reset_to_load_state();
  SAT_init();
  SAT_var_new_id(static_cast<SAT_var>(max_var(cnf)));
  add_clauses(cnf);
  for (int x : units)
    add_clauses({{x}});
  return SAT_solve();
}

// Restarts that keep the trail, reductions and phase switches all happen
// above the assumption levels. Solves under changing assumptions, long
// enough for all of them, must agree with the formula plus the
// assumptions as units; each model satisfies both, and each failed set
// alone with the formula is unsatisfiable.
TEST_F(modern_profile, long_solves_under_assumptions_keep_the_answers) {
  random_stream rng(11);
  const clause_list cnf = random_3sat(rng, 200, 852);
  const std::vector<std::vector<int>> assumption_sets = {
      {}, {5, -17, 60}, {-1, -2, -3, -4}, {9, 120, -33, 150, -77}};
  std::vector<int> expected;
  std::vector<std::vector<int>> failed_sets;
  for (const auto &units : assumption_sets)
    expected.push_back(status_with_units(cnf, units));
  reset_to_load_state();
  ASSERT_EQ(SAT_profile_set("modern"), 1);
  SAT_init();
  SAT_var_new_id(static_cast<SAT_var>(max_var(cnf)));
  add_clauses(cnf);
  for (size_t i = 0; i < assumption_sets.size(); ++i) {
    const std::vector<int> &units = assumption_sets[i];
    SCOPED_TRACE(::testing::Message() << "assumption set " << i);
    for (int x : units)
      SAT_assume(lit_of(x));
    const int status = SAT_solve();
    ASSERT_EQ(status, expected[i]);
    if (status == SAT_STATUS_SAT) {
      EXPECT_TRUE(model_satisfies(cnf));
      for (int x : units)
        EXPECT_EQ(SAT_lit_value(lit_of(x)), VAL_TRUE) << x;
      continue;
    }
    std::vector<int> failed;
    for (uint32_t j = 0; j < SAT_failed_n_get(); ++j) {
      const SAT_lit lit = SAT_failed_get()[j];
      failed.push_back(lit & 1u ? static_cast<int>(lit >> 1)
                                : -static_cast<int>(lit >> 1));
    }
    for (int x : failed)
      EXPECT_NE(std::find(units.begin(), units.end(), x), units.end()) << x;
    failed_sets.push_back(failed);
  }
  EXPECT_GT(SAT_stats_get()->reductions, 1u);
  EXPECT_GT(SAT_stats_get()->restarts, 5u);
  for (const auto &failed : failed_sets)
    EXPECT_EQ(status_with_units(cnf, failed), SAT_STATUS_UNSAT);
}

} // namespace

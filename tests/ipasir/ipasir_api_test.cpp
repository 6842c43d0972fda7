// Each IPASIR function on its own: what it answers in each state, and what
// it leaves for the next call.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Before oracle.h, whose solver macro would rename their parameters: the
// profile test reads the instance behind a handle.
#include "solver_record.h"
#include "tovra_ipasir.h"

#include "ipasir.h"
#include "ipasir_session.h"
#include "oracle.h"
#include "sat.h"

namespace {

TEST(ipasir, signature_names_the_solver_and_its_release) {
  EXPECT_EQ(std::string(ipasir_signature()),
            std::string("Tovra-SAT ") + TOVRA_SAT_VERSION);
}

TEST(ipasir, solve_answers_every_question_under_its_assumptions) {
  struct question {
    const char *what;
    clause_list cnf;
    std::vector<int> assumptions;
    int answer;
  };
  const question cases[] = {
      {"empty formula", {}, {}, 10},
      {"empty clause", {{}}, {}, 20},
      {"empty clause, with assumptions", {{1, 2}, {}}, {1, -2}, 20},
      {"unit conflict", {{1}, {-1}}, {}, 20},
      {"assumption against a unit", {{1}, {1, 2}}, {-1}, 20},
      {"both polarities assumed", {{1, 2}}, {3, -3}, 20},
      {"repeated assumption", {{-1, 2}}, {1, 1, 1}, 10},
      {"assumption on a variable no clause names", {{1}}, {5}, 10},
      {"assumptions that force a conflict",
       {{-1, 2}, {-2, 3}, {-3, -4}},
       {1, 4},
       20},
      {"a failed set smaller than the assumptions",
       {{-1, -2}, {3, 4}},
       {3, 1, 4, 2},
       20},
      {"unsatisfiable in itself, with assumptions",
       {{1, 2}, {-1, 2}, {1, -2}, {-1, -2}},
       {3},
       20},
      {"satisfiable only one way", {{1, 2}, {-1, 2}, {1, -2}}, {2}, 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ipasir_handle handle;
    ipasir_formula(handle, c.cnf);
    ipasir_assumptions(handle, c.assumptions);
    const int answer = ipasir_solve(handle);
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(answer_right(handle, answer, c.cnf, c.assumptions));
  }
}

TEST(ipasir, assumptions_hold_for_one_solve_and_the_formula_stays) {
  ipasir_handle handle;
  ipasir_formula(handle, {{1, 2}, {-1, 3}});
  ipasir_assumptions(handle, {-2, -3});
  ASSERT_EQ(ipasir_solve(handle), 20);
  EXPECT_EQ(failed_of(handle, {-2, -3}), (std::vector<int>{-2, -3}));
  ASSERT_EQ(ipasir_solve(handle), 10);
  EXPECT_TRUE(model_satisfies(handle, {{1, 2}, {-1, 3}}, {}));
  // A clause learnt under the assumptions must not stay behind as if the
  // assumptions were facts: each of them alone still admits a model.
  for (const int lit : {-2, -3}) {
    ipasir_assume(handle, lit);
    ASSERT_EQ(ipasir_solve(handle), 10) << lit;
    EXPECT_TRUE(model_satisfies(handle, {{1, 2}, {-1, 3}}, {lit}));
  }
}

TEST(ipasir, a_formula_unsatisfiable_in_itself_stays_so) {
  ipasir_handle handle;
  ipasir_formula(handle, {{1}, {-1, 2}, {-2}});
  EXPECT_EQ(ipasir_solve(handle), 20);
  EXPECT_EQ(ipasir_failed(handle, 1), 0);
  ipasir_assume(handle, 3);
  EXPECT_EQ(ipasir_solve(handle), 20);
  ipasir_clause(handle, {4});
  EXPECT_EQ(ipasir_solve(handle), 20);
}

TEST(ipasir, val_gives_each_literal_its_sign_in_the_model) {
  ipasir_handle handle;
  ipasir_formula(handle, {{1}, {-2}});
  ASSERT_EQ(ipasir_solve(handle), 10);
  struct val_case {
    int32_t lit, value;
  };
  const val_case cases[] = {{1, 1},
                            {-1, 1},
                            {2, -2},
                            {-2, -2},
                            // never seen: either value satisfies
                            {3, 0},
                            {-1000, 0},
                            {INT32_MAX, 0},
                            // not literals
                            {0, 0},
                            {INT32_MIN, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.lit);
    EXPECT_EQ(ipasir_val(handle, c.lit), c.value);
  }
}

// A call in the wrong state answers 0 and leaves the solver as it was.
TEST(ipasir, queries_outside_their_state_answer_zero_and_change_nothing) {
  const clause_list cnf = {{1, 2}, {-1, -2}};
  struct state_case {
    const char *what;
    void (*reach)(void *handle);
  };
  const state_case cases[] = {
      {"INPUT after init", [](void *) {}},
      {"INPUT after an add following SAT",
       [](void *s) {
         ASSERT_EQ(ipasir_solve(s), 10);
         ipasir_clause(s, {3});
       }},
      {"INPUT after an assume following UNSAT",
       [](void *s) {
         ipasir_assumptions(s, {1, 2});
         ASSERT_EQ(ipasir_solve(s), 20);
         ipasir_assume(s, 1);
       }},
      {"SAT",
       [](void *s) {
         ipasir_assume(s, 1);
         ASSERT_EQ(ipasir_solve(s), 10);
       }},
      {"UNSAT",
       [](void *s) {
         ipasir_assumptions(s, {1, 2});
         ASSERT_EQ(ipasir_solve(s), 20);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ipasir_handle handle;
    ipasir_formula(handle, cnf);
    c.reach(handle);
    const bool sat = std::strcmp(c.what, "SAT") == 0;
    const bool unsat = std::strcmp(c.what, "UNSAT") == 0;
    for (const int lit : {1, -1, 2, -2}) {
      if (!sat) {
        EXPECT_EQ(ipasir_val(handle, lit), 0) << lit;
      }
      if (!unsat) {
        EXPECT_EQ(ipasir_failed(handle, lit), 0) << lit;
      }
    }
    // The queries changed nothing: the next solve answers as it would
    // have, and again with the assumptions that fail.
    ASSERT_EQ(ipasir_solve(handle), 10);
    EXPECT_TRUE(model_satisfies(handle, cnf, {}));
    ipasir_assumptions(handle, {2, 1});
    ASSERT_EQ(ipasir_solve(handle), 20);
    EXPECT_TRUE(refutation_right(handle, cnf, {2, 1}));
  }
}

TEST(ipasir, failed_names_only_assumptions_of_the_last_solve) {
  ipasir_handle handle;
  ipasir_formula(handle, {{-1, -2}});
  ipasir_assumptions(handle, {1, 2, 3});
  ASSERT_EQ(ipasir_solve(handle), 20);
  EXPECT_EQ(failed_of(handle, {1, 2, 3}), (std::vector<int>{1, 2}));
  EXPECT_EQ(ipasir_failed(handle, -1), 0); // the negation was not assumed
  EXPECT_EQ(ipasir_failed(handle, 3), 0);  // assumed, not needed
  EXPECT_EQ(ipasir_failed(handle, 9), 0);  // never seen
  EXPECT_EQ(ipasir_failed(handle, 0), 0);
  EXPECT_EQ(ipasir_failed(handle, INT32_MIN), 0);
}

TEST(ipasir, an_unfinished_clause_is_not_part_of_a_solve) {
  ipasir_handle handle;
  ipasir_add(handle, 1);
  ipasir_add(handle, 2);
  // {1 2 ...} is still being built: the assumptions do not refute it.
  ipasir_assumptions(handle, {-1, -2});
  ASSERT_EQ(ipasir_solve(handle), 10);
  ipasir_add(handle, 3);
  ipasir_add(handle, 0);
  ipasir_assumptions(handle, {-1, -2, -3});
  ASSERT_EQ(ipasir_solve(handle), 20);
  EXPECT_TRUE(refutation_right(handle, {{1, 2, 3}}, {-1, -2, -3}));
}

TEST(ipasir, an_activation_literal_makes_a_clause_removable) {
  ipasir_handle handle;
  ipasir_formula(handle, {{1, 2}, {-1, -5}}); // 5 enables (not x1)
  ipasir_clause(handle, {-2, -5});            // and (not x2)
  ipasir_assume(handle, 5);
  ASSERT_EQ(ipasir_solve(handle), 20);
  EXPECT_EQ(ipasir_failed(handle, 5), 1);
  ipasir_clause(handle, {-5}); // removed for good
  ASSERT_EQ(ipasir_solve(handle), 10);
  EXPECT_TRUE(model_satisfies(handle, {{1, 2}}, {}));
}

// A terminate function that stops the search after its n-th question.
struct stop_after {
  int n;
  int asked = 0;
};
int stop_after_asked(void *data) {
  stop_after &stop = *static_cast<stop_after *>(data);
  return ++stop.asked >= stop.n;
}

TEST(ipasir, terminate_stops_the_search_and_leaves_input_state) {
  ipasir_handle handle;
  ipasir_formula(handle, pigeonhole(8, 7));
  stop_after stop{50};
  ipasir_set_terminate(handle, &stop, stop_after_asked);
  EXPECT_EQ(ipasir_solve(handle), 0);
  // A stop asked for after a reduction takes effect at the next conflict.
  EXPECT_GE(stop.asked, 50);
  EXPECT_LE(stop.asked, 51);
  EXPECT_EQ(ipasir_val(handle, 1), 0);
  EXPECT_EQ(ipasir_failed(handle, 1), 0);
  // Removed, the solve runs to its answer without asking.
  const int asked = stop.asked;
  ipasir_set_terminate(handle, nullptr, nullptr);
  EXPECT_EQ(ipasir_solve(handle), 20);
  EXPECT_EQ(stop.asked, asked);
}

TEST(ipasir, terminate_is_asked_in_a_long_stretch_without_conflicts) {
  // 20000 free variables, no clause: twenty thousand decisions and not
  // one conflict.
  ipasir_handle handle;
  ipasir_clause(handle, {20000, -20000});
  stop_after stop{1};
  ipasir_set_terminate(handle, &stop, stop_after_asked);
  EXPECT_EQ(ipasir_solve(handle), 0);
  EXPECT_EQ(stop.asked, 1);
}

// Learnt clauses as the host receives them.
struct learn_log {
  clause_list clauses;
  bool terminated = true; // every array ended in 0
};
void learn_logged(void *data, int32_t *clause) {
  learn_log &log = *static_cast<learn_log *>(data);
  std::vector<int> lits;
  for (int32_t i = 0; clause[i] != 0 && i < 1000; ++i)
    lits.push_back(clause[i]);
  log.terminated = log.terminated && lits.size() < 1000;
  log.clauses.push_back(lits);
}

clause_list negations_of(const std::vector<int> &clause) {
  clause_list units;
  for (const int lit : clause)
    units.push_back({-lit});
  return units;
}

TEST(ipasir, learn_hands_over_short_clauses_the_formula_implies) {
  // 5 pigeons in 4 holes: 20 variables, within brute force, with learnt
  // clauses of many lengths; assumptions on two pigeons as well.
  const clause_list cnf = pigeonhole(5, 4);
  for (const int max_length : {1, 3, 1000}) {
    SCOPED_TRACE(max_length);
    ipasir_handle handle;
    learn_log log;
    ipasir_set_learn(handle, &log, max_length, learn_logged);
    ipasir_formula(handle, cnf);
    ipasir_assumptions(handle, {1, 6});
    ASSERT_EQ(ipasir_solve(handle), 20);
    ASSERT_EQ(ipasir_solve(handle), 20);
    EXPECT_TRUE(log.terminated);
    if (max_length == 1000) {
      EXPECT_GT(log.clauses.size(), 10u);
    }
    for (const auto &clause : log.clauses) {
      EXPECT_GE(clause.size(), 1u);
      EXPECT_LE(clause.size(), static_cast<size_t>(max_length));
      clause_list refuted = cnf;
      for (const auto &unit : negations_of(clause))
        refuted.push_back(unit);
      EXPECT_FALSE(satisfiable(refuted)) << "a clause the formula allows";
    }
  }
}

TEST(ipasir, learn_sees_no_clause_that_adding_derives) {
  ipasir_handle handle;
  learn_log log;
  ipasir_set_learn(handle, &log, 10, learn_logged);
  // {1 2 3} is stored without the root-false 1, a derived {2 3}.
  ipasir_formula(handle, {{-1}, {1, 2, 3}});
  EXPECT_TRUE(log.clauses.empty());
  ipasir_set_learn(handle, &log, 0, learn_logged); // removed
  ipasir_formula(handle, pigeonhole(5, 4));
  EXPECT_EQ(ipasir_solve(handle), 20);
  EXPECT_TRUE(log.clauses.empty());
}

// A satisfiable formula with conflicts enough: 3-literal clauses over
// var_n variables, each made true by one planted assignment.
clause_list planted_3sat(uint64_t seed, int var_n, int clause_n) {
  random_stream rng(seed);
  std::vector<int> planted(static_cast<size_t>(var_n) + 1);
  for (int v = 1; v <= var_n; ++v)
    planted[static_cast<size_t>(v)] = rng.below(2) ? v : -v;
  clause_list cnf = random_3sat(rng, var_n, clause_n);
  for (auto &clause : cnf) {
    const bool agrees = std::any_of(clause.begin(), clause.end(), [&](int x) {
      return planted[static_cast<size_t>(std::abs(x))] == x;
    });
    if (!agrees)
      clause[0] = -clause[0];
  }
  return cnf;
}

// Callbacks that drive another solver on the same thread in the middle of
// a solve: the solve they interrupt must go on in its own instance.
struct sharing {
  void *other;
  int solves_left; // the terminate function solves other this often
  int other_answers = 0;
};
void learn_shared(void *data, int32_t *clause) {
  sharing &share = *static_cast<sharing *>(data);
  for (int32_t i = 0; clause[i] != 0; ++i)
    ipasir_add(share.other, clause[i]);
  ipasir_add(share.other, 0);
}
int terminate_solving_other(void *data) {
  sharing &share = *static_cast<sharing *>(data);
  if (share.solves_left > 0) {
    --share.solves_left;
    share.other_answers += ipasir_solve(share.other);
  }
  return 0;
}

TEST(ipasir, callbacks_may_drive_other_solvers) {
  // What the first solver learns follows from a satisfiable formula, so
  // the second, which receives it, stays satisfiable.
  const clause_list cnf = planted_3sat(11, 150, 630);
  ipasir_handle first, second;
  sharing share{second, 3};
  ipasir_set_learn(first, &share, 4, learn_shared);
  ipasir_set_terminate(first, &share, terminate_solving_other);
  ipasir_formula(first, cnf);
  ASSERT_EQ(ipasir_solve(first), 10);
  EXPECT_TRUE(model_satisfies(first, cnf, {}));
  EXPECT_EQ(share.solves_left, 0) << "too few conflicts to test anything";
  EXPECT_EQ(share.other_answers, 3 * 10);
  ipasir_formula(second, cnf);
  ASSERT_EQ(ipasir_solve(second), 10);
  EXPECT_TRUE(model_satisfies(second, cnf, {}));
}

TEST(ipasir, a_thread_keeps_its_own_instance_across_ipasir_calls) {
  // The thread's module instance holds a problem of its own.
  SAT_init();
  SAT_var_new_id(3);
  ipasir_handle handle;
  ipasir_formula(handle, {{1, 2, 3, 4, 5}});
  ASSERT_EQ(ipasir_solve(handle), 10);
  EXPECT_EQ(SAT_instance_current(), nullptr);
  EXPECT_EQ(SAT_var_n_get(), 3u);
  SAT_done();
}

TEST(ipasir, release_takes_a_solver_in_any_state) {
  const clause_list cnf = {{1, 2}, {-1}};
  for (int state = 0; state < 4; ++state) {
    SCOPED_TRACE(state);
    void *const handle = ipasir_init();
    ASSERT_NE(handle, nullptr);
    ipasir_formula(handle, cnf);
    if (state == 1)
      ipasir_solve(handle);
    if (state == 2) {
      ipasir_assume(handle, -2);
      ipasir_solve(handle);
    }
    if (state == 3)
      ipasir_add(handle, 7); // a clause left open
    ipasir_release(handle);
  }
  ipasir_release(nullptr);
}

// The profile of a new solver comes from TOVRA_SAT_PROFILE, and the call
// changes it for the solves after; both refuse names the solver does not
// know, and either profile answers a question right.
TEST(ipasir, the_profile_comes_from_the_environment_or_by_name) {
  struct profile_case {
    const char *environment; // null: unset
    const char *named;       // null: no call
    int accepted;            // the call's answer
    const char *profile;     // the solver's profile then
  };
  const profile_case cases[] = {
      {nullptr, nullptr, 0, "default"},  {"modern", nullptr, 0, "modern"},
      {"Modern", nullptr, 0, "default"}, {"", nullptr, 0, "default"},
      {nullptr, "modern", 1, "modern"},  {"modern", "default", 1, "default"},
      {nullptr, "fast", 0, "default"},   {"modern", "", 0, "modern"},
  };
  const clause_list cnf = {{1, 2}, {-1, 2}, {1, -2}, {-1, -2, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.environment ? c.environment : "(unset)") << ", "
                 << (c.named ? c.named : "(no call)"));
    if (c.environment != nullptr)
      setenv("TOVRA_SAT_PROFILE", c.environment, 1);
    else
      unsetenv("TOVRA_SAT_PROFILE");
    ipasir_handle handle;
    unsetenv("TOVRA_SAT_PROFILE");
    if (c.named != nullptr) {
      EXPECT_EQ(tovra_ipasir_set_profile(handle, c.named), c.accepted);
    }
    SAT_instance *const before = SAT_instance_current();
    SAT_instance_select(
        static_cast<ipasir_solver *>(static_cast<void *>(handle))->instance);
    EXPECT_STREQ(SAT_profile_get(), c.profile);
    SAT_instance_select(before);
    ipasir_formula(handle, cnf);
    ipasir_assume(handle, -3);
    EXPECT_EQ(ipasir_solve(handle), 20);
    EXPECT_EQ(ipasir_solve(handle), 10);
    EXPECT_TRUE(answer_right(handle, 10, cnf, {}));
  }
}

} // namespace

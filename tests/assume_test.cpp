// Tests of solving under assumptions: the answer against brute force, the
// failed set (a subset of the assumptions that the formula refutes, in
// their order), the problem staying usable after an answer under
// assumptions, and the proof of the learnt clauses, which must not depend
// on the assumptions.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "drat_check.h"
#include "fixture.h"
#include "oracle.h"
#include "stats.h"
#include "structure_check.h"

namespace {

int solve_under(const std::vector<int> &assumptions) {
  for (int a : assumptions)
    SAT_assume(lit_of(a));
  return SAT_solve();
}

std::vector<int> failed_set() {
  std::vector<int> failed;
  for (uint32_t i = 0; i < SAT_failed_n_get(); ++i)
    failed.push_back(dimacs_of(SAT_failed_get()[i]));
  return failed;
}

clause_list with_units(clause_list cnf, const std::vector<int> &units) {
  for (int u : units)
    cnf.push_back({u});
  return cnf;
}

class assumptions : public fresh_solver {};
// The tests that every search profile must pass.
class assumptions_profiled : public profiled_module {};

TEST_F(assumptions, small_cases_give_their_failed_sets) {
  struct failing_case {
    const char *what;
    clause_list cnf;
    std::vector<int> assumed;
    std::vector<int> failed;
  };
  const failing_case cases[] = {
      {"both literals of a binary clause", {{1, 2}}, {-1, -2}, {-1, -2}},
      {"both polarities of one variable", {{1, 2}}, {1, 3, -1}, {1, -1}},
      {"a literal false at the root", {{-1}, {2, 3}}, {2, 1}, {1}},
      {"only the assumptions involved",
       {{-1, -2}, {3, 4}},
       {3, 1, 4, 2},
       {1, 2}},
      {"an implication chain",
       {{-1, 2}, {-2, 3}, {-3, -4}},
       {5, 4, 6, 1},
       {4, 1}},
      {"repeats listed once", {{-1, -2}}, {1, 1, 2, 2}, {1, 2}},
  };
  for (const failing_case &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    add_clauses(c.cnf);
    SAT_var_new_id(6);
    EXPECT_EQ(solve_under(c.assumed), SAT_STATUS_UNSAT);
    EXPECT_EQ(failed_set(), c.failed);
    for (int a : c.assumed)
      EXPECT_EQ(SAT_failed(lit_of(a)),
                std::count(c.failed.begin(), c.failed.end(), a) != 0)
          << "assumption " << a;
    EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
    EXPECT_EQ(SAT_level_get(), ROOT_LEVEL);
    EXPECT_EQ(structure_fault(), "");
    // The problem is still the formula alone.
    EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
    EXPECT_EQ(SAT_failed_n_get(), 0u);
    EXPECT_TRUE(model_satisfies(c.cnf));
  }
}

TEST_F(assumptions, a_model_satisfies_them_and_the_next_solve_forgets_them) {
  add_clauses({{1, 2}, {-1, -2}});
  EXPECT_EQ(solve_under({1, 1}), SAT_STATUS_SAT);
  EXPECT_EQ(SAT_var_value(1), VAL_TRUE);
  EXPECT_EQ(solve_under({-1}), SAT_STATUS_SAT);
  EXPECT_EQ(SAT_var_value(1), VAL_FALSE);
  EXPECT_EQ(solve_under({2}), SAT_STATUS_SAT);
  EXPECT_EQ(SAT_var_value(2), VAL_TRUE);
  EXPECT_EQ(solve_under({1, 2}), SAT_STATUS_UNSAT);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
}

TEST_F(assumptions, an_unsatisfiable_formula_has_an_empty_failed_set) {
  add_clauses(pigeonhole(4, 3));
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  EXPECT_EQ(solve_under({1, -5}), SAT_STATUS_UNSAT);
  EXPECT_EQ(SAT_failed_n_get(), 0u);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNSAT);
  EXPECT_EQ(solve_under({}), SAT_STATUS_UNSAT);
}

TEST_F(assumptions, a_stopped_solve_uses_them_up) {
  add_clauses(pigeonhole(7, 6));
  SAT_var_new_id(50);
  SAT_limit_conflicts_set(3);
  EXPECT_EQ(solve_under({50, -1}), SAT_STATUS_UNDEF);
  EXPECT_EQ(SAT_level_get(), ROOT_LEVEL);
  EXPECT_EQ(SAT_failed_n_get(), 0u);
  // Without them the formula alone is refuted, with no failed set.
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  EXPECT_EQ(SAT_failed_n_get(), 0u);
}

// Random formulas and long runs of solves with changing assumptions, some
// stopped by a conflict limit, clauses added between them, against brute
// force.
TEST_P(assumptions_profiled, random_solve_sequences_agree_with_brute_force) {
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    random_stream rng(seed);
    const int var_n = rng.between(3, 12);
    reset_to_profile_load();
    SAT_init();
    SAT_var_new_id(static_cast<SAT_var>(var_n));
    clause_list cnf = random_cnf(rng, var_n, rng.between(2, 5 * var_n), 4);
    add_clauses(cnf);
    for (int round = 0; round < 12; ++round) {
      if (rng.below(4) == 0) {
        const std::vector<int> added = random_clause(rng, var_n, 3);
        cnf.push_back(added);
        add_clause(added);
      }
      std::vector<int> assumed;
      const int assumed_n = rng.below(6);
      for (int i = 0; i < assumed_n; ++i) {
        const int var = rng.between(1, var_n);
        assumed.push_back(rng.below(2) ? var : -var);
      }
      const bool limited = rng.below(5) == 0;
      if (limited)
        SAT_limit_conflicts_set(1);
      const int answer = solve_under(assumed);
      ASSERT_EQ(structure_fault(), "");
      if (answer == SAT_STATUS_UNDEF) {
        ASSERT_TRUE(limited);
        continue;
      }
      const bool expected =
          brute_force_satisfiable(with_units(cnf, assumed), var_n);
      ASSERT_EQ(answer == SAT_STATUS_SAT, expected);
      if (answer == SAT_STATUS_SAT) {
        ASSERT_TRUE(model_satisfies(with_units(cnf, assumed)));
        continue;
      }
      const std::vector<int> failed = failed_set();
      for (int f : failed)
        ASSERT_NE(std::find(assumed.begin(), assumed.end(), f), assumed.end());
      ASSERT_FALSE(brute_force_satisfiable(with_units(cnf, failed), var_n));
      // An empty set only when the formula itself is refuted, for good.
      ASSERT_EQ(failed.empty(), SAT_status_get() == SAT_STATUS_UNSAT);
    }
  }
}

// Every clause the proof sink sees during solves under assumptions follows
// from the formula alone, and only the formula's own refutation ends in the
// empty clause.
TEST_P(assumptions_profiled, the_proof_never_depends_on_them) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    random_stream rng(seed);
    reset_to_profile_load();
    std::vector<drat::step> log;
    SAT_proof_set(
        [](void *data, int deleted, uint32_t n, const SAT_lit *lits) {
          drat::step s{deleted != 0, {}};
          for (uint32_t i = 0; i < n; ++i)
            s.lits.push_back(dimacs_of(lits[i]));
          static_cast<std::vector<drat::step> *>(data)->push_back(s);
        },
        &log);
    SAT_init();
    const clause_list cnf = random_3sat(rng, 40, 170);
    add_clauses(cnf);
    int answer = SAT_STATUS_UNDEF;
    for (int round = 0; round < 20 && answer != SAT_STATUS_UNSAT; ++round) {
      std::vector<int> assumed;
      for (int i = 0; i < 8; ++i) {
        const int var = rng.between(1, 40);
        assumed.push_back(rng.below(2) ? var : -var);
      }
      answer = solve_under(assumed);
      if (SAT_status_get() != SAT_STATUS_UNSAT)
        answer = SAT_STATUS_UNDEF;
    }
    const drat::verdict v =
        drat::check(std::vector<drat::clause>(cnf.begin(), cnf.end()), log);
    EXPECT_TRUE(v.steps_ok) << v.message;
    EXPECT_EQ(v.valid, SAT_status_get() == SAT_STATUS_UNSAT) << v.message;
    SAT_proof_set(nullptr, nullptr);
  }
}

// Larger formulas than brute force reaches, checked by minisat: the formula
// with the failed set as units is unsatisfiable, and with the assumptions
// satisfiable whenever the answer is.
std::string minisat_path() {
  for (const char *dir : {"/usr/bin/", "/usr/local/bin/"}) {
    const std::string path = std::string(dir) + "minisat";
    if (access(path.c_str(), X_OK) == 0)
      return path;
  }
  return "";
}

bool minisat_satisfiable(const std::string &minisat, const clause_list &cnf) {
  char name[] = "/tmp/tovra-assume-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  close(fd);
  std::ofstream(name) << dimacs_text(cnf);
  const std::string command = minisat + " -verb=0 " + name + " >/dev/null";
  const int status = std::system(command.c_str());
  std::remove(name);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(WEXITSTATUS(status) == 10 || WEXITSTATUS(status) == 20);
  return WEXITSTATUS(status) == 10;
}

TEST_P(assumptions_profiled,
       failed_sets_of_larger_formulas_are_confirmed_by_minisat) {
  const std::string minisat = minisat_path();
  if (minisat.empty())
    GTEST_SKIP() << "minisat not found (apt-get install -y minisat)";
  uint64_t restarts = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    random_stream rng(seed);
    reset_to_profile_load();
    SAT_init();
    const clause_list cnf = random_3sat(rng, 200, 840);
    add_clauses(cnf);
    for (int round = 0; round < 4; ++round) {
      std::vector<int> assumed;
      for (int i = 0; i < 2 + round * 4; ++i) {
        const int var = rng.between(1, 200);
        assumed.push_back(rng.below(2) ? var : -var);
      }
      const int answer = solve_under(assumed);
      if (answer == SAT_STATUS_SAT) {
        EXPECT_TRUE(model_satisfies(with_units(cnf, assumed)));
        EXPECT_TRUE(minisat_satisfiable(minisat, with_units(cnf, assumed)));
      } else {
        EXPECT_FALSE(
            minisat_satisfiable(minisat, with_units(cnf, failed_set())));
      }
      ASSERT_EQ(structure_fault(), "");
    }
    restarts += SAT_stats_get()->restarts;
  }
  // Restarts came while assumption levels stood, and kept them.
  EXPECT_GT(restarts, 0u);
}

INSTANTIATE_TEST_SUITE_P(profiles, assumptions_profiled, SEARCH_PROFILES);

} // namespace

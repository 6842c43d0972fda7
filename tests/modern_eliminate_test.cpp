// The modern profile's preprocessing: subsumption, strengthening and
// variable elimination must keep every answer, give models of every input
// clause after reconstruction, keep the proof checkable (resolvents,
// deletions, across restores), restore before a clause or an
// assumption touches an eliminated variable, stop when asked and release
// everything when an allocation fails.
#include <stdexcept>
#include <string>
#include <vector>

#include "drat_check.h"
#include "modern/modern.h"
#include "oracle.h"
#include "structure_check.h"

namespace {

class modern_eliminate : public fresh_solver {
protected:
  void SetUp() override {
    fresh_solver::SetUp();
    ASSERT_EQ(SAT_profile_set("modern"), 1);
  }
  void TearDown() override {
    SAT_proof_set(nullptr, nullptr);
    SAT_error_handler_set(nullptr, nullptr);
    fresh_solver::TearDown();
  }
};

const elim_state &elim_figures() { return modern_state_get().elim; }

void record_step(void *data, int deleted, uint32_t n, const SAT_lit *lits) {
  drat::step s{deleted != 0, {}};
  for (uint32_t i = 0; i < n; ++i)
    s.lits.push_back(dimacs_of(lits[i]));
  static_cast<std::vector<drat::step> *>(data)->push_back(s);
}

::testing::AssertionResult refutes(const clause_list &cnf,
                                   const std::vector<drat::step> &log) {
  const drat::verdict v =
      drat::check(std::vector<drat::clause>(cnf.begin(), cnf.end()), log);
  if (v.valid)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << v.message;
}

// The answer against brute force, the model against every clause, the
// structure whole, and for UNSAT the proof.
void expect_answer(const clause_list &cnf, int var_n, int answer,
                   const std::vector<drat::step> &log) {
  const bool satisfiable = brute_force_satisfiable(cnf, var_n);
  ASSERT_EQ(answer, satisfiable ? SAT_STATUS_SAT : SAT_STATUS_UNSAT);
  EXPECT_EQ(structure_fault(), "");
  if (satisfiable) {
    EXPECT_TRUE(model_satisfies(cnf));
    EXPECT_EQ(SAT_trail_n_get(), SAT_var_n_get()) << "a full model";
  } else {
    EXPECT_TRUE(refutes(cnf, log));
  }
}

struct formula_case {
  const char *what;
  clause_list cnf;
  uint64_t removed_min; // variables the pass must at least eliminate or
                        // substitute
};

TEST_F(modern_eliminate, answers_models_and_proofs_hold_on_small_formulas) {
  random_stream rng(11);
  const formula_case cases[] = {
      {"a chain of implications", {{-1, 2}, {-2, 3}, {-3, 4}, {1, 4}}, 2},
      {"a clause subsumed by a binary one", {{1, 2}, {1, 2, 3}, {-1, 3}}, 1},
      {"strengthening to a unit", {{1, 2}, {1, -2}, {-1, 3, 4}}, 1},
      {"pure literals", {{1, 2, 3}, {1, -2}, {1, 3, -4}}, 1},
      {"an XOR chain, unsatisfiable: x1 equals its negation",
       {{1, 2}, {-1, -2}, {2, 3}, {-2, -3}, {1, 3}, {-1, -3}},
       0},
      {"a cycle of equivalences with long clauses on it",
       {{-1, 2}, {-2, 3}, {-3, 1}, {1, 4, 5}, {-2, -4}, {3, -5, 6}, {-6, -1}},
       2},
      {"equivalences that make a clause a unit",
       {{-1, -2}, {2, 1}, {1, 2, 3}, {-1, 3, -4}, {2, 4}, {-3, 4, 5}},
       1},
      {"a failed literal: x1 implies x2 and its negation",
       {{-1, 2}, {-1, 3}, {-2, -3, 4}, {-4, -2}, {1, 5, 6}, {-5, -6}},
       0},
      {"pigeons 4 in 3 holes", pigeonhole(4, 3), 0},
      {"random 3-SAT near the threshold", random_3sat(rng, 14, 60), 0},
      {"random short clauses", random_cnf(rng, 12, 30, 3, 2), 0},
  };
  for (const formula_case &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    std::vector<drat::step> log;
    SAT_proof_set(record_step, &log);
    SAT_init();
    ASSERT_EQ(SAT_profile_set("modern"), 1);
    const int var_n = max_var(c.cnf);
    SAT_var_new_id(static_cast<SAT_var>(var_n));
    add_clauses(c.cnf);
    expect_answer(c.cnf, var_n, SAT_solve(), log);
    EXPECT_GE(elim_figures().eliminated_total + elim_figures().substituted_n,
              c.removed_min);
    SAT_proof_set(nullptr, nullptr);
  }
}

// A reduced model must still satisfy the eliminated clauses, which only the
// reconstruction satisfies.
TEST_F(modern_eliminate, a_reduced_model_satisfies_the_eliminated_clauses) {
  const clause_list cnf = {{-1, 2}, {-2, 3}, {-3, 4}, {1, 4}, {-4, 5, 6}};
  add_clauses(cnf);
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  ASSERT_GT(elim_figures().eliminated_total, 0u);
  SAT_lit *lits = nullptr;
  uint32_t n = 0;
  SAT_model_reduce(&lits, &n, 0);
  std::set<int> kept;
  for (uint32_t i = 0; i < n; ++i)
    kept.insert(dimacs_of(lits[i]));
  std::free(lits);
  EXPECT_TRUE(literals_satisfy(kept, cnf));
  EXPECT_EQ(structure_fault(), "");
}

// Seeded incremental sequences: after each answer clauses and assumptions
// arrive on random variables, eliminated ones among them, so that the
// restore runs; every answer is checked by brute force, every failed set
// against the formula, and the proof of a final refutation by the checker.
TEST_F(modern_eliminate, incremental_answers_match_brute_force) {
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    reset_to_load_state();
    std::vector<drat::step> log;
    SAT_proof_set(record_step, &log);
    SAT_init();
    ASSERT_EQ(SAT_profile_set("modern"), 1);
    // Odd seeds also run passes during the search, from the first conflict.
    if (seed % 2 == 1)
      modern_state_get().elim.inprocess_first = 1;
    random_stream rng(seed);
    const int var_n = rng.between(4, 12);
    SAT_var_new_id(static_cast<SAT_var>(var_n));
    clause_list cnf =
        random_cnf(rng, var_n, rng.between(var_n, 4 * var_n), 4, 2);
    add_clauses(cnf);
    for (int step = 0; step < 6; ++step) {
      std::vector<int> assumptions;
      const int assumed = rng.below(3);
      for (int a = 0; a < assumed; ++a) {
        const int var = rng.between(1, var_n);
        assumptions.push_back(rng.below(2) ? var : -var);
        SAT_assume(lit_of(assumptions.back()));
      }
      const int answer = SAT_solve();
      ASSERT_EQ(structure_fault(), "");
      clause_list with = cnf;
      for (int a : assumptions)
        with.push_back({a});
      const bool satisfiable = brute_force_satisfiable(with, var_n);
      ASSERT_EQ(answer, satisfiable ? SAT_STATUS_SAT : SAT_STATUS_UNSAT)
          << "step " << step;
      if (satisfiable) {
        ASSERT_TRUE(model_satisfies(with));
      } else if (!brute_force_satisfiable(cnf, var_n)) {
        ASSERT_EQ(SAT_status_get(), SAT_STATUS_UNSAT);
        EXPECT_TRUE(refutes(cnf, log));
        break;
      } else {
        clause_list failed = cnf;
        for (uint32_t i = 0; i < SAT_failed_n_get(); ++i)
          failed.push_back({dimacs_of(SAT_failed_get()[i])});
        EXPECT_FALSE(brute_force_satisfiable(failed, var_n));
      }
      const std::vector<int> clause =
          random_clause(rng, var_n, rng.between(1, 3));
      cnf.push_back(clause);
      add_clause(clause);
      ASSERT_EQ(structure_fault(), "");
    }
    SAT_proof_set(nullptr, nullptr);
  }
}

// Restores, checked one by one: each leaves the problem whole and the
// variables decidable again, and the next answer right; an assumption
// restores when the solve takes it.
TEST_F(modern_eliminate, each_change_on_an_eliminated_variable_restores) {
  const clause_list cnf = {{-1, 2}, {-2, 3}, {-3, 4}, {1, 4, 5}};
  using change = void (*)();
  struct restore_case {
    const char *what;
    change act;
    clause_list added;
  };
  const restore_case cases[] = {
      {"a clause", [] { add_clause({-2}); }, {{-2}}},
      {"clauses in bulk",
       [] {
         const uint32_t lit_n[] = {1, 2};
         const SAT_lit lits[] = {lit_of(2), lit_of(-2), lit_of(-3)};
         SAT_clauses_new(2, lit_n, lits, nullptr);
       },
       {{2}, {-2, -3}}},
      {"an assumption", [] { SAT_assume(lit_of(-2)); }, {}},
      {"a decision block",
       [] {
         SAT_restart();
         SAT_var_block_decide(4);
         SAT_var_unblock_decide(4);
       },
       {}},
      {"the default profile", [] { SAT_profile_set("default"); }, {}},
  };
  for (const restore_case &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    std::vector<drat::step> log;
    SAT_proof_set(record_step, &log);
    SAT_init();
    SAT_profile_set("modern");
    add_clauses(cnf);
    ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
    ASSERT_TRUE(model_satisfies(cnf));
    ASSERT_GT(elim_figures().eliminated_n, 0u);
    c.act();
    EXPECT_EQ(structure_fault(), "");
    clause_list all = cnf;
    all.insert(all.end(), c.added.begin(), c.added.end());
    const int answer = SAT_solve();
    EXPECT_EQ(elim_figures().eliminated_n, 0u);
    EXPECT_EQ(elim_figures().restores_n, 1u);
    for (SAT_var var = 1; var <= 3; ++var)
      EXPECT_EQ(SAT_var_decide(var), 1) << var;
    if (brute_force_satisfiable(all, 5)) {
      EXPECT_EQ(answer, SAT_STATUS_SAT);
      EXPECT_TRUE(model_satisfies(all));
    } else {
      EXPECT_EQ(answer, SAT_STATUS_UNSAT);
      EXPECT_TRUE(refutes(all, log));
    }
    EXPECT_EQ(structure_fault(), "");
    SAT_proof_set(nullptr, nullptr);
  }
}

// A formula large enough for the pass to look at the stop request.
clause_list large_formula() {
  random_stream rng(5);
  clause_list cnf = random_cnf(rng, 3000, 9000, 4, 3);
  for (auto &clause : cnf)
    if (clause.empty())
      clause = {1, 2};
  return cnf;
}

// Passes during the search, from the first conflict on, on random formulas
// that take hundreds of conflicts: every model against the input clauses,
// every refutation's proof by the checker.
TEST_F(modern_eliminate, passes_during_the_search_keep_models_and_proofs) {
  uint64_t passes = 0;
  uint64_t removed = 0;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    reset_to_load_state();
    std::vector<drat::step> log;
    SAT_proof_set(record_step, &log);
    SAT_init();
    ASSERT_EQ(SAT_profile_set("modern"), 1);
    modern_state_get().elim.inprocess_first = 1;
    random_stream rng(seed);
    clause_list cnf = random_3sat(rng, 60, 250);
    // Binary clauses for substitution and probing.
    for (int i = 0; i < 12; ++i)
      cnf.push_back(random_clause(rng, 60, 2));
    SAT_var_new_id(60);
    add_clauses(cnf);
    const int answer = SAT_solve();
    ASSERT_EQ(structure_fault(), "");
    if (answer == SAT_STATUS_SAT) {
      EXPECT_TRUE(model_satisfies(cnf));
    } else {
      ASSERT_EQ(answer, SAT_STATUS_UNSAT);
      EXPECT_TRUE(refutes(cnf, log));
    }
    passes += elim_figures().inprocess_n;
    removed += elim_figures().eliminated_total + elim_figures().substituted_n;
    SAT_proof_set(nullptr, nullptr);
  }
  EXPECT_GT(passes, 60u);
  EXPECT_GT(removed, 0u);
}

// A stop request that arrives at the restart after which a pass during the
// search is due (after an earlier pass) ends the pass, and the solve, as a
// stop; the next solve answers.
TEST_F(modern_eliminate, a_stop_request_ends_a_pass_during_the_search) {
  uint64_t stopped_in_pass = 0;
  for (uint64_t first = 1; first <= 8; ++first) {
    SCOPED_TRACE(first);
    reset_to_load_state();
    SAT_init();
    ASSERT_EQ(SAT_profile_set("modern"), 1);
    modern_state_get().elim.inprocess_first = first;
    random_stream rng(first);
    const clause_list all = random_3sat(rng, 120, 511);
    add_clauses(all);
    SAT_progress_set(
        [](void *, int event) {
          // The pass comes due at this restart, the stop with it.
          elim_state &e = modern_state_get().elim;
          if (event == SAT_PROGRESS_RESTART && e.inprocess_n != 0) {
            e.inprocess_at = modern_state_get().conflicts;
            SAT_interrupt();
          }
          return 0;
        },
        nullptr, 0);
    const int answer = SAT_solve();
    SAT_progress_set(nullptr, nullptr, 0);
    EXPECT_EQ(structure_fault(), "");
    if (answer == SAT_STATUS_UNDEF) {
      EXPECT_EQ(SAT_level_get(), ROOT_LEVEL);
      EXPECT_EQ(elim_figures().stopped, 1);
      ++stopped_in_pass;
    }
    const int again = answer == SAT_STATUS_UNDEF ? SAT_solve() : answer;
    ASSERT_NE(again, SAT_STATUS_UNDEF);
    if (again == SAT_STATUS_SAT) {
      EXPECT_TRUE(model_satisfies(all));
    }
  }
  EXPECT_GT(stopped_in_pass, 0u);
}

TEST_F(modern_eliminate, a_stop_request_ends_the_pass_as_a_stop) {
  const clause_list cnf = large_formula();
  add_clauses(cnf);
  SAT_interrupt();
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNDEF);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
  EXPECT_EQ(SAT_level_get(), ROOT_LEVEL);
  EXPECT_EQ(structure_fault(), "");
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_TRUE(model_satisfies(cnf));
}

struct solver_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_error(void *, const char *message) {
  throw solver_error(message);
}

void proof_ignored(void *, int, uint32_t, const SAT_lit *) {}

// Each allocation of a session that preprocesses, restores and solves again
// fails in turn: the handler sees it with the problem released (the
// sanitizer build proves nothing leaks), and the instance serves again.
TEST_F(modern_eliminate, each_failing_allocation_releases_the_problem) {
  SAT_error_handler_set(throw_error, nullptr);
  long sites = 0;
  uint64_t passes = 0;
  for (long countdown = 0;; ++countdown) {
    SCOPED_TRACE(countdown);
    reset_to_load_state();
    SAT_profile_set("modern");
    alloc_fail_countdown = countdown;
    try {
      SAT_init();
      SAT_proof_set(proof_ignored, nullptr);
      random_stream rng(3);
      add_clauses(random_cnf(rng, 40, 120, 4, 2));
      add_clauses({{-41, 42}, {-42, 43}, {41, 43}});
      SAT_solve();
      add_clause({-42});
      SAT_assume(lit_of(1));
      SAT_solve();
      SAT_done();
      // A second problem with conflicts enough for passes during the
      // search, which then grows on a variable they may have removed.
      SAT_init();
      modern_state_get().elim.inprocess_first = 1;
      add_clauses(random_3sat(rng, 45, 192));
      SAT_solve();
      add_clause({-7, 8});
      SAT_solve();
      passes = elim_figures().inprocess_n;
      SAT_done();
      break;
    } catch (const solver_error &) {
      ++sites;
    }
    alloc_fail_countdown = -1;
    ASSERT_FALSE(SAT_initialised());
    SAT_proof_set(nullptr, nullptr);
  }
  alloc_fail_countdown = -1;
  EXPECT_GT(sites, 20);
  EXPECT_GT(passes, 0u);
  SAT_init();
  add_clauses({{1, 2}, {-1}});
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
}

} // namespace

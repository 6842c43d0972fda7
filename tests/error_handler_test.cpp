// Tests of the host's error handler: every error the solver detects, each
// allocation failing in turn among them, reaches the handler with its
// message, after the problem has been released whole, and the instance
// then serves a new problem. The sanitizer build also proves that nothing
// the failing operation held is left behind.
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture.h"
#include "oracle.h"
#include "stats.h"

namespace {

struct solver_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_error(void *, const char *message) {
  throw solver_error(message);
}

void proof_ignored(void *, int, uint32_t, const SAT_lit *) {}

// A session that reaches every allocation site: variables, clauses of every
// kind, learning, restarts, reductions and compaction, root simplification,
// a proof, assumptions with a failed set, and a reduced model.
void session() {
  SAT_init();
  SAT_proof_set(proof_ignored, nullptr);
  random_stream rng(7);
  add_clauses(random_3sat(rng, 60, 250));
  // Clauses in bulk, enough for the counted attachment of their watches,
  // which the solve below makes.
  std::vector<uint32_t> lit_n;
  std::vector<SAT_lit> lits;
  for (const auto &clause : random_3sat(rng, 60, 200)) {
    lit_n.push_back(static_cast<uint32_t>(clause.size()));
    for (int x : clause)
      lits.push_back(lit_of(x));
  }
  SAT_clauses_new(static_cast<uint32_t>(lit_n.size()), lit_n.data(),
                  lits.data(), nullptr);
  add_clauses(pigeonhole(6, 5));
  for (int a : {3, -8, 11})
    SAT_assume(lit_of(a));
  SAT_solve();
  SAT_solve();
  SAT_reset();
  add_clauses(random_3sat(rng, 80, 300));
  add_clause({-81, 82});
  add_clause({81});
  for (int a : {-1, 81})
    SAT_assume(lit_of(a));
  if (SAT_solve() == SAT_STATUS_SAT) {
    SAT_lit *lits = nullptr;
    uint32_t n = 0;
    SAT_model_reduce(&lits, &n, 1);
    std::free(lits);
  }
  SAT_proof_set(nullptr, nullptr);
  SAT_done();
}

// The instance must take a new problem after a release.
void expect_usable() {
  SAT_init();
  add_clauses({{1, 2}, {-1}});
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(SAT_var_value(2), VAL_TRUE);
  SAT_done();
}

class error_handler : public loaded_module {
protected:
  void TearDown() override {
    SAT_error_handler_set(nullptr, nullptr);
    SAT_proof_set(nullptr, nullptr);
    loaded_module::TearDown();
  }
};

TEST_F(error_handler, each_allocation_failing_in_turn_reaches_the_handler) {
  SAT_error_handler_set(throw_error, nullptr);
  long sites = 0;
  for (long countdown = 0;; ++countdown) {
    SCOPED_TRACE(countdown);
    reset_to_load_state();
    alloc_fail_countdown = countdown;
    try {
      session();
      break;
    } catch (const solver_error &error) {
      const std::string message = error.what();
      EXPECT_TRUE(message.rfind("malloc error on line ", 0) == 0 ||
                  message.rfind("realloc error on line ", 0) == 0)
          << message;
      EXPECT_NE(message.find(" in file solver/"), std::string::npos) << message;
      ++sites;
    }
    alloc_fail_countdown = -1;
    ASSERT_FALSE(SAT_initialised());
    SAT_proof_set(nullptr, nullptr);
    expect_usable();
  }
  EXPECT_GT(sites, 50);
}

// A solve that an error ends leaves no limit, stop or running mark for the
// next problem's solve.
TEST_F(error_handler, an_error_in_a_solve_spends_its_limits) {
  SAT_error_handler_set(throw_error, nullptr);
  long countdown = 0;
  for (;; ++countdown) {
    reset_to_load_state();
    SAT_init();
    add_clauses(pigeonhole(6, 5));
    SAT_limit_conflicts_set(3);
    alloc_fail_countdown = countdown;
    try {
      SAT_solve();
      break;
    } catch (const solver_error &) {
      alloc_fail_countdown = -1;
      SAT_init();
      add_clauses(pigeonhole(5, 4));
      ASSERT_EQ(SAT_solve(), SAT_STATUS_UNSAT) << "countdown " << countdown;
      EXPECT_GT(SAT_stats_get()->conflicts, 0u);
    }
  }
  alloc_fail_countdown = -1;
  EXPECT_GT(countdown, 2);
}

TEST_F(error_handler, the_clause_limits_reach_it_and_release_the_buffer) {
  SAT_error_handler_set(throw_error, nullptr);
  SAT_init();
  add_clauses({{1, 2}});
  SAT_lit *const one = lits_buffer({1});
  try {
    clause_new(0x8000000, one, 0, 1, 0);
    ADD_FAILURE() << "no error";
  } catch (const solver_error &error) {
    EXPECT_STREQ(error.what(), "too many literals in clause\n");
  }
  EXPECT_FALSE(SAT_initialised());
  expect_usable();
}

TEST_F(error_handler, misuse_reaches_it_too) {
  SAT_error_handler_set(throw_error, nullptr);
  SAT_init();
  add_clauses({{1, 2}});
  decide_levels({1});
  try {
    SAT_var_block_decide(2);
    ADD_FAILURE() << "no error";
  } catch (const solver_error &error) {
    EXPECT_STREQ(error.what(), "SAT_var_block_decide call not at root level");
  }
  EXPECT_FALSE(SAT_initialised());
  expect_usable();
}

// Without a handler an error ends the process, as the command line relies on.
TEST_F(error_handler, without_a_handler_an_error_ends_the_process) {
  EXPECT_EXIT(
      {
        SAT_init();
        SAT_lit *const one = lits_buffer({1});
        clause_new(0x8000000, one, 0, 1, 0);
      },
      ::testing::ExitedWithCode(1), "^error : too many literals in clause\n$");
}

TEST_F(error_handler, one_that_returns_gets_the_default_end) {
  EXPECT_EXIT(
      {
        SAT_error_handler_set([](void *, const char *) {}, nullptr);
        SAT_init();
        SAT_lit *const one = lits_buffer({1});
        clause_new(0x8000000, one, 0, 1, 0);
      },
      ::testing::ExitedWithCode(1), "^error : too many literals in clause\n$");
}

} // namespace

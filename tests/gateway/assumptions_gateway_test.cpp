// opts.assumptions, opts.reduce and the solver's own errors against the
// fake host: answers under assumptions checked by brute force, the failed
// set in stats, and every allocation of a session failing in turn, which
// must end in a host error and a session that goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brute_force.h"
#include "checker.h"
#include "fake_host.h"
#include "gateway_fixture.h"
#include "sat.h"

using fakemex::cell;
using fakemex::dense;
using fakemex::scalar;
using fakemex::structure;

namespace {

using clause_list = std::vector<std::vector<int>>;

mxArray *row(const std::vector<int> &lits) {
  return dense(1, lits.size(), std::vector<double>(lits.begin(), lits.end()));
}

mxArray *cell_of(const clause_list &clauses) {
  std::vector<mxArray *> rows;
  for (const auto &clause : clauses)
    rows.push_back(row(clause));
  return cell(rows);
}

mxArray *assuming(const std::vector<int> &lits) {
  return structure({{"assumptions", row(lits)}, {"quiet", scalar(1)}});
}

std::vector<int> row_values(const mxArray *array) {
  return std::vector<int>(array->pr.begin(), array->pr.end());
}

// An assumption holds for one question only, but its verdict is that of the clauses with the
// literal added as a unit clause. cnf is taken by value so that these units never reach the
// caller's list.
bool satisfiable_with(clause_list cnf, const std::vector<int> &units,
                      uint32_t var_n) {
  for (const int lit : units)
    cnf.push_back({lit});
  return satisfiable_by_enumeration(cnf, var_n);
}

// A tiny deterministic stream; the seed is in the failure message.
struct stream {
  uint64_t state;
  int below(int n) {
    // The product wraps modulo 2^64, as unsigned arithmetic may. The low bits of such a generator
    // repeat after short periods, so the remainder is taken from the upper 31; n must be positive.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
  int literal(int var_n) {
    // The variable is drawn before the sign in a statement of its own, which fixes the order of
    // the draws. Variables start at 1, so the result is never 0.
    const int var = 1 + below(var_n);
    return below(2) ? var : -var;
  }
};

TEST_F(gateway, answers_under_assumptions_agree_with_brute_force) {
  constexpr int var_n = 7;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    reset_to_load_state();
    stream rng{seed};
    // The solver keeps its clauses from one question to the next, so the brute force has to see
    // all those added since the reset, not just the latest.
    clause_list given;
    for (int question = 0; question < 15; ++question) {
      clause_list added;
      // Zero to two clauses; below(3) is drawn once, as the loop starts. Both literals may fall on
      // one variable, giving clauses such as {3, 3} or {3, -3}.
      for (int i = rng.below(3); i > 0; --i)
        added.push_back({rng.literal(var_n), rng.literal(var_n)});
      given.insert(given.end(), added.begin(), added.end());
      std::vector<int> assumptions;
      // Up to four literals, with repeats allowed: 3 and -3 together make a question unsatisfiable
      // whatever the clauses are.
      for (int i = rng.below(5); i > 0; --i)
        assumptions.push_back(rng.literal(var_n));
      const outcome o =
          call(3, {scalar(1), cell_of(added), assuming(assumptions)});
      ASSERT_EQ(o.error_id, "") << o.error_text;
      const double r = mxGetPr(o.outputs[0])[0];
      const std::vector<int> failed =
          row_values(mxGetField(o.outputs[2], 0, "failed"));
      EXPECT_EQ(r == 1.0, satisfiable_with(given, assumptions, var_n));
      if (r == 1.0) {
        EXPECT_TRUE(failed.empty());
        const std::vector<double> &x = o.outputs[1]->pr;
        // The model must honour each assumption: -3 requires x[2] to be -1.
        for (const int lit : assumptions)
          EXPECT_EQ(x[static_cast<size_t>(std::abs(lit) - 1)],
                    lit > 0 ? 1.0 : -1.0);
        continue;
      }
      ASSERT_EQ(r, 0.0);
      // The failed literals must come from this question's assumptions and contradict the clauses
      // by themselves. When the clauses alone are unsatisfiable, an empty failed set passes both
      // checks.
      for (const int lit : failed)
        EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), lit),
                  assumptions.end());
      EXPECT_FALSE(satisfiable_with(given, failed, var_n));
    }
  }
}

TEST_F(gateway, stats_names_failed_last_and_only_under_assumptions) {
  const outcome plain = call(3, {scalar(1), cell_of({{1, 2}})});
  // Adds no clause to the {x1, x2} left by the first call, and assumes both variables false.
  // Neither assumption contradicts the clause alone, so both must be reported as failed.
  const outcome assumed = call(3, {scalar(1), cell_of({}), assuming({-1, -2})});
  ASSERT_EQ(assumed.error_id, "") << assumed.error_text;
  const mxArray *const s = assumed.outputs[2];
  const int n = mxGetNumberOfFields(s);
  EXPECT_EQ(n, mxGetNumberOfFields(plain.outputs[2]) + 1);
  EXPECT_EQ(std::string(mxGetFieldNameByNumber(s, n - 1)), "failed");
  EXPECT_EQ(mxGetField(plain.outputs[2], 0, "failed"), nullptr);
  const mxArray *const failed = mxGetField(s, 0, "failed");
  EXPECT_EQ(failed->dims, (std::vector<mwSize>{1, 2}));
  EXPECT_EQ(row_values(failed), (std::vector<int>{-1, -2}));
  EXPECT_EQ(mxGetPr(assumed.outputs[0])[0], 0.0);
}

TEST_F(gateway, the_model_covers_the_assumed_variables) {
  // A dense matrix of two columns and an assumption on x5.
  const outcome o =
      call(2, {scalar(1), dense(1, 2, {1, 1}), assuming({-5, 2})});
  ASSERT_EQ(o.error_id, "") << o.error_text;
  const std::vector<double> &x = o.outputs[1]->pr;
  // The matrix brings x1 and x2, the assumption on x5 raises the count to five, and x3 and x4 come
  // with it.
  ASSERT_EQ(x.size(), 5u);
  EXPECT_EQ(x[1], 1.0);
  EXPECT_EQ(x[4], -1.0);
  EXPECT_EQ(SAT_var_n_get(), 5u);
}

TEST_F(gateway, reduce_keeps_only_the_values_the_clauses_need) {
  const clause_list cnf = {{1, 2, 3}, {-1, 4}, {2, -4}};
  const outcome o =
      call(2, {scalar(1), cell_of(cnf),
               structure({{"reduce", scalar(1)}, {"quiet", scalar(1)}})});
  ASSERT_EQ(o.error_id, "") << o.error_text;
  const std::vector<double> &x = o.outputs[1]->pr;
  ASSERT_EQ(x.size(), 4u);
  for (const auto &clause : cnf) {
    // A value reduced to 0 matches neither sign, so a clause passes only through a value that was
    // kept.
    bool satisfied = false;
    for (const int lit : clause)
      satisfied = satisfied || x[static_cast<size_t>(std::abs(lit) - 1)] ==
                                   (lit > 0 ? 1 : -1);
    EXPECT_TRUE(satisfied);
  }
  // Each value kept is the only true literal of a clause: three at most.
  EXPECT_GE(std::count(x.begin(), x.end(), 0.0), 1) << "nothing was reduced";
}

// One session of every kind of call the gateway makes into the solver, up
// to the first that raises an error; released tells whether that error
// left the problem released.
struct session {
  std::vector<outcome> outcomes;
  bool released = false;
};

session session_run() {
  clause_list php; // 4 pigeons, 3 holes: variables 3 * (p - 1) + h
  for (int p = 0; p < 4; ++p)
    php.push_back({3 * p + 1, 3 * p + 2, 3 * p + 3});
  // Two pigeons never share a hole: for h = 1, p = 0, q = 1 the clause is {-1, -4}. With four
  // pigeons for three holes the whole set is unsatisfiable.
  for (int h = 1; h <= 3; ++h)
    for (int p = 0; p < 4; ++p)
      for (int q = p + 1; q < 4; ++q)
        php.push_back({-(3 * p + h), -(3 * q + h)});
  // The order matters, since each call builds on the problem left before it. Assuming -14 forces
  // x13 and so x15, against -15: that call fails under its assumptions while the clauses stay
  // satisfiable for the next. The pigeons come last because they make the problem unsatisfiable
  // for good; they use variables 1 to 12, apart from the 13 to 16 of the earlier clauses.
  const std::vector<std::pair<int, std::vector<const mxArray *>>> calls = {
      {0, {scalar(0)}},
      {1, {scalar(1), cell_of({{13, 14}, {-13, 15}})}},
      {3, {scalar(1), cell_of({}), assuming({-14, -15})}},
      {2,
       {scalar(1), cell_of({{16}}),
        structure({{"reduce", scalar(1)}, {"quiet", scalar(1)}})}},
      {1, {scalar(1), cell_of(php)}},
  };
  session s;
  for (const auto &c : calls) {
    // Cleared before each call, so that after an error printed holds only what the failing call
    // wrote.
    fakemex::printed.clear();
    s.outcomes.push_back(call(c.first, c.second));
    if (!s.outcomes.back().error_id.empty()) {
      // Read straight after the error, before the caller's next sat(0) starts a new problem and
      // hides the answer.
      s.released = SAT_initialised() == 0;
      break;
    }
  }
  return s;
}

TEST_F(gateway, a_solver_error_raises_a_host_error_and_the_session_goes_on) {
  // Declared outside the loop because the last check needs the value at which it stopped.
  long k = 0;
  for (;; ++k) {
    SCOPED_TRACE(k);
    reset_to_load_state();
    fakemex::host_reset();
    alloc_fail_countdown = k;
    const session s = session_run();
    const long left = alloc_fail_countdown;
    // Set back to -1 once the remainder is saved, so that the follow-up calls below run without a
    // planned failure.
    alloc_fail_countdown = -1;
    const outcome &last = s.outcomes.back();
    // No error with a countdown used up does not end the test: a later allocation may still fail,
    // so the next k is tried.
    if (last.error_id.empty()) {
      if (left > 0)
        break; // the session needed fewer than k allocations
      continue;
    }
    EXPECT_EQ(last.error_id, "sat_solver:memory");
    EXPECT_EQ(last.error_text, "\n\r not enough memory for the problem : "
                               "it was released, sat(0) starts a new one");
    EXPECT_TRUE(s.released);
    EXPECT_EQ(fakemex::printed, "") << "a verdict with the error";
    // The next problem works at once.
    ASSERT_EQ(call(0, {scalar(0)}).error_id, "");
    // x2 is forced and then x1. A model of exactly two values also shows that none of the
    // session's variables survived.
    const outcome o = call(2, {scalar(1), cell_of({{1, -2}, {2}})});
    ASSERT_EQ(o.error_id, "") << o.error_text;
    EXPECT_EQ(o.outputs[1]->pr, (std::vector<double>{1, 1}));
  }
  EXPECT_GT(k, 20) << "the session allocated too little to test anything";
}

} // namespace

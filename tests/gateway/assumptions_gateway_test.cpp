// opts.assumptions and opts.reduce against the fake host: answers under
// assumptions checked by brute force, the failed set in stats, the model's
// width and the reduced model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brute_force.h"
#include "fake_host.h"
#include "gateway_fixture.h"
#include "internal.h"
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
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  }
  int literal(int var_n) {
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
    clause_list given;
    for (int question = 0; question < 15; ++question) {
      clause_list added;
      for (int i = rng.below(3); i > 0; --i)
        added.push_back({rng.literal(var_n), rng.literal(var_n)});
      given.insert(given.end(), added.begin(), added.end());
      std::vector<int> assumptions;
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
        for (const int lit : assumptions)
          EXPECT_EQ(x[static_cast<size_t>(std::abs(lit) - 1)],
                    lit > 0 ? 1.0 : -1.0);
        continue;
      }
      ASSERT_EQ(r, 0.0);
      for (const int lit : failed)
        EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), lit),
                  assumptions.end());
      EXPECT_FALSE(satisfiable_with(given, failed, var_n));
    }
  }
}

TEST_F(gateway, stats_names_failed_last_and_only_under_assumptions) {
  const outcome plain = call(3, {scalar(1), cell_of({{1, 2}})});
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
    bool satisfied = false;
    for (const int lit : clause)
      satisfied = satisfied || x[static_cast<size_t>(std::abs(lit) - 1)] ==
                                   (lit > 0 ? 1 : -1);
    EXPECT_TRUE(satisfied);
  }
  // Each value kept is the only true literal of a clause: three at most.
  EXPECT_GE(std::count(x.begin(), x.end(), 0.0), 1) << "nothing was reduced";
}

} // namespace

// The friendlier clause inputs against the fake host: logical and integer
// matrices read as the double matrix of the same values, cell arrays of
// signed literals, and every bad cell refused with nothing added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "checker.h"
#include "fake_host.h"
#include "gateway_fixture.h"
#include "sat.h"

using fakemex::cell;
using fakemex::dense;
using fakemex::scalar;
using fakemex::typed;

namespace {

constexpr double VAR_MAX = SAT_VAR_MAX;

// A fresh module for each solve, so that two solves are comparable.
answer solve_fresh(const mxArray *clauses) {
  reset_to_load_state();
  return solve(clauses);
}

// The clauses as a 1-by-n cell array of double rows.
mxArray *cell_rows(const std::vector<std::vector<double>> &rows) {
  std::vector<mxArray *> elements;
  for (const auto &row : rows)
    elements.push_back(dense(1, row.size(), row));
  return cell(elements);
}

TEST_F(gateway, logical_and_integer_matrices_read_as_their_double_values) {
  // {x1, -x2, -x3}, {x2}, {-x1, x3}: a model only the right reading gives.
  // The unsigned classes have no -1; 2 is a negative literal as well.
  const std::vector<double> signed_values = {1, 0, -1, -1, 1, 0, -1, 0, 1};
  const std::vector<double> unsigned_values = {1, 0, 2, 2, 1, 0, 2, 0, 1};
  const answer expected = solve_fresh(dense(3, 3, signed_values));
  ASSERT_EQ(expected.r, 1.0);
  struct class_case {
    const char *what;
    mx_class element_class;
    const std::vector<double> &values;
  };
  const class_case cases[] = {
      {"int8", mx_class::int8_class, signed_values},
      {"int16", mx_class::int16_class, signed_values},
      {"int32", mx_class::int32_class, signed_values},
      {"int64", mx_class::int64_class, signed_values},
      {"uint8", mx_class::uint8_class, unsigned_values},
      {"uint16", mx_class::uint16_class, unsigned_values},
      {"uint32", mx_class::uint32_class, unsigned_values},
      {"uint64", mx_class::uint64_class, unsigned_values},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const answer a = solve_fresh(typed(c.element_class, 3, 3, c.values));
    EXPECT_EQ(a.r, expected.r);
    EXPECT_EQ(a.x, expected.x);
  }
  // true is the positive literal: {x1, x2}, {x2} leaves x1 free (false).
  const answer logical =
      solve_fresh(typed(mx_class::logical_class, 2, 2, {1, 0, 1, 1}));
  EXPECT_EQ(logical.x, (std::vector<double>{-1, 1}));
  mxArray *const logical_sparse = fakemex::sparse(2, 1, {0, 1}, {1}, {});
  logical_sparse->element_class = mx_class::logical_class;
  logical_sparse->data = {1};
  EXPECT_EQ(solve_fresh(logical_sparse).x, (std::vector<double>{-1, 1}));
}

// Every clause stored, by id, in stored order; deleted ids empty.
std::vector<std::vector<SAT_lit>> stored_clauses() {
  std::vector<std::vector<SAT_lit>> clauses;
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    clauses.emplace_back();
    if (clause_deleted(k))
      continue;
    const SAT_clause &clause = clause_get(k);
    clauses.back().assign(clause.lit(), clause.lit() + clause.n);
  }
  return clauses;
}

// Dense matrices are read in stretches of rows, column by column, with
// zero entries skipped 64 at a time: whatever the class, the width, and
// where the rows and present entries fall against those strides, each row
// must give the clause its sparse form gives (a stored entry for each one
// unequal to zero, positive when exactly 1).
TEST_F(gateway, dense_matrices_give_the_clauses_of_their_sparse_form) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> doubles = {1, -1, 2, 0.5, nan, -inf, -0.0};
  const std::vector<double> signed_values = {1, -1, 2, -128, 127};
  const std::vector<double> unsigned_values = {1, 2, 255};
  const std::vector<double> logical_values = {1};
  struct class_case {
    const char *what;
    mx_class element_class;
    const std::vector<double> &values;
  };
  const class_case classes[] = {
      {"double", mx_class::double_class, doubles},
      {"int8", mx_class::int8_class, signed_values},
      {"uint8", mx_class::uint8_class, unsigned_values},
      {"int16", mx_class::int16_class, signed_values},
      {"uint32", mx_class::uint32_class, unsigned_values},
      {"int64", mx_class::int64_class, signed_values},
      {"logical", mx_class::logical_class, logical_values},
  };
  std::mt19937 rng(11);
  for (const auto &c : classes) {
    for (const mwSize column_n : {7, 64, 65, 200}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(column_n) +
                   " columns");
      // Past one stretch of rows (2^16 entries), not a multiple of 64.
      const mwSize row_n = 65536 / column_n + 70;
      std::vector<double> values(static_cast<size_t>(row_n * column_n), 0.0);
      for (mwIndex r = 0; r < row_n; ++r) {
        // Rows sparse or full, and never empty, so that every row counts.
        const unsigned density = rng() % 4 == 0 ? 100 : 1 + rng() % 20;
        for (mwIndex k = 0; k < column_n; ++k)
          if (rng() % 100 < density || k == static_cast<mwIndex>(r % column_n))
            values[static_cast<size_t>(r + row_n * k)] =
                c.values[rng() % c.values.size()];
      }
      // -0.0 stands in a double row only where the row has another entry.
      std::vector<mwIndex> jc = {0};
      std::vector<mwIndex> ir;
      std::vector<double> pr;
      for (mwIndex r = 0; r < row_n; ++r) {
        for (mwIndex k = 0; k < column_n; ++k) {
          const double x = values[static_cast<size_t>(r + row_n * k)];
          if (x != 0) {
            ir.push_back(k);
            pr.push_back(x == 1 ? 1 : -1);
          }
        }
        jc.push_back(static_cast<mwIndex>(ir.size()));
      }
      reset_to_load_state();
      const answer from_sparse =
          solve(fakemex::sparse(column_n, row_n, jc, ir, pr));
      const auto sparse_clauses = stored_clauses();
      reset_to_load_state();
      const answer from_dense =
          solve(typed(c.element_class, row_n, column_n, values));
      EXPECT_EQ(from_dense.r, from_sparse.r);
      EXPECT_EQ(from_dense.x, from_sparse.x);
      EXPECT_EQ(stored_clauses(), sparse_clauses);
    }
  }
}

// A large matrix goes over in rounds, each read in parts on several
// threads and stored in parts: clause for clause in the order given, as a
// cell array of the same clauses, which the solver takes another way.
TEST_F(gateway, large_matrices_give_their_clauses_in_order) {
  constexpr mwSize var_n = 60;
  constexpr mwSize clause_n = 120000;
  std::mt19937 rng(23);
  // Each clause agrees with the assignment of all variables true in one
  // literal at least, so that the search is short.
  std::vector<std::vector<double>> clauses;
  for (mwSize i = 0; i < clause_n; ++i) {
    const mwSize length = 2 + rng() % 8;
    std::vector<double> clause;
    std::vector<bool> used(var_n + 1, false);
    while (clause.size() < length) {
      const mwSize var = 1 + rng() % var_n;
      if (used[var])
        continue;
      used[var] = true;
      const bool positive = clause.empty() || rng() % 2 == 0;
      clause.push_back(positive ? double(var) : -double(var));
    }
    std::sort(clause.begin(), clause.end(),
              [](double a, double b) { return std::abs(a) < std::abs(b); });
    clauses.push_back(clause);
  }
  std::vector<mwIndex> jc = {0};
  std::vector<mwIndex> ir;
  std::vector<double> pr;
  std::vector<double> dense_values(clause_n * var_n, 0.0);
  for (mwIndex r = 0; r < clause_n; ++r) {
    for (const double x : clauses[r]) {
      const mwIndex k = static_cast<mwIndex>(std::abs(x)) - 1;
      ir.push_back(k);
      pr.push_back(x > 0 ? 1 : -1);
      dense_values[r + clause_n * k] = x > 0 ? 1 : -1;
    }
    jc.push_back(static_cast<mwIndex>(ir.size()));
  }
  reset_to_load_state();
  const answer from_cells = solve(cell_rows(clauses));
  ASSERT_EQ(from_cells.r, 1.0);
  const auto cell_clauses = stored_clauses();
  struct form_case {
    const char *what;
    mxArray *matrix;
  };
  const form_case forms[] = {
      {"sparse", fakemex::sparse(var_n, clause_n, jc, ir, pr)},
      {"dense double", dense(clause_n, var_n, dense_values)},
      {"dense int8",
       typed(mx_class::int8_class, clause_n, var_n, dense_values)},
  };
  for (const auto &form : forms) {
    SCOPED_TRACE(form.what);
    reset_to_load_state();
    const answer a = solve(form.matrix);
    EXPECT_EQ(a.r, from_cells.r);
    EXPECT_EQ(a.x, from_cells.x);
    EXPECT_TRUE(stored_clauses() == cell_clauses);
  }
}

TEST_F(gateway, cell_rows_are_clauses_of_signed_literals) {
  // {x1, -x3}, {x2, x3, -x1}, {-x2}, {x3}: only x = (1, -1, 1) is left.
  const answer a = solve(cell_rows({{1, -3}, {2, 3, -1}, {-2}, {3}}));
  EXPECT_EQ(a.r, 1.0);
  EXPECT_EQ(a.x, (std::vector<double>{1, -1, 1}));
  EXPECT_EQ(fakemex::printed, "satis\n");
  // Integer classes and columns serve as well; an empty array is the empty
  // clause.
  reset_to_load_state();
  EXPECT_EQ(solve(cell({typed(mx_class::int8_class, 2, 1, {-1, 2}),
                        typed(mx_class::uint32_class, 1, 1, {1})}))
                .x,
            (std::vector<double>{1, 1}));
  reset_to_load_state();
  EXPECT_EQ(solve(cell({dense(0, 0, {})})).r, 0.0);
}

TEST_F(gateway, cell_model_covers_every_variable_of_the_problem) {
  ASSERT_EQ(solve(dense(1, 4, {0, 0, 0, 1})).r, 1.0);
  const answer a = solve(cell_rows({{-2}}));
  EXPECT_EQ(a.x, (std::vector<double>{-1, -1, -1, 1}));
  EXPECT_EQ(solve(cell({})).x.size(), 4u);
  // A literal beyond the variables held creates them.
  EXPECT_EQ(solve(cell_rows({{6}})).x.size(), 6u);
}

TEST_F(gateway, bad_cell_entries_are_refused_and_nothing_is_added) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  mxArray *const complex_clause = dense(1, 1, {1});
  complex_clause->complex = true;
  mxArray *const sparse_clause = fakemex::sparse(1, 1, {0, 1}, {0}, {1});
  struct bad_case {
    const char *what;
    mxArray *clause;
    const char *id;
  };
  const bad_case cases[] = {
      {"zero", dense(1, 2, {1, 0}), "sat_solver:literal"},
      {"minus zero", dense(1, 1, {-0.0}), "sat_solver:literal"},
      {"not an integer", dense(1, 1, {1.5}), "sat_solver:literal"},
      {"NaN", dense(1, 1, {nan}), "sat_solver:literal"},
      {"Inf", dense(1, 1, {inf}), "sat_solver:literal"},
      {"-Inf", dense(1, 1, {-inf}), "sat_solver:literal"},
      {"beyond the variable limit", dense(1, 1, {VAR_MAX + 1}),
       "sat_solver:literal"},
      {"below minus the limit", dense(1, 1, {-VAR_MAX - 1}),
       "sat_solver:literal"},
      {"int8 zero", typed(mx_class::int8_class, 1, 1, {0}),
       "sat_solver:literal"},
      {"int64 far below", typed(mx_class::int64_class, 1, 1, {-9.2e18}),
       "sat_solver:literal"},
      {"uint64 far above", typed(mx_class::uint64_class, 1, 1, {1.8e19}),
       "sat_solver:literal"},
      {"logical", typed(mx_class::logical_class, 1, 1, {1}), "sat_solver:cell"},
      {"single", typed(mx_class::single_class, 1, 1, {1}), "sat_solver:cell"},
      {"char", typed(mx_class::char_class, 1, 1, {49}), "sat_solver:cell"},
      {"nested cell", cell_rows({{1}}), "sat_solver:cell"},
      {"sparse", sparse_clause, "sat_solver:cell"},
      {"complex", complex_clause, "sat_solver:cell"},
      {"a matrix", dense(2, 2, {1, 2, 3, 4}), "sat_solver:cell"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    ASSERT_EQ(solve(dense(1, 2, {1, 1})).r, 1.0); // {x1, x2}
    fakemex::printed.clear();
    // The good clauses before the bad one would make it unsatisfiable.
    const outcome o =
        call(2, {scalar(1), cell({dense(1, 1, {-1}), dense(1, 1, {-2}),
                                  dense(1, 1, {3}), c.clause})});
    EXPECT_EQ(o.error_id, c.id) << o.error_text;
    EXPECT_EQ(fakemex::printed, "");
    EXPECT_EQ(o.outputs[0], nullptr);
    EXPECT_EQ(SAT_var_n_get(), 2u);
    EXPECT_EQ(solve(cell({})).r, 1.0);
  }
}

TEST_F(gateway, cell_errors_name_the_clause_and_the_entry) {
  const outcome o = call(1, {scalar(1), cell_rows({{1, 2}, {3, 0.5, 4}})});
  EXPECT_EQ(o.error_text, "\n\r clause 2, entry 2 : a literal must be a "
                          "nonzero integer from -1073741823 to 1073741823");
  const outcome b = call(1, {scalar(1), cell({dense(1, 1, {1}), cell({})})});
  EXPECT_EQ(b.error_text, "\n\r clause 2 of the cell array must be a real "
                          "double or integer vector of literals");
}

TEST_F(gateway, a_solve_without_outputs_still_gives_its_answer) {
  // The host's ans: the first slot is filled even when nlhs is 0.
  const outcome o = call(0, {scalar(1), dense(1, 1, {-1})});
  ASSERT_EQ(o.error_id, "") << o.error_text;
  ASSERT_NE(o.outputs[0], nullptr);
  EXPECT_EQ(mxGetPr(o.outputs[0])[0], 1.0);
  EXPECT_EQ(fakemex::printed, "satis\n");
}

} // namespace

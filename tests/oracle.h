// Independent oracles for the solver's answers, and the small tools the tests
// use to put the solver into a known state by hand. The oracles read nothing
// of the solver but the values of variables: a model is checked against the
// clauses the test gave, not against the clauses the solver stored.
#ifndef TOVRA_TESTS_ORACLE_H
#define TOVRA_TESTS_ORACLE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brute_force.h"
#include "fixture.h"

// A formula as the test states it: clauses of DIMACS literals.
using clause_list = std::vector<std::vector<int>>;

inline std::string dimacs_text(const clause_list &cnf) {
  std::ostringstream out;
  for (const auto &clause : cnf) {
    for (int x : clause)
      out << x << ' ';
    out << "0\n";
  }
  return out.str();
}

inline int dimacs_of(SAT_lit lit) {
  return (lit & 1u) ? static_cast<int>(lit >> 1) : -static_cast<int>(lit >> 1);
}

inline int max_var(const clause_list &cnf) {
  int n = 0;
  for (const auto &clause : cnf)
    for (int x : clause)
      n = std::max(n, std::abs(x));
  return n;
}

// Model checker ---------------------------------------------------------------

// Success when every clause has a literal made true by SAT_var_value.
inline ::testing::AssertionResult model_satisfies(const clause_list &cnf) {
  for (size_t i = 0; i < cnf.size(); ++i) {
    bool satisfied = false;
    for (int x : cnf[i]) {
      const SAT_var var = static_cast<SAT_var>(std::abs(x));
      if (var <= SAT_var_n_get() &&
          SAT_var_value(var) == (x > 0 ? VAL_TRUE : VAL_FALSE))
        satisfied = true;
    }
    if (!satisfied) {
      std::ostringstream clause;
      for (int x : cnf[i])
        clause << x << ' ';
      return ::testing::AssertionFailure()
             << "clause " << i << " { " << clause.str()
             << "} has no true literal in the model";
    }
  }
  return ::testing::AssertionSuccess();
}

// Success when every clause holds a literal of the set (DIMACS literals).
inline ::testing::AssertionResult
literals_satisfy(const std::set<int> &literals, const clause_list &cnf) {
  for (size_t i = 0; i < cnf.size(); ++i) {
    bool satisfied = false;
    for (int x : cnf[i])
      satisfied = satisfied || literals.count(x) != 0;
    if (!satisfied)
      return ::testing::AssertionFailure()
             << "clause " << i << " has no literal in the reduced model";
  }
  return ::testing::AssertionSuccess();
}

// Brute force -----------------------------------------------------------------

// Enumeration, for small formulas only.
inline bool brute_force_satisfiable(const clause_list &cnf, int var_n) {
  EXPECT_LE(var_n, 20) << "brute force is meant for small formulas";
  return satisfiable_by_enumeration(cnf, static_cast<uint32_t>(var_n));
}

// Random formulas -------------------------------------------------------------

// splitmix64: the same stream on every platform, so a printed seed replays.
class random_stream {
public:
  explicit random_stream(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in 0 to n - 1 (n > 0).
  int below(int n) {
    return static_cast<int>(next() % static_cast<uint64_t>(n));
  }
  int between(int low, int high) { return low + below(high - low + 1); }

private:
  uint64_t state_;
};

// One clause of the given length over variables 1 to var_n. Variables are
// drawn with replacement, so duplicates and tautologies occur naturally.
inline std::vector<int> random_clause(random_stream &rng, int var_n,
                                      int length) {
  std::vector<int> clause;
  for (int i = 0; i < length; ++i) {
    const int var = rng.between(1, var_n);
    clause.push_back(rng.below(2) ? var : -var);
  }
  return clause;
}

// clause_n clauses of min_length to max_length literals; about one clause
// in a thousand is empty, so formulas made unsatisfiable by their addition
// occur too.
inline clause_list random_cnf(random_stream &rng, int var_n, int clause_n,
                              int max_length, int min_length = 1) {
  clause_list cnf;
  for (int i = 0; i < clause_n; ++i) {
    const int length =
        rng.below(1000) == 0 ? 0 : rng.between(min_length, max_length);
    cnf.push_back(random_clause(rng, var_n, length));
  }
  return cnf;
}

// p pigeons in h holes: unsatisfiable when p > h, with many conflicts.
inline clause_list pigeonhole(int p, int h) {
  clause_list cnf;
  auto var = [h](int pigeon, int hole) { return pigeon * h + hole + 1; };
  for (int i = 0; i < p; ++i) {
    std::vector<int> somewhere;
    for (int j = 0; j < h; ++j)
      somewhere.push_back(var(i, j));
    cnf.push_back(somewhere);
  }
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < p; ++i)
      for (int k = i + 1; k < p; ++k)
        cnf.push_back({-var(i, j), -var(k, j)});
  return cnf;
}

inline clause_list random_3sat(random_stream &rng, int var_n, int clause_n) {
  clause_list cnf;
  for (int i = 0; i < clause_n; ++i)
    cnf.push_back(random_clause(rng, var_n, 3));
  return cnf;
}

// Driving the solver by hand --------------------------------------------------

inline void add_clauses(const clause_list &cnf) {
  for (const auto &clause : cnf)
    add_clause(clause);
}

// Opens one decision level per literal, propagating after each, as the
// search would. A conflict here means the test's setup is wrong.
inline void decide_levels(const std::vector<int> &decisions) {
  for (int x : decisions) {
    ASSERT_TRUE(SAT_lit_value_undef(lit_of(x))) << "decision " << x;
    lit_decide(lit_of(x));
    ASSERT_EQ(propagate(), CLAUSE_UNDEF) << "after deciding " << x;
  }
}

// A clause created directly in the store, not watched: a conflict or
// reason that the test hands to analysis itself.
inline SAT_clause_id unwatched_clause(const std::vector<int> &dimacs) {
  return clause_new(static_cast<uint32_t>(dimacs.size()), lits_buffer(dimacs),
                    0, 0, 0);
}

// A learnt clause created directly in the store, watched on its first two
// literals as given.
inline SAT_clause_id learnt_clause(const std::vector<int> &dimacs,
                                   double activity = 0.0) {
  const SAT_clause_id k = clause_new(static_cast<uint32_t>(dimacs.size()),
                                     lits_buffer(dimacs), 1, 1, 0);
  solver.clause_activity[k] = activity;
  return k;
}

// The trail in DIMACS form.
inline std::vector<int> trail_lits() {
  std::vector<int> out;
  for (uint32_t i = 0; i < solver.stack_lit_n; ++i)
    out.push_back(dimacs_of(solver.stack_lit[i]));
  return out;
}

// Outside conflict analysis exactly the root-level variables are marked.
inline ::testing::AssertionResult only_root_variables_marked() {
  for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v) {
    const bool root = SAT_var_value(v) != VAL_UNDEF && SAT_var_level(v) == 0;
    if (SAT_var_seen(v) != (root ? 1 : 0))
      return ::testing::AssertionFailure()
             << "variable " << v
             << (root ? " at the root is not marked"
                      : " above the root is marked");
  }
  return ::testing::AssertionSuccess();
}

// Whether some watch vector still names clause k.
inline bool watched_anywhere(SAT_clause_id k) {
  for (uint64_t l = 2;
       l < 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2; ++l) {
    const SAT_watch &vector = solver.watch[l];
    for (uint32_t i = 0; i < vector.n; ++i)
      if (clause_at(vector.Pclause[i]).id == k)
        return true;
  }
  return false;
}

inline std::vector<SAT_clause_id> learnt_ids() {
  return std::vector<SAT_clause_id>(solver.learnts,
                                    solver.learnts + solver.learnts_n);
}

#endif

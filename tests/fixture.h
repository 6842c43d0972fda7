// Shared test fixture: every test starts from a freshly loaded module, then
// an initialised empty problem, however the test binary is run.
#ifndef TOVRA_TESTS_FIXTURE_H
#define TOVRA_TESTS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "checker.h"

// DIMACS-style literal (3 or -3) to the solver's encoding.
inline SAT_lit lit_of(int dimacs) {
  return dimacs > 0 ? 2u * static_cast<SAT_lit>(dimacs) + 1u
                    : 2u * static_cast<SAT_lit>(-dimacs);
}

// A malloc'd literal buffer, as the clause operations take ownership of.
inline SAT_lit *lits_buffer(const std::vector<int> &dimacs) {
  SAT_lit *const buffer = static_cast<SAT_lit *>(
      std::malloc(dimacs.empty() ? 1 : dimacs.size() * sizeof(SAT_lit)));
  for (size_t i = 0; i < dimacs.size(); ++i)
    buffer[i] = lit_of(dimacs[i]);
  return buffer;
}

// Adds an input clause, creating its variables first.
inline SAT_clause_id add_clause(const std::vector<int> &dimacs) {
  for (int x : dimacs)
    SAT_var_new_id(static_cast<SAT_var>(x > 0 ? x : -x));
  return SAT_clause_new(static_cast<uint32_t>(dimacs.size()),
                        lits_buffer(dimacs));
}

// The literals of a stored clause, in DIMACS form and stored order.
inline std::vector<int> clause_lits(SAT_clause_id k) {
  std::vector<int> out;
  const SAT_clause &clause = clause_get(k);
  for (uint32_t i = 0; i < clause.n; ++i) {
    const SAT_lit l = clause.lit()[i];
    out.push_back((l & 1u) ? static_cast<int>(l >> 1)
                           : -static_cast<int>(l >> 1));
  }
  return out;
}

// The ids of the clauses the watch vector of a DIMACS literal names, in
// order.
inline std::vector<SAT_clause_id> watch_ids(int dimacs) {
  const SAT_watch &vector = solver.watch[lit_of(dimacs)];
  std::vector<SAT_clause_id> ids;
  for (uint32_t i = 0; i < vector.n; ++i)
    ids.push_back(clause_at(vector.Pclause[i]).id);
  return ids;
}

// The raw entries of the watch vector of a DIMACS literal, in order, as
// arena offsets.
inline std::vector<uint32_t> watch_refs(int dimacs) {
  const SAT_watch &vector = solver.watch[lit_of(dimacs)];
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < vector.n; ++i)
    offsets.push_back(vector.Pclause[i].offset);
  return offsets;
}

// Starts from the load state, without SAT_init: for lifecycle tests.
class loaded_module : public ::testing::Test {
protected:
  void SetUp() override { reset_to_load_state(); }
  void TearDown() override { reset_to_load_state(); }
};

// The search profile of the running test, for the tests that run under
// each profile (profiled_module): reset_to_profile_load gives them a fresh
// module with it, where the others call reset_to_load_state.
inline const char *test_profile = "default";
inline void reset_to_profile_load() {
  reset_to_load_state();
  const int known = SAT_profile_set(test_profile);
  EXPECT_EQ(known, 1) << test_profile;
}

// Whether the running test searches with the default profile, whose
// schedule (learnt limit, restarts on small problems, halvings) some
// expectations name.
inline bool default_profile() {
  return std::strcmp(test_profile, "default") == 0;
}

// A loaded module under the profile named by the test's parameter.
class profiled_module : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    test_profile = GetParam();
    reset_to_profile_load();
  }
  void TearDown() override {
    reset_to_load_state();
    test_profile = "default";
  }
};

// Every search profile, for INSTANTIATE_TEST_SUITE_P.
#define SEARCH_PROFILES ::testing::Values("default", "modern")

// Starts from an initialised, empty problem.
class fresh_solver : public loaded_module {
protected:
  void SetUp() override {
    loaded_module::SetUp();
    SAT_init();
  }
};

#endif

// IPASIR solvers as the tests hold them, and oracles that judge their
// answers from the clauses the test gave, through nothing but the IPASIR
// calls themselves.
#ifndef TOVRA_TESTS_IPASIR_SESSION_H
#define TOVRA_TESTS_IPASIR_SESSION_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "brute_force.h"
#include "ipasir.h"

using clause_list = std::vector<std::vector<int>>;

// Released with the test, whatever state it is left in.
class ipasir_handle {
public:
  ipasir_handle() : solver_(ipasir_init()) {}
  ~ipasir_handle() { ipasir_release(solver_); }
  ipasir_handle(const ipasir_handle &) = delete;
  ipasir_handle &operator=(const ipasir_handle &) = delete;
  operator void *() const { return solver_; }

private:
  void *solver_;
};

inline void ipasir_clause(void *handle, const std::vector<int> &clause) {
  for (const int lit : clause)
    ipasir_add(handle, lit);
  ipasir_add(handle, 0);
}

inline void ipasir_formula(void *handle, const clause_list &cnf) {
  for (const auto &clause : cnf)
    ipasir_clause(handle, clause);
}

inline void ipasir_assumptions(void *handle, const std::vector<int> &lits) {
  for (const int lit : lits)
    ipasir_assume(handle, lit);
}

// The assumptions ipasir_failed names, in the order given.
inline std::vector<int> failed_of(void *handle,
                                  const std::vector<int> &assumptions) {
  std::vector<int> failed;
  for (const int lit : assumptions)
    if (ipasir_failed(handle, lit) == 1 &&
        std::find(failed.begin(), failed.end(), lit) == failed.end())
      failed.push_back(lit);
  return failed;
}

// The formula with each literal as a unit clause.
inline clause_list with_units(clause_list cnf, const std::vector<int> &lits) {
  for (const int lit : lits)
    cnf.push_back({lit});
  return cnf;
}

inline int var_n_of(const clause_list &cnf) {
  int n = 0;
  for (const auto &clause : cnf)
    for (const int lit : clause)
      n = std::max(n, std::abs(lit));
  return n;
}

inline bool satisfiable(const clause_list &cnf) {
  return satisfiable_by_enumeration(cnf, static_cast<uint32_t>(var_n_of(cnf)));
}

// After 10: ipasir_val gives every variable of the formula and of the
// assumptions a value (lit or -lit; the true literal for both polarities),
// and those values satisfy every clause and every assumption.
inline ::testing::AssertionResult
model_satisfies(void *handle, const clause_list &cnf,
                const std::vector<int> &assumptions) {
  const clause_list all = with_units(cnf, assumptions);
  for (const auto &clause : all) {
    bool satisfied = false;
    for (const int lit : clause) {
      const int32_t value = ipasir_val(handle, lit);
      if (value != lit && value != -lit)
        return ::testing::AssertionFailure()
               << "ipasir_val(" << lit << ") = " << value;
      // Either polarity names the literal of the variable that is true.
      if (ipasir_val(handle, -lit) != value)
        return ::testing::AssertionFailure()
               << "the two polarities of " << lit << " disagree";
      satisfied = satisfied || value == lit;
    }
    if (!satisfied)
      return ::testing::AssertionFailure()
             << "a clause of " << clause.size() << " literals is false";
  }
  return ::testing::AssertionSuccess();
}

// After 20: the formula with the assumptions is unsatisfiable, and so is
// it with the failed assumptions alone, which are assumptions.
inline ::testing::AssertionResult
refutation_right(void *handle, const clause_list &cnf,
                 const std::vector<int> &assumptions) {
  if (satisfiable(with_units(cnf, assumptions)))
    return ::testing::AssertionFailure() << "20 for a satisfiable question";
  const std::vector<int> failed = failed_of(handle, assumptions);
  if (satisfiable(with_units(cnf, failed)))
    return ::testing::AssertionFailure()
           << "the " << failed.size() << " failed assumptions leave the "
           << "formula satisfiable";
  return ::testing::AssertionSuccess();
}

// The answer of one solve under assumptions, judged by brute force.
inline ::testing::AssertionResult
answer_right(void *handle, int answer, const clause_list &cnf,
             const std::vector<int> &assumptions) {
  if (answer == 10)
    return model_satisfies(handle, cnf, assumptions);
  if (answer == 20)
    return refutation_right(handle, cnf, assumptions);
  return ::testing::AssertionFailure() << "answer " << answer;
}

#endif

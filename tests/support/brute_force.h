// Satisfiability by enumeration, for the tests' and the fuzz targets'
// oracles: it shares nothing with the solver.
#ifndef TOVRA_TESTS_BRUTE_FORCE_H
#define TOVRA_TESTS_BRUTE_FORCE_H

#include <cstdint>
#include <utility>
#include <vector>

// Tries every assignment of variables 1 to var_n (at most 20) against
// clauses of DIMACS literals. A clause is kept as two bit masks, so one test
// of an assignment is two ANDs.
template <typename Clauses>
bool satisfiable_by_enumeration(const Clauses &clauses, uint32_t var_n) {
  std::vector<std::pair<uint32_t, uint32_t>> masks; // positive, negative
  for (const auto &clause : clauses) {
    uint32_t positive = 0, negative = 0;
    for (const int x : clause)
      (x > 0 ? positive : negative) |= 1u << ((x > 0 ? x : -x) - 1);
    if (positive == 0 && negative == 0)
      return false;
    masks.emplace_back(positive, negative);
  }
  const uint32_t end = 1u << var_n;
  for (uint32_t a = 0; a < end; ++a) {
    bool all = true;
    for (const auto &m : masks)
      if (((a & m.first) | (~a & m.second)) == 0) {
        all = false;
        break;
      }
    if (all)
      return true;
  }
  return false;
}

#endif

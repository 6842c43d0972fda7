// A compact copy of the input (for --check only) and the test of a model
// against it. The solver may drop, merge and shorten clauses; the copy is
// the formula as the file gives it, so the test trusts nothing the solver
// did to it. For a query of incremental input, also the test of a model
// against its assumptions and of a failed set against them.
#ifndef TOVRA_CLI_MODEL_CHECK_H
#define TOVRA_CLI_MODEL_CHECK_H

#include <cstdint>

#include "sat.h"

class formula_copy {
public:
  formula_copy() = default;
  ~formula_copy();
  formula_copy(const formula_copy &) = delete;
  formula_copy &operator=(const formula_copy &) = delete;

  // false when the copy cannot grow for want of memory.
  bool clause_add(uint32_t n, const SAT_lit *lits);

  // The number (from 1, in file order) of the first clause that the
  // solver's current assignment, as the model prints it, leaves
  // unsatisfied; 0 when it satisfies every clause.
  uint64_t clause_unsatisfied() const;

private:
  // Each clause's literals followed by 0, a literal of no variable.
  SAT_lit *lits_ = nullptr;
  uint64_t lits_n_ = 0;
  uint64_t lits_size_ = 0;
};

// The first of the n literals that the solver's current assignment, as the
// model prints it, leaves false; null when every one is true.
const SAT_lit *lit_false_find(uint32_t n, const SAT_lit *lits);

// Sets *outside to the first of the failed_n literals that is none of the
// n assumptions, or to 0 (no literal) when each is one of them. false when
// the memory for the test cannot be had.
bool failed_outside_find(uint32_t failed_n, const SAT_lit *failed, uint32_t n,
                         const SAT_lit *assumptions, SAT_lit *outside);

#endif

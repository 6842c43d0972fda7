// Hands the formula to the solver as the reader delivers it, the way the
// MATLAB gateway hands over a sparse matrix with one column per clause:
// every variable of the header exists before the first clause, and each
// clause arrives in its own malloc buffer, literals in increasing variable
// order with the negative literal first. Duplicates and tautologies pass as
// they are; the solver deals with them. A file and the matrix of the same
// formula thus give the solver the same calls, and no copy of the formula
// stays with the command line (unless --check asks for one).
#ifndef TOVRA_CLI_SOLVER_LOAD_H
#define TOVRA_CLI_SOLVER_LOAD_H

#include "dimacs_reader.h"

class formula_copy;

class solver_load final : public dimacs_sink {
public:
  // copy, when not null, also receives every clause.
  explicit solver_load(formula_copy *copy) : copy_(copy) {}

  // Refuses a header whose variables cannot fit in memory, then sets up the
  // solver and creates the variables.
  bool header(uint32_t var_n, uint64_t clause_n, char *message) override;
  bool clause(uint32_t n, const SAT_lit *lits, char *message) override;

  uint32_t var_n() const { return var_n_; }

private:
  formula_copy *copy_;
  uint32_t var_n_ = 0;
};

#endif

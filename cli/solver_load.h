// Hands the formula to the solver as the reader delivers it, the way the
// MATLAB gateway hands over a sparse matrix with one column per clause:
// every variable of the header exists before the first clause, and each
// clause arrives in its own malloc buffer, literals in increasing variable
// order with the negative literal first. Duplicates and tautologies pass as
// they are; the solver deals with them. A file and the matrix of the same
// formula thus give the solver the same calls, and no copy of the formula
// stays with the command line (unless --check asks for one).
//
// Incremental input declares no variables: each is created when a literal
// first names it (with every variable below it), and each "a" line goes to
// the query runner once its variables exist.
#ifndef TOVRA_CLI_SOLVER_LOAD_H
#define TOVRA_CLI_SOLVER_LOAD_H

#include "dimacs_reader.h"

class formula_copy;
class query_runner;

class solver_load final : public dimacs_sink {
public:
  // copy, when not null, also receives every clause; queries answers the
  // "a" lines of incremental input.
  solver_load(formula_copy *copy, query_runner *queries)
      : copy_(copy), queries_(queries) {}

  // Refuses a header whose variables cannot fit in memory, then sets up the
  // solver and creates the variables.
  bool header(uint32_t var_n, uint64_t clause_n, char *message) override;
  bool incremental_header(char *message) override;
  bool clause(uint32_t n, const SAT_lit *lits, char *message) override;
  reply assumptions(uint32_t n, const SAT_lit *lits, char *message) override;

  uint32_t var_n() const { return var_n_; }
  uint64_t clause_n() const { return clause_n_; }

private:
  bool vars_cover(uint32_t n, const SAT_lit *lits, char *message);

  formula_copy *copy_;
  query_runner *queries_;
  bool incremental_ = false;
  uint32_t var_n_ = 0;      // variables created
  uint32_t var_probed_ = 0; // the variable count the memory probe last allowed
  uint64_t clause_n_ = 0;   // clauses handed to the solver
};

#endif

// Hands the formula to the solver as the reader delivers it: every variable
// of the header exists before the first clause, and the clauses go to the
// solver in file order through SAT_clauses_new, in batches gathered here,
// exactly as one SAT_clause_new each would add them. Duplicates and
// tautologies pass as they are; the solver deals with them. A batch goes to
// the solver when the next clause would not fit and at the last clause the
// header declares, so that the solver has the whole formula once the reader
// has delivered it (the reader refuses any other count); input without a
// declared count hands each clause over as it arrives. No copy of the
// formula stays with the command line (unless --check asks for one).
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
  ~solver_load();
  solver_load(const solver_load &) = delete;
  solver_load &operator=(const solver_load &) = delete;

  // Refuses a header whose variables cannot fit in memory, then sets up the
  // solver and creates the variables.
  bool header(uint32_t var_n, uint64_t clause_n, char *message) override;
  bool incremental_header(char *message) override;
  bool clause(uint32_t n, const SAT_lit *lits, char *message) override;
  reply assumptions(uint32_t n, const SAT_lit *lits, char *message) override;

  // Hands the clauses gathered so far to the solver. The last clause of the
  // header's count does so by itself; a caller that uses the solver before
  // that clause has arrived calls it first.
  void flush();

  uint32_t var_n() const { return var_n_; }
  uint64_t clause_n() const { return clause_n_; }

private:
  bool vars_cover(uint32_t n, const SAT_lit *lits, char *message);
  bool batch_room(uint32_t n);
  void batch_free();

  formula_copy *copy_;
  query_runner *queries_;
  bool incremental_ = false;
  uint32_t var_n_ = 0;      // variables created
  uint32_t var_probed_ = 0; // the variable count the memory probe last allowed
  uint64_t clause_n_declared_ = 0;
  uint64_t clause_n_ = 0; // clauses received, in the solver after the last
  SAT_lit *batch_lits_ = nullptr; // the batch's literals, back to back
  uint64_t batch_lits_n_ = 0;
  uint64_t batch_lits_size_ = 0;
  uint32_t *batch_lit_n_ = nullptr; // each clause's literal count
  uint32_t batch_clause_n_ = 0;
};

#endif

/* The formula of a DIMACS file as sat_read_dimacs returns it: a sparse
 * matrix with one variable per row and one clause per column, +1 for a
 * positive and -1 for a negative literal. The reader hands it the clauses
 * one by one; it keeps them packed, 4 bytes a literal and 8 a clause, so
 * that a file costs memory in proportion to its formula and no more. */
#ifndef TOVRA_MEX_DIMACS_SPARSE_FORMULA_H
#define TOVRA_MEX_DIMACS_SPARSE_FORMULA_H

#include <cstddef>
#include <cstdint>

#include "../../cli/dimacs_reader.h"
#include "mex.h"

class sparse_formula final : public dimacs_sink {
public:
  sparse_formula() = default;
  ~sparse_formula();
  sparse_formula(const sparse_formula &) = delete;
  sparse_formula &operator=(const sparse_formula &) = delete;

  bool header(uint32_t var_n, uint64_t clause_n, char *message) override;
  bool clause(uint32_t n, const SAT_lit *lits, char *message) override;

  // Whether a clause could not be stored for want of memory (the reader
  // then reports a refusal at its line).
  bool out_of_memory() const { return out_of_memory_; }

  // The matrix of the clauses read, or null when the host has no memory
  // for it. The packed clauses are released either way.
  mxArray *matrix_take();

private:
  bool entries_reserve(size_t extra);
  bool starts_reserve();

  uint32_t var_n_ = 0;
  // Each entry is 2 * (variable - 1) + 1 for a positive literal, + 0 for a
  // negative one, in variable order within its clause: a repeated literal
  // kept once, a clause with a literal and its negation left out.
  uint32_t *entries_ = nullptr;
  size_t entries_n_ = 0, entries_size_ = 0;
  // Column k holds entries [starts_[k], starts_[k + 1]); starts_[0] = 0.
  size_t *starts_ = nullptr;
  size_t starts_n_ = 0, starts_size_ = 0;
  SAT_lit *sorted_ = nullptr; // scratch: the clause being stored
  uint32_t sorted_size_ = 0;
  bool out_of_memory_ = false;
};

#endif

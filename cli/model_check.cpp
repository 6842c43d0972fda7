#include "model_check.h"

#include <cstdlib>
#include <cstring>

#include "alloc.h"

formula_copy::~formula_copy() { std::free(lits_); }

bool formula_copy::clause_add(uint32_t n, const SAT_lit *lits) {
  const uint64_t needed = lits_n_ + n + 1;
  if (needed > lits_size_) {
    // Half as much again: the copy of a big formula should not need twice
    // its size at the moment it grows.
    uint64_t size = lits_size_ < 1024 ? 1024 : lits_size_ + lits_size_ / 2;
    if (size < needed)
      size = needed;
    void *const block = cli_realloc(lits_, size * sizeof(SAT_lit));
    if (block == nullptr)
      return false;
    lits_ = static_cast<SAT_lit *>(block);
    lits_size_ = size;
  }
  if (n != 0)
    std::memcpy(lits_ + lits_n_, lits, size_t{n} * sizeof(SAT_lit));
  lits_n_ += n;
  lits_[lits_n_++] = 0;
  return true;
}

uint64_t formula_copy::clause_unsatisfied() const {
  uint64_t clause = 1;
  bool satisfied = false;
  for (uint64_t i = 0; i < lits_n_; ++i) {
    const SAT_lit lit = lits_[i];
    if (lit == 0) {
      if (!satisfied)
        return clause;
      ++clause;
      satisfied = false;
      continue;
    }
    // The model prints a variable negative exactly when it is VAL_FALSE.
    const bool var_false = SAT_var_value(lit >> 1) == VAL_FALSE;
    const bool positive = (lit & 1u) != 0;
    satisfied = satisfied || positive != var_false;
  }
  return 0;
}

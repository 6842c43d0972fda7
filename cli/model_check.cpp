#include "model_check.h"

#include <algorithm>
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

namespace {

// The model prints a variable negative exactly when it is VAL_FALSE.
bool lit_printed_true(SAT_lit lit) {
  const bool var_false = SAT_var_value(lit >> 1) == VAL_FALSE;
  const bool positive = (lit & 1u) != 0;
  return positive != var_false;
}

} // namespace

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
    satisfied = satisfied || lit_printed_true(lit);
  }
  return 0;
}

const SAT_lit *lit_false_find(uint32_t n, const SAT_lit *lits) {
  for (uint32_t i = 0; i < n; ++i)
    if (!lit_printed_true(lits[i]))
      return lits + i;
  return nullptr;
}

// A sorted copy of the assumptions, so that a long failed set against a
// long "a" line costs a sort and a search per literal, not their product.
bool failed_outside_find(uint32_t failed_n, const SAT_lit *failed, uint32_t n,
                         const SAT_lit *assumptions, SAT_lit *outside) {
  *outside = 0;
  if (failed_n == 0)
    return true;
  auto *const sorted =
      static_cast<SAT_lit *>(cli_malloc(size_t{n} * sizeof(SAT_lit)));
  if (sorted == nullptr && n != 0)
    return false;
  if (n != 0)
    std::memcpy(sorted, assumptions, size_t{n} * sizeof(SAT_lit));
  std::sort(sorted, sorted + n);
  for (uint32_t i = 0; i < failed_n && *outside == 0; ++i)
    if (!std::binary_search(sorted, sorted + n, failed[i]))
      *outside = failed[i];
  std::free(sorted);
  return true;
}

#include "sparse_formula.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Literals of the solver's encoding (2 * var + sign) sort by variable and,
// within one variable, negative first, so that a repeated literal and a
// complementary pair sit next to each other.
void lits_sort(SAT_lit *lits, uint32_t n) {
  if (n > 16) {
    std::sort(lits, lits + n);
    return;
  }
  for (uint32_t i = 1; i < n; ++i) {
    const SAT_lit lit = lits[i];
    uint32_t j = i;
    for (; j > 0 && lits[j - 1] > lit; --j)
      lits[j] = lits[j - 1];
    lits[j] = lit;
  }
}

template <typename T> bool grow(T **array, size_t *size, size_t needed) {
  if (needed <= *size)
    return true;
  size_t grown = *size < 1024 ? 1024 : *size;
  while (grown < needed)
    grown *= 2;
  void *const block = std::realloc(*array, grown * sizeof(T));
  if (block == nullptr)
    return false;
  *array = static_cast<T *>(block);
  *size = grown;
  return true;
}

} // namespace

sparse_formula::~sparse_formula() {
  std::free(entries_);
  std::free(starts_);
  std::free(sorted_);
}

// Nothing is reserved from the header's counts: a header may promise far
// more than the file holds, and memory follows what is read.
bool sparse_formula::header(uint32_t var_n, uint64_t clause_n, char *message) {
  if (clause_n > SAT_CLAUSE_MAX) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "%llu clauses, more than the solver's limit of %u",
                  static_cast<unsigned long long>(clause_n),
                  static_cast<unsigned>(SAT_CLAUSE_MAX));
    return false;
  }
  var_n_ = var_n;
  if (!starts_reserve()) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE, "out of memory");
    return false;
  }
  starts_[starts_n_++] = 0;
  return true;
}

bool sparse_formula::starts_reserve() {
  if (grow(&starts_, &starts_size_, starts_n_ + 1))
    return true;
  out_of_memory_ = true;
  return false;
}

bool sparse_formula::entries_reserve(size_t extra) {
  if (grow(&entries_, &entries_size_, entries_n_ + extra))
    return true;
  out_of_memory_ = true;
  return false;
}

bool sparse_formula::clause(uint32_t n, const SAT_lit *lits, char *message) {
  if (n > sorted_size_) {
    size_t size = sorted_size_;
    if (!grow(&sorted_, &size, n)) {
      out_of_memory_ = true;
      std::snprintf(message, DIMACS_MESSAGE_SIZE,
                    "out of memory reading a clause of %u literals", n);
      return false;
    }
    sorted_size_ = static_cast<uint32_t>(size);
  }
  std::copy(lits, lits + n, sorted_);
  lits_sort(sorted_, n);
  if (!entries_reserve(n) || !starts_reserve()) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "out of memory after %zu clauses", starts_n_ - 1);
    return false;
  }
  // i reads, j writes: a literal equal to the one before is dropped, one
  // complementary to it makes the clause always true.
  const size_t start = entries_n_;
  size_t j = start;
  for (uint32_t i = 0; i < n; ++i) {
    const SAT_lit lit = sorted_[i];
    if (i > 0 && lit == sorted_[i - 1])
      continue;
    if (i > 0 && (lit >> 1) == (sorted_[i - 1] >> 1))
      return true; // always true: entries_n_ stays, the column is not kept
    entries_[j++] = lit - 2;
  }
  entries_n_ = j;
  starts_[starts_n_++] = entries_n_;
  return true;
}

mxArray *sparse_formula::matrix_take() {
  const size_t clause_n = starts_n_ == 0 ? 0 : starts_n_ - 1;
  // Hosts want room for at least one entry.
  mxArray *const matrix =
      mxCreateSparse(var_n_, clause_n, entries_n_ > 0 ? entries_n_ : 1, mxREAL);
  if (matrix != nullptr) {
    mwIndex *const jc = mxGetJc(matrix);
    mwIndex *const ir = mxGetIr(matrix);
    double *const pr = mxGetPr(matrix);
    jc[0] = 0;
    for (size_t k = 0; k < clause_n; ++k)
      jc[k + 1] = static_cast<mwIndex>(starts_[k + 1]);
    for (size_t t = 0; t < entries_n_; ++t) {
      ir[t] = static_cast<mwIndex>(entries_[t] >> 1);
      pr[t] = (entries_[t] & 1) != 0 ? 1.0 : -1.0;
    }
  }
  std::free(entries_);
  std::free(starts_);
  entries_ = nullptr;
  starts_ = nullptr;
  entries_n_ = entries_size_ = starts_n_ = starts_size_ = 0;
  return matrix;
}

/* The assumptions of one solve follow the rule of a cell array's clause
 * (a nonzero integer v is variable abs(v), negated when v < 0), so that a
 * literal reads the same in both places. */
#include "assumptions.h"

#include <cstdint>

#include "sat.h"
#include "signed_literals.h"

namespace {

using mex_entries::literal_var;
using mex_entries::signed_literal;

// A literal of any class but logical, whose true would read as variable 1.
template <typename F> bool with_literals(const mxArray *array, F &&f) {
  return !mxIsLogical(array) && mex_entries::with_entries(array, f);
}

bool vector_shaped(const mxArray *value) {
  return !mxIsSparse(value) && !mxIsComplex(value) &&
         mxGetNumberOfDimensions(value) == 2 &&
         (mxIsEmpty(value) || mxGetM(value) == 1 || mxGetN(value) == 1);
}

} // namespace

bool assumptions_read(const mxArray *value, assumption_list *list) {
  const mwSize n =
      value != nullptr ? static_cast<mwSize>(mxGetNumberOfElements(value)) : 0;
  mwSize var_n = 0;
  const bool valid = value != nullptr && vector_shaped(value) &&
                     with_literals(value, [&](const auto *lits) {
                       for (mwIndex i = 0; i < n; ++i) {
                         const mwSize var = literal_var(lits[i]);
                         if (var == 0)
                           return false;
                         var_n = var > var_n ? var : var_n;
                       }
                       return true;
                     });
  if (!valid) {
    mexErrMsgIdAndTxt("sat_solver:options",
                      "\n\r assumptions must be a vector of nonzero "
                      "integers from -1073741823 to 1073741823");
    return false;
  }
  *list = {value, n, var_n};
  return true;
}

void assumptions_apply(const assumption_list &list) {
  if (list.n == 0)
    return;
  with_literals(list.array, [&](const auto *lits) {
    for (mwIndex i = 0; i < list.n; ++i)
      SAT_assume(signed_literal(lits[i]));
    return true;
  });
}

mxArray *failed_row_new(void) {
  const uint32_t n = SAT_failed_n_get();
  mxArray *const row = mxCreateDoubleMatrix(1, n, mxREAL);
  const SAT_lit *const failed = SAT_failed_get();
  double *const out = mxGetPr(row);
  for (uint32_t i = 0; i < n; ++i) {
    const double var = static_cast<double>(failed[i] >> 1);
    out[i] = (failed[i] & 1u) ? var : -var;
  }
  return row;
}

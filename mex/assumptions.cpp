/* The assumptions of one solve follow the rule of a cell array's clause
 * (a nonzero integer v is variable abs(v), negated when v < 0), so that a
 * literal reads the same in both places. */
#include "assumptions.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "sat.h"

namespace {

// The variable of a valid literal, else 0. Magnitudes are taken after the
// range test, where negating cannot overflow.
template <typename T> mwSize literal_var(T x) {
  constexpr uint64_t max = SAT_VAR_MAX;
  if constexpr (std::is_floating_point<T>::value) {
    const double magnitude = std::fabs(static_cast<double>(x));
    // NaN fails the first test, Inf the first or the second.
    if (!(magnitude <= static_cast<double>(max)) ||
        magnitude != std::trunc(magnitude))
      return 0;
    return static_cast<mwSize>(magnitude);
  } else if constexpr (std::is_signed<T>::value) {
    const int64_t v = x;
    if (v < -static_cast<int64_t>(max) || v > static_cast<int64_t>(max))
      return 0;
    return static_cast<mwSize>(v < 0 ? -v : v);
  } else {
    const uint64_t v = x;
    return v > max ? 0 : static_cast<mwSize>(v);
  }
}

template <typename T> SAT_lit literal_of(T x) {
  return static_cast<SAT_lit>(2 * literal_var(x)) + static_cast<SAT_lit>(x > 0);
}

// Calls f with the entries as a pointer of their own type; false (f not
// called) for a class that holds no literals. Logical is refused: true
// would read as variable 1.
template <typename F> bool with_literals(const mxArray *array, F &&f) {
  void *const data = mxGetData(array);
  switch (mxGetClassID(array)) {
  case mxDOUBLE_CLASS:
    return f(static_cast<const double *>(data));
  case mxINT8_CLASS:
    return f(static_cast<const int8_t *>(data));
  case mxUINT8_CLASS:
    return f(static_cast<const uint8_t *>(data));
  case mxINT16_CLASS:
    return f(static_cast<const int16_t *>(data));
  case mxUINT16_CLASS:
    return f(static_cast<const uint16_t *>(data));
  case mxINT32_CLASS:
    return f(static_cast<const int32_t *>(data));
  case mxUINT32_CLASS:
    return f(static_cast<const uint32_t *>(data));
  case mxINT64_CLASS:
    return f(static_cast<const int64_t *>(data));
  case mxUINT64_CLASS:
    return f(static_cast<const uint64_t *>(data));
  default:
    return false;
  }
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
      SAT_assume(literal_of(lits[i]));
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

// Typed access to a MATLAB array's entries, and the rule that turns one
// entry into a signed literal, shared by the clause input and the
// assumptions so that a literal reads the same in both places.
#ifndef TOVRA_MEX_SIGNED_LITERALS_H
#define TOVRA_MEX_SIGNED_LITERALS_H

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "mex.h"
#include "sat.h"

namespace mex_entries {

// Calls f with the entries of a numeric or logical array as a pointer of
// their own type; false (f not called) for any other class.
template <typename F> bool with_entries(const mxArray *array, F &&f) {
  void *const data = mxGetData(array);
  switch (mxGetClassID(array)) {
  case mxDOUBLE_CLASS:
    return f(static_cast<const double *>(data));
  case mxLOGICAL_CLASS:
    return f(static_cast<const mxLogical *>(data));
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

// A literal is a nonzero integer whose magnitude is a variable the solver
// can hold; the variable of a valid literal, else 0. Magnitudes are taken
// after the range test, where negating cannot overflow.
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

template <typename T> SAT_lit signed_literal(T x) {
  const SAT_lit var_lit = static_cast<SAT_lit>(2 * literal_var(x));
  return var_lit + static_cast<SAT_lit>(x > 0);
}

} // namespace mex_entries

#endif

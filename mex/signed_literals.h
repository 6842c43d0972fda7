// Typed access to a MATLAB array's entries, and the rule that turns one
// entry into a signed literal, shared by the clause input and the
// assumptions so that a literal reads the same in both places.
#ifndef TOVRA_MEX_SIGNED_LITERALS_H
#define TOVRA_MEX_SIGNED_LITERALS_H

#include <cstdint>

#include "literal_rule.h"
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

template <typename T> mwSize literal_var(T x) {
  return static_cast<mwSize>(literal_rule::literal_magnitude(x));
}

template <typename T> SAT_lit signed_literal(T x) {
  const SAT_lit var_lit = static_cast<SAT_lit>(2 * literal_var(x));
  return var_lit + static_cast<SAT_lit>(x > 0);
}

} // namespace mex_entries

#endif

// The rule that turns one entry of a host array into a variable, in plain
// types: the gateway's typed access (signed_literals.h) and the Octave
// reader (octave_cells.cpp), which cannot include mex.h, share it.
#ifndef TOVRA_MEX_LITERAL_RULE_H
#define TOVRA_MEX_LITERAL_RULE_H

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "sat.h"

namespace literal_rule {

// A literal is a nonzero integer whose magnitude is a variable the solver
// can hold; the variable of a valid literal, else 0. Magnitudes are taken
// after the range test, where negating cannot overflow.
template <typename T> uint64_t literal_magnitude(T x) {
  constexpr uint64_t max = SAT_VAR_MAX;
  if constexpr (std::is_floating_point<T>::value) {
    const double magnitude = std::fabs(static_cast<double>(x));
    // NaN and Inf fail the first test. Within the range the conversion is
    // exact for whole numbers and truncates any other, without a call.
    if (!(magnitude <= static_cast<double>(max)))
      return 0;
    const uint64_t whole = static_cast<uint64_t>(magnitude);
    return static_cast<double>(whole) == magnitude ? whole : 0;
  } else if constexpr (std::is_signed<T>::value) {
    const int64_t v = x;
    if (v < -static_cast<int64_t>(max) || v > static_cast<int64_t>(max))
      return 0;
    return static_cast<uint64_t>(v < 0 ? -v : v);
  } else {
    const uint64_t v = x;
    return v > max ? 0 : v;
  }
}

} // namespace literal_rule

#endif

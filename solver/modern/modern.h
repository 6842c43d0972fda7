// The modern search profile: its state and its entry points. The profile is
// built on the default engine (propagation, analysis, the clause store) and
// only the solver's own files include this header.
#ifndef TOVRA_SAT_MODERN_H
#define TOVRA_SAT_MODERN_H

#include "../internal.h"
#include "inprocess.h"

namespace tovra {

// Everything the profile keeps per instance beside the default state. It
// lives with the problem: made at the first modern solve, released by
// SAT_done (and so after an error).
struct modern_state {
  int32_t placeholder = 0;
  elim_state elim; // preprocessing and its reconstruction stack
};

// search.cpp: SAT_solve under the modern profile.
int modern_solve();

// state.cpp: makes the state on first use, and releases it.
modern_state &modern_state_get();
void modern_state_free();

} // namespace tovra

#endif

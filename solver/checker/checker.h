// The solver's checker: whole-structure checks and the seams that tests and
// fuzz targets use on the state. It is built, with the solver's sources
// compiled for fault injection, into the library Tovra-SAT-checked, which
// only the tests and the fuzz targets link; the shipped library has none of
// it.
#ifndef TOVRA_SAT_CHECKER_H
#define TOVRA_SAT_CHECKER_H

#include "internal.h"

namespace tovra {

// When not negative, the number of allocations that still succeed before
// one is made to fail. -1 in every run but a failure test.
extern long alloc_fail_countdown;

// Frees every array and puts the instance back to its load values, as a
// fresh load of the module would.
void reset_to_load_state();

// Assert the heap invariant and the watch invariant; a failure ends the
// process (structure_fault, in structure_check.h, reports in words).
void check_heap();
void check_watches();

// Whether a watch vector owns a buffer. A copy of the packed pointer, since
// a reference to it (as a test macro's argument takes) would be misaligned.
inline bool watch_has_buffer(const SAT_watch &vector) {
  const clause_ref *const refs = vector.Pclause;
  return refs != WATCH_EMPTY + 1;
}

// The reduction order as a Tovra_qsort comparator on learnt ids, the
// reference that learnts_sort must reproduce. Never 0: clauses of equal
// activity are never equal to the sort, so their order is the one the
// sort's fixed sequence of exchanges gives.
int learnt_cmp(const void *a, const void *b);

} // namespace tovra

#endif

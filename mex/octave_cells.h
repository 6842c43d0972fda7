/* Reading a cell array of clauses through Octave's own C++ interface, in a
 * module built for Octave with TOVRA_OCTAVE_CELLS: the same checks in the
 * same order as the MEX walk of clause_input.cpp, at a small part of its
 * cost. Through the MEX interface Octave makes a wrapper for every element
 * at the first access to one, works out each element's shape and converts
 * its data on first use, and frees it all once sat returns: some 0.7 us a
 * cell, where its octave_value answers in a few tens of nanoseconds. In
 * every other build (MATLAB, the fake host of the tests) the cells are read
 * through the MEX interface alone. */
#ifndef TOVRA_MEX_OCTAVE_CELLS_H
#define TOVRA_MEX_OCTAVE_CELLS_H

#include <cstdint>

#include "clause_transfer.h"

/* The first fault of a cell array, for the caller to raise as the MEX
 * walk would: its kind, and the clause and entry it was found at. */
struct cell_fault {
  enum class kind {
    none,    // every clause taken
    clause,  // not a real double or integer vector
    size,    // more literals than a clause may hold
    literal, // an entry that is no literal
    stopped  // the poll said stop before this clause
  };
  kind what = kind::none;
  uint64_t clause = 0;
  uint64_t entry = 0;
};

#if defined(TOVRA_OCTAVE_CELLS)
/* Checks the cells of the host array cells (an mxArray of Octave's), each
 * in turn, as cell_clauses_accepted does: polls before each clause, writes
 * its literals into *copy (when not null), and sets *largest to the largest
 * variable. False when this reader cannot take the array (not an Octave
 * cell array), and nothing was read; otherwise true, with *fault the first
 * fault (kind none when there is none). */
bool octave_cells_checked(const void *cells, uint64_t clause_limit,
                          stop_poll &poll, clause_copy *copy, uint64_t *largest,
                          cell_fault *fault);
#else
inline bool octave_cells_checked(const void *, uint64_t, stop_poll &,
                                 clause_copy *, uint64_t *, cell_fault *) {
  return false;
}
#endif

#endif

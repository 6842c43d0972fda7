/* What the passes over a host's clauses share, in plain types so that a
 * file which cannot include mex.h (the Octave reader, octave_cells.cpp)
 * shares them too: the stop a pass asks now and then, and the copy of a
 * cell array's literals that its check writes for the transfer. */
#ifndef TOVRA_MEX_CLAUSE_TRANSFER_H
#define TOVRA_MEX_CLAUSE_TRANSFER_H

#include <cstddef>
#include <cstdint>

#include "sat.h"

/* Asked now and then during the passes over a large input, about every
 * millisecond of work: true ends the pass. A null due never stops. */
struct clause_stop {
  bool (*due)(const void *data) = nullptr;
  const void *data = nullptr;
};

/* Counts the work of a pass and asks the stop once about every millisecond
 * of it: a clause costs its entries read and about as much again as
 * POLL_CLAUSE_COST entries, so that short clauses (a host's per-clause
 * access is the dearer part) and long rows both reach a poll soon. An
 * input smaller than one stretch is never asked about. */
class stop_poll {
public:
  explicit stop_poll(const clause_stop &stop) : stop_(stop) {}
  // Before a clause of n entries: true when the pass must end there.
  bool due(uint64_t n) {
    work_ += n + POLL_CLAUSE_COST;
    if (work_ < POLL_WORK)
      return false;
    work_ = 0;
    return stop_.due != nullptr && stop_.due(stop_.data);
  }
  // Asks the stop at once, for work about to be done in one stretch.
  bool due_now() {
    work_ = 0;
    return stop_.due != nullptr && stop_.due(stop_.data);
  }

private:
  static constexpr uint64_t POLL_CLAUSE_COST = 64;
  static constexpr uint64_t POLL_WORK = uint64_t{1} << 16;
  const clause_stop &stop_;
  uint64_t work_ = 0;
};

/* The literals of a cell array in the solver's encoding, written while the
 * check reads them, so that the clauses go to the solver without a second
 * walk over the cells: in Octave, reaching the entries of one cell costs
 * far more than converting a few literals. The copy is dropped, and the
 * cells read again, when memory for it runs short. Frees its blocks
 * however the gateway leaves. */
class clause_copy {
public:
  clause_copy() = default;
  clause_copy(const clause_copy &) = delete;
  clause_copy &operator=(const clause_copy &) = delete;
  ~clause_copy();

  void start(uint64_t clause_n); // for a cell array of clause_n clauses
  // Room for the next clause's n literals; null once the copy is dropped.
  SAT_lit *clause_room(uint64_t n);
  void drop();
  // For a walk that writes many clauses at once: the count slots of the
  // clauses from the next on, and room for n more literals after those so
  // far (null once the copy is dropped, or when memory for it runs short).
  uint32_t *lit_n_room() { return lit_n_ + clause_n_; }
  SAT_lit *lits_room(uint64_t n);
  // Room for n more literals, when memory for them is at hand: a hint for
  // a copy whose size can be foreseen, so that it is not moved at each
  // doubling. Refused, it changes nothing.
  void lits_reserve(uint64_t n);
  // Takes in the next clause_n clauses, of n literals in all, written there.
  void taken(uint64_t clause_n, uint64_t n);
  bool whole() const { return whole_; } // every clause so far is in it
  const SAT_lit *lits() const { return lits_; }
  const uint32_t *lit_n() const { return lit_n_; }
  uint64_t lits_n() const { return lits_n_; }

private:
  SAT_lit *lits_ = nullptr;
  size_t lits_n_ = 0;
  size_t lits_size_ = 0;
  uint32_t *lit_n_ = nullptr; // one count per clause
  uint64_t clause_n_ = 0;
  bool whole_ = false;
};

#endif

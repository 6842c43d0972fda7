// The modern search profile: its state and its entry points. The profile is
// built on the default engine (propagation, the clause store, minimisation,
// root simplification) and only the solver's own files include this header.
//
// What it changes is the schedule around that engine: learnt clauses are
// ranked by glue (the number of decision levels among their literals) and
// kept in three tiers; restarts follow moving averages of glue in focused
// phases and the Luby sequence in stable phases, which alternate; stable
// phases decide by target phases; the saved phases are reset now and then
// to the best assignment seen or to fixed patterns.
#ifndef TOVRA_SAT_MODERN_H
#define TOVRA_SAT_MODERN_H

#include "../internal.h"
#include "inprocess.h"

namespace tovra {

// Tuning values ---------------------------------------------------------------

// Glue up to this is the core tier: such clauses link very few levels and
// are kept for good.
constexpr uint32_t MODERN_GLUE_CORE = 2;
// Up to this is tier 2: kept while used in one of the last two reductions.
constexpr uint32_t MODERN_GLUE_TIER2 = 6;
// The glue of a clause whose glue the profile never computed (learnt by
// the default profile or while clauses were added): local until used.
constexpr uint32_t MODERN_GLUE_UNKNOWN = 0xFFFFu;
// Reductions come after 1000 conflicts, then at intervals 100 longer each
// time. A clause that an analysis met survives a reduction anyway, so
// frequent ones drop mostly clauses that no conflict needed, and keep the
// database small where it costs most: on a small formula the learnt clauses
// are most of what propagation visits.
constexpr uint64_t MODERN_REDUCE_FIRST = 1000;
constexpr uint64_t MODERN_REDUCE_STEP = 100;
// Moving averages of glue: the fast one over about 30 conflicts, the slow
// one over about 100000; a focused restart is due when the fast one exceeds
// the slow one by this margin, after at least MODERN_RESTART_MIN conflicts.
constexpr double MODERN_EMA_FAST = 0.03;
constexpr double MODERN_EMA_SLOW = 1e-5;
constexpr double MODERN_RESTART_MARGIN = 1.1;
constexpr uint64_t MODERN_RESTART_MIN = 2;
// A restart is blocked when the trail is this much longer than its moving
// average (over about 5000 conflicts): the search may be near a model.
constexpr double MODERN_EMA_TRAIL = 1.0 / 5000.0;
constexpr double MODERN_BLOCK_MARGIN = 1.4;
constexpr uint64_t MODERN_BLOCK_FIRST = 10000;
// Stable phases restart by the Luby sequence in units of this many
// conflicts.
constexpr uint64_t MODERN_STABLE_UNIT = 1024;
// The first focused phase lasts this many conflicts. The literals it
// propagates are the unit of the phases after it, each twice as long as
// the one before: measured by propagations, a stable phase, with its
// longer trails and rarer conflicts, gets as much search as a focused one.
constexpr uint64_t MODERN_MODE_FIRST = 1000;
// Rephasing every MODERN_REPHASE_STEP * k conflicts at the k-th time.
constexpr uint64_t MODERN_REPHASE_STEP = 1000;
// Variable activity decays faster while focused, so that the decisions
// follow the latest conflicts; more slowly while stable.
constexpr double MODERN_DECAY_FOCUSED = 0.95;
constexpr double MODERN_DECAY_STABLE = 0.95;

// State -----------------------------------------------------------------------

// A learnt clause as a reduction ranks it (reduce.cpp).
struct modern_reduce_key {
  uint32_t glue;
  double activity;
  SAT_clause_id id;
};

// Everything the profile keeps per instance beside the default state. It
// lives with the problem: made at the first modern solve, released by
// SAT_done (and so after an error). Arrays come from the solver's
// allocator and are freed by modern_state_free.
struct modern_state {
  // Per clause id, clause_slots of each (at least stack_clause_n + 1 after
  // each learnt clause): the glue, and how many more reductions the clause
  // survives unused.
  uint32_t *glue = nullptr;
  uint8_t *used = nullptr;
  uint32_t clause_slots = 0;
  // Per level, the stamp of the last glue count that met it.
  uint32_t *level_stamp = nullptr;
  uint32_t level_stamp_size = 0;
  uint32_t stamp = 0;
  // Per variable, var_slots of each: the value in the longest conflict-free
  // trail since the last rephase (target) and since the last best rephase
  // (best); VAL_UNDEF where none.
  uint8_t *target_phase = nullptr;
  uint8_t *best_phase = nullptr;
  uint32_t var_slots = 0;
  uint32_t target_assigned = 0; // trail length the target phases record
  uint32_t best_assigned = 0;   // trail length the best phases record
  // The schedule counts conflicts itself: the search reads no counter.
  uint64_t conflicts = 0;
  uint64_t restart_last = 0; // conflicts at the last restart
  double glue_fast = 0.0;
  double glue_slow = 0.0;
  double trail_average = 0.0;
  int32_t stable = 0;          // in a stable phase
  uint64_t propagations = 0;   // literals the search propagated
  uint64_t mode_unit = 0;      // propagations of the first phase; 0 in it
  uint64_t mode_units = 1;     // length of the current phase in mode_unit
  uint64_t mode_switch_at = 0; // propagations at which the phase ends
  uint32_t luby_index = 0;     // restarts of the stable phases so far
  uint64_t reduce_at = 0;      // conflicts of the next reduction; 0 unset
  uint32_t reduce_n = 0;       // reductions so far
  uint64_t rephase_at = 0;     // conflicts of the next rephase; 0 unset
  uint32_t rephase_n = 0;      // rephases so far
  int32_t root_simplified = 0; // the first root propagation has run
  // Scratch of a reduction: the ranked candidates; empty between calls.
  modern_reduce_key *reduce_keys = nullptr;
  uint32_t reduce_keys_size = 0;
  elim_state elim; // preprocessing and its reconstruction stack
};

// The profile's state of the current instance, which modern_solve has made.
inline modern_state &modern() { return *solver.modern; }

// search.cpp: SAT_solve under the modern profile.
int modern_solve();

// analyze.cpp: analyses the conflict, learns its clause with its glue and
// asserts it; returns the glue. Before the backjump the target and best
// phases take the trail below the conflict level.
uint32_t modern_analyze(SAT_clause_id conflict);
// Records the values of the first assigned trail literals as target (and
// best) phases when that trail is longer than the recorded ones.
void modern_phases_note(uint32_t assigned);

// reduce.cpp: the tiered reduction of the learnt clauses.
void modern_reduce();

// state.cpp: makes the state on first use, and releases it; the slot
// arrays grow to the current clause ids, levels and variables.
modern_state &modern_state_get();
void modern_state_free();
void modern_clause_slots_grow();
void modern_var_slots_grow();
void modern_level_slots_grow(uint32_t levels);

} // namespace tovra

#endif

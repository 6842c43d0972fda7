// The modern profile's simplification of the clauses: at the first modern
// solve and again at the root during the search, the substitution of
// equivalent literals, failed-literal probing, subsumption and
// self-subsuming resolution, bounded variable elimination with model
// reconstruction, and the restore that undoes the elimination when the
// problem grows on an eliminated variable. Included by modern.h.
//
// Soundness in incremental use rests on two rules. An eliminated variable
// (or one substituted by an equivalent literal, which counts as eliminated
// with its two clauses of equivalence) keeps none of its clauses in the
// search: its clauses stay in the clause table, unwatched, listed on the
// reconstruction stack with the literal of the variable as witness, and it
// is excluded from decisions. Anything that would make a formula with that
// variable back in it differ from the one eliminated first restores every
// eliminated clause and variable, of every pass: a clause or an assumption
// that names an eliminated variable, a change of decision blocking, a
// change of profile. Frozen, never eliminated, are the variables the
// restore could not cover: the assumptions of every solve that runs a
// pass, variables blocked from decisions and every variable sharing an
// input clause with a blocked one (a SAT answer may leave blocked
// variables open, so a clause over them need not be satisfied, and
// reconstruction could not rely on it). Substitution spares the frozen
// variables known when it runs and every class that holds a blocked
// variable; a clause rewritten around a blocked one is satisfied exactly
// when the clause it replaces is, since the substituted variable takes its
// representative's value.
#ifndef TOVRA_SAT_MODERN_INPROCESS_H
#define TOVRA_SAT_MODERN_INPROCESS_H

#include <cstddef>
#include <cstdint>

#include "../sat.h"

namespace tovra {

// The input clauses that hold one literal, while a preprocessing pass runs.
// Entries may name clauses removed since, which the pass skips.
struct elim_occurrences {
  uint32_t n;
  uint32_t size;
  SAT_clause_id *ids;
};

// A clause removed with an eliminated variable, and the literal of that
// variable in it, which reconstruction makes true when nothing else does.
struct elim_entry {
  SAT_clause_id clause;
  SAT_lit witness;
};

struct elim_state {
  int32_t enabled = 1; // preprocessing runs at the first modern solve
  int32_t ran = 0;     // the first pass has run on this problem
  // ELIM_ flags per variable, slots 0 to var_flags_n - 1: the variables
  // that existed when the last pass ran.
  uint8_t *var_flags = nullptr;
  uint32_t var_flags_n = 0;
  // The reconstruction stack, in the order of elimination; each variable's
  // clauses form one stretch, its positive ones first.
  elim_entry *stack = nullptr;
  uint32_t stack_n = 0;
  uint32_t stack_size = 0;
  uint32_t eliminated_n = 0; // variables eliminated and not restored
  // The model's eliminated variables are decided above this level, one
  // level each, while extended is set.
  int32_t extended = 0;
  uint32_t extend_level = 0;

  // Scratch of one pass, null between passes (freed with the problem
  // after an error).
  elim_occurrences *occurrences = nullptr; // one per literal slot
  size_t occurrences_n = 0;
  uint8_t *lit_marks = nullptr;   // one per literal slot, clear between uses
  uint64_t *candidates = nullptr; // (key << 32 | id) to be sorted
  uint32_t candidates_n = 0;
  uint32_t candidates_size = 0;
  // Clauses subsumed during the pass, deleted at its end.
  SAT_clause_id *doomed = nullptr;
  uint32_t doomed_n = 0;
  uint32_t doomed_size = 0;
  SAT_lit *scratch = nullptr; // a resolvent or a shortened clause
  uint32_t scratch_size = 0;
  uint32_t *graph = nullptr; // the binary implication graph (implication.cpp)
  uint64_t steps = 0;        // literal visits of the pass, the budget's unit
  uint64_t steps_limit = 0;  // where the current stage ends
  int32_t stopped = 0;       // a stop request ended the pass
  // Passes during the search: the conflicts (of the profile's count) at
  // which the next is due, 0 before the first pass, and at the last one;
  // how many more resolvents than removed clauses an elimination may add.
  uint64_t inprocess_first = 10000; // the first search pass's conflicts
  uint64_t inprocess_at = 0;
  uint64_t inprocess_last = 0;
  uint32_t growth = 0;

  // Figures, observers only.
  uint64_t subsumed_n = 0;
  uint64_t strengthened_n = 0;
  uint64_t eliminated_total = 0;
  uint64_t resolvents_n = 0;
  uint64_t restores_n = 0;
  uint64_t substituted_n = 0; // variables replaced by an equivalent literal
  uint64_t failed_n = 0;      // failed literals found by probing
  uint64_t inprocess_n = 0;   // passes during the search
  uint64_t steps_total = 0;
};

// Bits of var_flags.
constexpr uint8_t ELIM_ELIMINATED = 1;
constexpr uint8_t ELIM_FROZEN = 2;
constexpr uint8_t ELIM_TOUCHED = 4; // its clauses changed: a candidate again
constexpr uint8_t ELIM_VALUE = 8;   // reconstruction's value for it

// At the start of a modern solve, after the assumptions are set up:
// restores when an assumption names an eliminated variable, drops the
// reconstructed part of an earlier model, and at the first solve runs the
// preprocessing. SAT_STATUS_UNDEF to go on with the search, SAT_STATUS_UNSAT
// when the formula is refuted, SEARCH_STOPPED when a stop request came.
int elim_solve_begin();
// After a SAT answer: gives each eliminated variable a value that satisfies
// its clauses, as decisions above the search's last level.
void elim_model_extend();
// Re-adds every eliminated clause and makes the variables decidable again;
// leaves the problem at the root, propagated.
void elim_restore();
// The hooks of clause addition and decision blocking: each restores first
// when the change touches the elimination (see the top of this file).
void elim_clause_arrives(uint32_t n, const SAT_lit *lits);
void elim_clauses_arrive(uint32_t clause_n, const uint32_t *lit_n,
                         const SAT_lit *lits);
void elim_decide_changes(SAT_var var);
// Whether clause k is on the reconstruction stack: unwatched, and not
// satisfied at the root as other retired clauses are (for the checker).
bool elim_clause_retired(SAT_clause_id k);
// The watches of every clause, emptied for a pass over the clause table and
// pushed again for each watched clause after it.
void elim_watches_detach();
void elim_watches_attach();
// implication.cpp, at the root with the trail propagated and simplified:
// substitutes equivalent literals, then probes failed literals. Each leaves
// the problem at the root, propagated; SAT_STATUS_UNDEF to go on,
// SAT_STATUS_UNSAT when refuted, SEARCH_STOPPED on a stop request.
int equivalences_substitute();
int failed_lits_probe(uint64_t propagations_max);
// Whether a pass is due during the search, and the pass, which leaves the
// problem at the root, propagated, and answers as elim_solve_begin.
bool elim_inprocess_due(uint64_t conflicts);
int elim_inprocess(uint64_t conflicts);
// Releases everything the state owns.
void elim_state_free(elim_state &state);

} // namespace tovra

#endif

// The trail of assigned literals, which doubles as the propagation queue,
// its level marks, and unit propagation over two watched literals per
// clause with a blocker literal in the clause record.
#include <cstring>

#include "internal.h"

namespace tovra {

// Assigns var its value at level, forced by reason (see SAT_var_record).
static inline void var_assign_code(solver_state &state, SAT_var var,
                                   uint8_t value, uint32_t level,
                                   reason_code reason) {
  uint8_t *const assign = state.assign;
  SAT_var_record *const SAT_stack_var = state.SAT_stack_var;
  assert(assign[var] == VAL_UNDEF);
  assign[var] = value;
  assert(SAT_stack_var[var].reason == CLAUSE_UNDEF);
  SAT_stack_var[var].reason = reason;
  SAT_stack_var[var].level = level;
  SAT_stack_var[var].phase = value;
}

// The body of lit_assign, inline in this file so that propagation, which
// assigns every implied literal, does it without a call: the optimiser
// would not inline the public function, which has callers elsewhere. It
// takes the state from its caller, which has read the thread's instance
// once.
static inline void trail_assign(solver_state &state, SAT_lit lit,
                                reason_code reason) {
  ARRAY_GROW(state.stack_lit, state.stack_lit_size, state.stack_lit_n + 1);
  state.stack_lit[state.stack_lit_n++] = lit;
  var_assign_code(state, lit >> 1, static_cast<uint8_t>(lit & 1u),
                  state.SAT_level, reason);
  // Root-level facts carry the mark for good: analysis then skips them
  // without looking at their level.
  if (state.SAT_level == ROOT_LEVEL)
    state.SAT_stack_var[lit >> 1].seen = 1;
}

void lit_assign(SAT_lit lit, SAT_clause_id reason) {
  trail_assign(solver, lit, reason_code_of_id(reason));
}

void var_unassign(SAT_var var) {
  uint8_t *const assign = solver.assign;
  assert(assign[var] != VAL_UNDEF);
  assign[var] = VAL_UNDEF;
  solver.SAT_stack_var[var].reason = REASON_DECISION;
  solver.SAT_stack_var[var].level = 0;
  heap_var_insert_if_decidable(var);
}

void level_open() {
  ARRAY_GROW(solver.stack_level, solver.stack_level_size, solver.SAT_level + 1);
  solver.stack_level[solver.SAT_level++] = solver.stack_lit_n;
}

void lit_decide(SAT_lit lit) {
  level_open();
  lit_assign(lit, CLAUSE_UNDEF);
}

// Levels compare unsigned: a restart that keeps the whole trail passes
// 0xFFFFFFFF, which is never below the current level.
void backtrack(uint32_t level) {
  if (level >= solver.SAT_level)
    return;
  const uint32_t stack_lit_bt = solver.stack_level[level];
  [[maybe_unused]] const uint32_t stack_lit_to_propagate =
      solver.stack_lit_to_propagate;
  assert(stack_lit_to_propagate >= stack_lit_bt);
  solver.SAT_level = level;
  while (solver.stack_lit_n > stack_lit_bt) {
    --solver.stack_lit_n;
    var_unassign(stack_lit_get(solver.stack_lit_n) >> 1);
  }
  [[maybe_unused]] const uint32_t stack_lit_n = solver.stack_lit_n;
  assert(stack_lit_n == stack_lit_bt);
  solver.stack_lit_to_propagate = stack_lit_bt;
}

// Values read by the propagation loop, straight from the value array. Every
// literal of a stored clause has passed the accessors' range assertion when
// the clause was added (input clauses) or analysed (learnt ones), so the loop
// does not repeat it at each of its hundreds of millions of reads. 0 and 1
// read VAL_UNDEF, so a blocker of 0 is never true.
static inline bool lit_true_in(const uint8_t *assign, SAT_lit lit) {
  return assign[lit >> 1] == (lit & 1u);
}
static inline bool lit_false_in(const uint8_t *assign, SAT_lit lit) {
  return assign[lit >> 1] == ((lit & 1u) ^ 1u);
}

// Runs until the queue is empty (returns CLAUSE_UNDEF) or a clause has all
// its literals false (returns it). Either way every watch vector lists each
// watched clause under its lit[0] and lit[1]. After a conflict the walked
// vector keeps the conflicting clause and every clause it held except those
// that moved to a replacement watch, in their order, and the queue head
// stays one past the literal whose negation was walked.
SAT_clause_id propagate() {
  // The thread's instance, read once: the stores of the walk would make the
  // compiler read it again before each use of the state.
  solver_state &state = solver;
  uint32_t *const arena = state.clause_arena;
  const uint8_t *const assign = state.assign;
  uint64_t propagated = 0;
  SAT_clause_id conflict = CLAUSE_UNDEF;
  while (state.stack_lit_to_propagate < state.stack_lit_n) {
    const SAT_lit t = state.stack_lit[state.stack_lit_to_propagate++];
    ++propagated;
    const SAT_lit f = SAT_lit_neg(t);
    // Only vectors of literals that are not false grow during the walk, so
    // watch[f] and its buffer stay where they are; no clause is stored, so
    // the arena stays too.
    SAT_watch &walked = state.watch[f];
    if (walked.n == 0)
      continue;
    clause_ref *const refs = walked.Pclause;
    const uint32_t n_refs = walked.n;
    uint32_t j = 0;
    for (uint32_t i = 0; i < n_refs; ++i) {
      const clause_ref ref = refs[i];
      SAT_clause &clause = *reinterpret_cast<SAT_clause *>(arena + ref.offset);
      if (lit_true_in(assign, clause.blocker)) {
        refs[j++] = ref;
        continue;
      }
      SAT_lit *const L = clause.lit();
      if (L[0] == f) {
        L[0] = L[1];
        L[1] = f;
      }
      if (lit_true_in(assign, L[0])) {
        clause.blocker = L[0];
        refs[j++] = ref;
        continue;
      }
      const uint32_t n = clause.n;
      uint32_t r = 2;
      while (r < n && lit_false_in(assign, L[r]))
        ++r;
      if (r < n) {
        L[1] = L[r];
        L[r] = f;
        watch_push(state.watch[L[1]], ref);
        continue;
      }
      refs[j++] = ref;
      if (!lit_false_in(assign, L[0])) {
        trail_assign(state, L[0], reason_code_of_ref(ref));
        continue;
      }
      const uint32_t rest = n_refs - i - 1;
      std::memmove(refs + j, refs + i + 1, rest * sizeof(clause_ref));
      j += rest;
      conflict = clause.id;
      break;
    }
    walked.n = j;
    if (conflict != CLAUSE_UNDEF)
      break;
  }
  state.stats.propagations += propagated;
  return conflict;
}

} // namespace tovra

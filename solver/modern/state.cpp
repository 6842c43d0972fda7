// The modern profile's state and the profile switch.
#include <cstdlib>
#include <cstring>
#include <new>

#include "modern.h"

namespace tovra {

// Creates the state on the first call and returns that same object afterwards, so the conflict
// counts and schedule of one solve carry over to the next. A failed allocation ends in
// fatal_error.
modern_state &modern_state_get() {
  if (solver.modern == nullptr) {
    solver.modern = new (std::nothrow) modern_state{};
    if (solver.modern == nullptr)
      fatal_error("malloc error on line %d in file %s", __LINE__, __FILE__);
  }
  return *solver.modern;
}

void modern_state_free() {
  modern_state *const state = solver.modern;
  if (state == nullptr)
    return;
  std::free(state->glue);
  std::free(state->used);
  std::free(state->level_stamp);
  std::free(state->target_phase);
  std::free(state->best_phase);
  std::free(state->reduce_keys);
  delete state;
  // With the pointer null again, a second call returns early and modern_state_get can build a
  // fresh state.
  solver.modern = nullptr;
}

// Ids the profile has not seen get the unknown glue: they are input
// clauses, or learnt while the profile was not looking.
void modern_clause_slots_grow() {
  // Sizes follow the capacity of the clause store, not the clauses in use. Growing from 100 to 150
  // slots fills only ids 100 to 149; lower ids keep their glue and used count.
  modern_state &state = modern();
  const uint32_t m = solver.stack_clause_size;
  if (state.clause_slots >= m)
    return;
  state.glue = static_cast<uint32_t *>(
      SAT_REALLOC(state.glue, static_cast<size_t>(m) * sizeof(uint32_t)));
  state.used = static_cast<uint8_t *>(SAT_REALLOC(state.used, m));
  for (uint32_t k = state.clause_slots; k < m; ++k) {
    state.glue[k] = MODERN_GLUE_UNKNOWN;
    state.used[k] = 0;
  }
  state.clause_slots = m;
}

void modern_var_slots_grow() {
  modern_state &state = modern();
  const uint32_t m = solver.SAT_stack_var_size;
  if (state.var_slots >= m)
    return;
  state.target_phase =
      static_cast<uint8_t *>(SAT_REALLOC(state.target_phase, m));
  state.best_phase = static_cast<uint8_t *>(SAT_REALLOC(state.best_phase, m));
  // VAL_UNDEF marks a variable without a target or best phase: decisions then fall back to its
  // saved phase, and rephasing leaves that one alone.
  for (uint32_t v = state.var_slots; v < m; ++v) {
    state.target_phase[v] = VAL_UNDEF;
    state.best_phase[v] = VAL_UNDEF;
  }
  state.var_slots = m;
}

void modern_level_slots_grow(uint32_t levels) {
  modern_state &state = modern();
  if (state.level_stamp_size >= levels)
    return;
  // Read before ARRAY_GROW, which updates the size; the loop then zeroes just the added stamps.
  const uint32_t old = state.level_stamp_size;
  ARRAY_GROW(state.level_stamp, state.level_stamp_size, levels);
  for (uint32_t l = old; l < state.level_stamp_size; ++l)
    state.level_stamp[l] = 0;
}

} // namespace tovra

namespace {

struct profile_name {
  const char *name;
  int32_t profile;
};
constexpr profile_name profile_names[] = {
    {"default", tovra::PROFILE_DEFAULT},
    {"modern", tovra::PROFILE_MODERN},
};

} // namespace

// Returns 1 on an exact, case-sensitive match; a null or unknown name returns 0 and leaves the
// profile unchanged.
int SAT_profile_set(const char *name) {
  if (name == nullptr)
    return 0;
  for (const profile_name &entry : profile_names)
    if (std::strcmp(entry.name, name) == 0) {
      solver.profile = entry.profile;
      return 1;
    }
  return 0;
}

const char *SAT_profile_get(void) {
  for (const profile_name &entry : profile_names)
    if (entry.profile == solver.profile)
      return entry.name;
  return "default";
}

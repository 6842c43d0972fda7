// Setting up and releasing the problem, and creating variables. SAT_done is
// the only place that gives memory back; it nulls what it frees so that a
// second release, or a release of a solver never set up, does no harm.
#include <cstdlib>

#include "internal.h"
#include "modern/modern.h"
#include "parallel.h"

int SAT_initialised(void) { return solver.SAT_stack_var != nullptr; }

void SAT_init(void) {
  // Setting up over a live problem would leak it and leave its counts
  // behind for the next solve; start from a released solver instead.
  if (SAT_initialised())
    SAT_done();
  solver.var_activity_inc = 1.0;
  solver.var_activity_decay = VAR_ACTIVITY_DECAY;
  solver.SAT_status = SAT_STATUS_SAT;
  solver.SAT_level = ROOT_LEVEL;
  solver.stack_lit_to_propagate = 0;
  solver.stats = solver_stats{};

  solver.SAT_stack_var =
      static_cast<SAT_var_record *>(SAT_MALLOC(sizeof(SAT_var_record)));
  solver.SAT_stack_var_size = 1;
  solver.assign = static_cast<uint8_t *>(SAT_MALLOC(1));
  solver.assign[0] = VAL_UNDEF;
  solver.var_activity = static_cast<double *>(SAT_MALLOC(sizeof(double)));
  solver.var_activity[0] = 0.0;
  solver.watch = static_cast<SAT_watch *>(SAT_MALLOC(2 * sizeof(SAT_watch)));
  solver.watch[0] = watch_vector_empty();
  solver.watch[1] = watch_vector_empty();

  SAT_var_record &slot0 = solver.SAT_stack_var[0];
  slot0.phase = 0;
  slot0.seen = 0;
  slot0.decide = 0;
  slot0.level = 0;
  slot0.reason = REASON_DECISION;
}

void SAT_done(void) {
  clause_lits_release(solver.clause_lits_pending);
  model_reduce_scratch_free();
  modern_state_free();
  watch_buffers_free();
  std::free(solver.SAT_stack_var);
  solver.SAT_stack_var = nullptr;
  solver.SAT_stack_var_n = 0;
  solver.SAT_stack_var_size = 0;

  // The arena may outlive the table (a test can swap the table for its
  // own), so it is released on its own.
  clause_arena_free();
  if (solver.stack_clause != nullptr) {
    std::free(solver.stack_clause);
    solver.stack_clause = nullptr;
  }
  mem_region_free(solver.clause_activity,
                  static_cast<size_t>(solver.stack_clause_size) *
                      sizeof(double));
  solver.clause_activity = nullptr;
  solver.stack_clause_n = 0;
  solver.stack_clause_size = 0;
  solver.stack_clause_free = 0;
  solver.simplify_trail_n = SIMPLIFY_DUE;
  solver.clause_attach_from = CLAUSE_ATTACH_NONE;
  std::free(solver.watch_attach_cursor);
  solver.watch_attach_cursor = nullptr;

  std::free(solver.learnts);
  solver.learnts = nullptr;
  solver.learnts_n = 0;
  solver.learnts_size = 0;

  heap_var_free();

  std::free(solver.stack_lit);
  solver.stack_lit = nullptr;
  solver.stack_lit_n = 0;
  solver.stack_lit_size = 0;

  std::free(solver.stack_level);
  solver.stack_level = nullptr;
  solver.stack_level_size = 0;
  solver.SAT_level = ROOT_LEVEL;

  std::free(solver.assumptions);
  solver.assumptions = nullptr;
  solver.assumptions_n = 0;
  solver.assumptions_size = 0;
  std::free(solver.failed);
  solver.failed = nullptr;
  std::free(solver.failed_sorted);
  solver.failed_sorted = nullptr;
  solver.failed_n = 0;
  solver.failed_size = 0;

  std::free(solver.misc_stack);
  solver.misc_stack = nullptr;
  solver.misc_stack_size = 0;
  solver.misc_stack_n = 0;

  std::free(solver.assign);
  solver.assign = nullptr;
  std::free(solver.var_activity);
  solver.var_activity = nullptr;
}

void SAT_reset(void) {
  SAT_done();
  SAT_init();
}

// Grows the per-variable arrays so that slot v exists. The added slots are
// left as they are: each is set up when its variable is created, so memory
// of a capacity that no variable uses yet is never touched.
static void var_arrays_grow(SAT_var v) {
  const uint32_t k = capacity_grown(solver.SAT_stack_var_size, v + 1);
  solver.SAT_stack_var = static_cast<SAT_var_record *>(
      SAT_REALLOC(solver.SAT_stack_var, k * sizeof(SAT_var_record)));
  solver.assign = static_cast<uint8_t *>(SAT_REALLOC(solver.assign, k));
  solver.var_activity = static_cast<double *>(
      SAT_REALLOC(solver.var_activity, k * sizeof(double)));
  solver.watch = static_cast<SAT_watch *>(SAT_REALLOC(
      solver.watch, 2 * static_cast<size_t>(k) * sizeof(SAT_watch)));
  solver.SAT_stack_var_size = k;
}

// Sets up the slot of variable v: unassigned, decidable, no watches.
static void var_slot_init(solver_state &state, SAT_var v) {
  state.assign[v] = VAL_UNDEF;
  state.var_activity[v] = 0.0;
  state.watch[2 * v] = watch_vector_empty();
  state.watch[2 * v + 1] = watch_vector_empty();
  SAT_var_record &record = state.SAT_stack_var[v];
  record.phase = 0;
  record.seen = 0;
  record.decide = 1;
  record.level = 0;
  record.reason = REASON_DECISION;
}

// The slots of variables first to last, set up in parts on several threads
// when they are many: they lie in memory just grown, about 45 bytes a
// variable, whose first writes each cost a page fault, and the system
// serves those for several threads at once.
struct var_slots {
  solver_state *state;
  SAT_var first;
  SAT_var last;
};

static void var_slots_part_init(void *data, uint32_t part, uint32_t parts) {
  const var_slots &slots = *static_cast<const var_slots *>(data);
  const uint64_t n = uint64_t{slots.last} - slots.first + 1;
  const SAT_var begin = slots.first + static_cast<SAT_var>(n * part / parts);
  const SAT_var end =
      slots.first + static_cast<SAT_var>(n * (part + 1) / parts);
  for (SAT_var v = begin; v < end; ++v)
    var_slot_init(*slots.state, v);
}

static void var_slots_init(SAT_var first, SAT_var last) {
  var_slots slots{&solver, first, last};
  parallel_run(parallel_parts(uint64_t{last} - first + 1, VAR_PARTS_MIN),
               var_slots_part_init, &slots);
}

SAT_var SAT_var_new(void) {
  if (solver.SAT_status != SAT_STATUS_UNSAT)
    solver.SAT_status = SAT_STATUS_UNDEF;
  // Beyond this id twice the capacity, and the literals, wrap in 32 bits.
  if (solver.SAT_stack_var_n >= SAT_VAR_MAX)
    fatal_error("too many variables\n");
  // The count grows only once the slots exist, so that a release after a
  // failed growth walks only what was set up.
  const SAT_var v = solver.SAT_stack_var_n + 1;
  if (solver.SAT_stack_var_size < v + 1)
    var_arrays_grow(v);
  var_slot_init(solver, v);
  solver.SAT_stack_var_n = v;
  heap_var_insert_if_decidable(v);
  return v;
}

// Exactly SAT_var_new for each id in turn, in one growth of each array and
// one pass: the arrays end with the capacity the doublings would have left,
// and the heap as the insertions would have left it.
void SAT_var_new_id(SAT_var id) {
  // Refused before the first variable is made: creating a billion of them
  // only to fail at the limit would exhaust the memory first.
  if (id > SAT_VAR_MAX)
    fatal_error("too many variables\n");
  const SAT_var first = solver.SAT_stack_var_n + 1;
  if (id < first)
    return;
  if (solver.SAT_status != SAT_STATUS_UNSAT)
    solver.SAT_status = SAT_STATUS_UNDEF;
  if (solver.SAT_stack_var_size < id + 1)
    var_arrays_grow(id);
  var_slots_init(first, id);
  solver.SAT_stack_var_n = id;
  heap_vars_append(first, id);
}

void SAT_var_block_decide(SAT_var var) {
  if (solver.SAT_level != ROOT_LEVEL)
    fatal_error("SAT_var_block_decide call not at root level");
  if (solver.modern != nullptr)
    elim_decide_changes(var);
  solver.SAT_stack_var[var].decide = 0;
}

void SAT_var_unblock_decide(SAT_var var) {
  if (solver.SAT_level != ROOT_LEVEL)
    fatal_error("SAT_var_unblock_decide call not at root level");
  if (solver.modern != nullptr)
    elim_decide_changes(var);
  solver.SAT_stack_var[var].decide = 1;
  heap_var_insert_if_decidable(var);
  // A SAT answer promises a value for every decidable variable. One that
  // was blocked may have been left open, and the formula may need it:
  // without this the next solve would repeat the answer unchecked.
  if (solver.SAT_status == SAT_STATUS_SAT && solver.assign[var] == VAL_UNDEF)
    solver.SAT_status = SAT_STATUS_UNDEF;
}

// Declaring variables one by one doubles each per-variable array in turn,
// so just after a doubling every array holds twice the slots in use, and
// the block being resized last (the watch vectors, the largest) exists
// twice while realloc copies it.
uint32_t SAT_var_bytes_peak(void) {
  constexpr size_t per_slot = sizeof(SAT_var_record) + sizeof(uint8_t) +
                              sizeof(double) + 2 * sizeof(SAT_watch);
  constexpr size_t heap_slots = sizeof(SAT_var) + sizeof(int32_t);
  return static_cast<uint32_t>(2 * (per_slot + heap_slots) +
                               2 * sizeof(SAT_watch));
}

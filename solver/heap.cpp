// The decision heap: a binary max-heap of variables ordered by activity,
// with each variable's slot in heap_var_pos. Equal activities never move a
// variable, so ties are broken by insertion order and by the fixed way the
// last slot refills the root. Assigned variables stay in the heap until
// they reach the top, where the search driver discards them.
#include <cstdlib>

#include "internal.h"

namespace tovra {

int heap_var_in(SAT_var var) {
  assert(var != VAR_UNDEF);
  return var < solver.heap_var_pos_n && solver.heap_var_pos[var] != -1;
}

void heap_var_insert_if_decidable(SAT_var var) {
  if (!heap_var_in(var) && SAT_var_decide(var))
    heap_var_insert(var);
}

void heap_var_insert(SAT_var var) {
  // The asserted text is matched as it stands, without the spaces that
  // formatting would put around the operator.
  // clang-format off
  assert(var!=VAR_UNDEF);
  // clang-format on
  ARRAY_GROW(solver.heap_var, solver.heap_var_size, solver.heap_var_n + 1);
  // The positions follow the capacity of the variable arrays rather than
  // the heap's own doubling, so one resize covers a whole growth step. Only
  // the slots of existing variables are written: a capacity that no
  // variable uses yet stays untouched memory.
  if (solver.heap_var_pos_size < solver.SAT_stack_var_size) {
    solver.heap_var_pos = static_cast<int32_t *>(SAT_REALLOC(
        solver.heap_var_pos, solver.SAT_stack_var_size * sizeof(int32_t)));
    solver.heap_var_pos_size = solver.SAT_stack_var_size;
  }
  for (; solver.heap_var_pos_n <= solver.SAT_stack_var_n;
       ++solver.heap_var_pos_n)
    solver.heap_var_pos[solver.heap_var_pos_n] = -1;
  [[maybe_unused]] const uint32_t heap_var_pos_n = solver.heap_var_pos_n;
  assert(var < heap_var_pos_n && "only existing variables enter the heap");
  assert(!heap_var_in(var));
  const uint32_t slot = solver.heap_var_n++;
  solver.heap_var[slot] = var;
  solver.heap_var_pos[var] = static_cast<int32_t>(slot);
  heap_var_up(slot);
}

// A new variable's activity, 0, never rises above a parent's, so appending
// the new variables in order leaves the heap that inserting each would.
void heap_vars_append(SAT_var first, SAT_var last) {
  ARRAY_GROW(solver.heap_var, solver.heap_var_size,
             solver.heap_var_n + (last - first + 1));
  if (solver.heap_var_pos_size < solver.SAT_stack_var_size) {
    solver.heap_var_pos = static_cast<int32_t *>(SAT_REALLOC(
        solver.heap_var_pos, solver.SAT_stack_var_size * sizeof(int32_t)));
    solver.heap_var_pos_size = solver.SAT_stack_var_size;
  }
  for (; solver.heap_var_pos_n <= solver.SAT_stack_var_n;
       ++solver.heap_var_pos_n)
    solver.heap_var_pos[solver.heap_var_pos_n] = -1;
  for (SAT_var v = first; v <= last; ++v) {
    assert(solver.var_activity[v] == 0.0 && solver.SAT_stack_var[v].decide);
    const uint32_t slot = solver.heap_var_n++;
    solver.heap_var[slot] = v;
    solver.heap_var_pos[v] = static_cast<int32_t>(slot);
  }
}

// Shifts the parents down along the path and writes the moving variable
// once, at its final slot.
void heap_var_up(uint32_t i) {
  SAT_var *const heap = solver.heap_var;
  int32_t *const pos = solver.heap_var_pos;
  const SAT_var v = heap[i];
  while (i != 0 && heap_var_greater(v, heap[heap_var_parent(i)])) {
    const uint32_t parent = heap_var_parent(i);
    heap[i] = heap[parent];
    pos[heap[i]] = static_cast<int32_t>(i);
    i = parent;
  }
  heap[i] = v;
  pos[v] = static_cast<int32_t>(i);
}

void heap_var_down(uint32_t i) {
  SAT_var *const heap = solver.heap_var;
  int32_t *const pos = solver.heap_var_pos;
  const uint32_t n = solver.heap_var_n;
  const SAT_var v = heap[i];
  for (;;) {
    const uint32_t left = heap_var_left(i);
    if (left >= n)
      break;
    const uint32_t right = heap_var_right(i);
    // Between children of equal activity the left one rises.
    const uint32_t child =
        right < n && heap_var_greater(heap[right], heap[left]) ? right : left;
    if (!heap_var_greater(heap[child], v))
      break;
    heap[i] = heap[child];
    pos[heap[i]] = static_cast<int32_t>(i);
    i = child;
  }
  heap[i] = v;
  pos[v] = static_cast<int32_t>(i);
}

SAT_var heap_var_remove_max() {
  SAT_var *const heap = solver.heap_var;
  const SAT_var v = heap[0];
  solver.heap_var_pos[v] = -1;
  --solver.heap_var_n;
  heap[0] = heap[solver.heap_var_n];
  if (solver.heap_var_n != 0)
    heap_var_down(0);
  return v;
}

void heap_var_update(SAT_var var) {
  assert(heap_var_in(var));
  heap_var_up(static_cast<uint32_t>(solver.heap_var_pos[var]));
}

void var_activity_bump(SAT_var var) {
  double *const activity = solver.var_activity;
  activity[var] += solver.var_activity_inc;
  if (activity[var] > VAR_ACTIVITY_LIMIT) {
    // One positive factor keeps the heap order intact.
    for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v)
      activity[v] *= VAR_ACTIVITY_RESCALE;
    solver.var_activity_inc *= VAR_ACTIVITY_RESCALE;
  }
  if (heap_var_in(var))
    heap_var_update(var);
}

void var_activity_decay_step() {
  solver.var_activity_inc /= solver.var_activity_decay;
}

void heap_var_free() {
  solver.heap_var_n = 0;
  std::free(solver.heap_var);
  solver.heap_var = nullptr;
  solver.heap_var_size = 0;
  std::free(solver.heap_var_pos);
  solver.heap_var_pos = nullptr;
  solver.heap_var_pos_n = 0;
  solver.heap_var_pos_size = 0;
}

} // namespace tovra

// The checker's invariants and seams (checker.h).
#include "checker.h"

namespace tovra {

// Resets the one solver instance and asserts the invariants of its heap and watch vectors. Both
// checks report through assert alone, so they give no result to test.
long alloc_fail_countdown = -1;

void reset_to_load_state() {
  // SAT_done comes first: the assignment below overwrites the array pointers, and arrays still
  // held then would leak.
  SAT_done();
  solver = solver_state{};
  alloc_fail_countdown = -1;
}

void check_heap() {
  [[maybe_unused]] const SAT_var *const heap = solver.heap_var;
  for (uint32_t i = 0; i < solver.heap_var_n; ++i) {
    assert(heap[i] != VAR_UNDEF);
    assert(solver.heap_var_pos[heap[i]] == static_cast<int32_t>(i));
    assert(i == 0 || !heap_var_greater(heap[i], heap[heap_var_parent(i)]));
  }
  // The loop above shows that every heap entry has its own slot as position; equal counts then
  // show that no variable outside the heap keeps a stale position.
  uint32_t in_heap = 0;
  for (uint32_t v = 0; v < solver.heap_var_pos_n; ++v)
    if (solver.heap_var_pos[v] != -1)
      ++in_heap;
  assert(in_heap == solver.heap_var_n);
}

void check_watches() {
  for (uint64_t l = 2;
       l < 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2; ++l) {
    const SAT_watch &vector = solver.watch[l];
    assert(vector.n <= watch_size(vector));
    for (uint32_t i = 0; i < vector.n; ++i) {
      [[maybe_unused]] const SAT_clause &clause = clause_at(vector.Pclause[i]);
      assert(clause.watched && !clause_deleted(clause.id) && clause.n >= 2);
      assert(clause.lit()[0] == l || clause.lit()[1] == l);
    }
  }
}

int learnt_cmp(const void *a, const void *b) {
  const double *const activity = solver.clause_activity;
  const double A = activity[*static_cast<const SAT_clause_id *>(a)];
  const double B = activity[*static_cast<const SAT_clause_id *>(b)];
  return B > A ? 1 : -1;
}

} // namespace tovra

// The order of the learnt clauses for a reduction, most active first. It must
// be exactly the permutation that Tovra_qsort with learnt_cmp leaves: that
// comparator never returns 0, so among clauses of equal activity the order
// follows from the sort's sequence of comparisons and exchanges alone, and it
// decides which clauses survive. So this is Tovra_qsort's own algorithm
// (sort/quicksort.h) with other element operations: a copy of (activity, id)
// pairs, with learnt_cmp inlined. The generic sort reaches each activity
// through a function pointer and a clause id, a random access per
// comparison; with many equal activities it compares tens of times n log n,
// and the copy sorts four times faster.
#include <cstddef>
#include <cstdlib>

#include "../sort/quicksort.h"
#include "internal.h"

namespace {

struct learnt_key {
  double activity;
  SAT_clause_id id;
};

// The element operations of quicksort.h on keys; positions are key pointers,
// so distances and block extents are key counts.
struct learnt_key_elements {
  // learnt_cmp on keys: before (-1) unless y is strictly more active.
  static int compare(const learnt_key *x, const learnt_key *y) {
    return y->activity > x->activity ? 1 : -1;
  }

  static void swap(learnt_key *p, learnt_key *q) {
    const learnt_key t = *p;
    *p = *q;
    *q = t;
  }

  static void swap_block(learnt_key *p, learnt_key *q, size_t count) {
    for (size_t i = 0; i < count; ++i)
      swap(p + i, q + i);
  }

  static constexpr size_t step() { return 1; }
};

} // namespace

namespace tovra {

void learnts_sort(SAT_clause_id *ids, uint32_t n) {
  if (n == 0)
    return;
  learnt_key *const keys =
      static_cast<learnt_key *>(SAT_MALLOC(n * sizeof(learnt_key)));
  const double *const activity = solver.clause_activity;
  for (uint32_t i = 0; i < n; ++i)
    keys[i] = learnt_key{activity[ids[i]], ids[i]};
  tovra::quicksort(keys, n, learnt_key_elements{});
  for (uint32_t i = 0; i < n; ++i)
    ids[i] = keys[i].id;
  std::free(keys);
}

} // namespace tovra

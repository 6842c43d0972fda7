// The order of the learnt clauses for a reduction, most active first. It must
// be exactly the permutation that Tovra_qsort with learnt_cmp leaves: that
// comparator never returns 0, so among clauses of equal activity the order
// follows from the sort's sequence of comparisons and exchanges alone, and it
// decides which clauses survive. The steps below are those of Tovra_qsort
// (sort/tovra_qsort.cpp), one for one, on a copy of (activity, id) pairs with
// the comparison inlined. The generic sort reaches each activity through a
// function pointer and a clause id, a random access per comparison; with
// many equal activities it compares tens of times n log n, and the copy
// sorts four times faster.
#include <cstddef>
#include <cstdlib>

#include "internal.h"

namespace {

struct learnt_key {
  double activity;
  SAT_clause_id id;
};

// learnt_cmp on keys: before (-1) unless y is strictly more active.
inline int key_cmp(const learnt_key *x, const learnt_key *y) {
  return y->activity > x->activity ? 1 : -1;
}

inline void key_swap(learnt_key *p, learnt_key *q) {
  const learnt_key t = *p;
  *p = *q;
  *q = t;
}

void key_block_swap(learnt_key *p, learnt_key *q, size_t count) {
  for (size_t i = 0; i < count; ++i)
    key_swap(p + i, q + i);
}

// The thresholds of Tovra_qsort.
constexpr size_t INSERTION_SORT_BELOW = 7;
constexpr size_t MEDIAN_OF_THREE_ABOVE = 7;
constexpr size_t MEDIAN_OF_NINE_ABOVE = 40;

learnt_key *key_med3(learnt_key *x, learnt_key *y, learnt_key *z) {
  if (key_cmp(x, y) < 0) {
    if (key_cmp(y, z) < 0)
      return y;
    return key_cmp(x, z) < 0 ? z : x;
  }
  if (key_cmp(y, z) > 0)
    return y;
  return key_cmp(x, z) < 0 ? x : z;
}

void key_insertion(learnt_key *a, size_t n) {
  for (size_t i = 1; i < n; ++i)
    for (learnt_key *e = a + i; e > a && key_cmp(e - 1, e) > 0; --e)
      key_swap(e - 1, e);
}

learnt_key *key_pivot(learnt_key *a, size_t n) {
  learnt_key *pm = a + n / 2;
  if (n <= MEDIAN_OF_THREE_ABOVE)
    return pm;
  learnt_key *pl = a;
  learnt_key *pn = a + (n - 1);
  if (n > MEDIAN_OF_NINE_ABOVE) {
    const size_t d = n / 8;
    pl = key_med3(pl, pl + d, pl + 2 * d);
    pm = key_med3(pm - d, pm, pm + d);
    pn = key_med3(pn - 2 * d, pn - d, pn);
  }
  return key_med3(pl, pm, pn);
}

size_t smaller(size_t x, size_t y) { return x < y ? x : y; }

// Partitions as Tovra_qsort does, counting in elements where it counts in
// bytes; the comments there explain the invariants and the recursion.
void key_sort(learnt_key *a, size_t n) {
  for (;;) {
    if (n < INSERTION_SORT_BELOW) {
      key_insertion(a, n);
      return;
    }
    key_swap(a, key_pivot(a, n));
    learnt_key *pa = a + 1;
    learnt_key *pb = pa;
    learnt_key *pc = a + (n - 1);
    learnt_key *pd = pc;
    for (;;) {
      int r;
      while (pb <= pc && (r = key_cmp(pb, a)) <= 0) {
        if (r == 0) {
          key_swap(pa, pb);
          ++pa;
        }
        ++pb;
      }
      while (pb <= pc && (r = key_cmp(pc, a)) >= 0) {
        if (r == 0) {
          key_swap(pc, pd);
          --pd;
        }
        --pc;
      }
      if (pb > pc)
        break;
      key_swap(pb, pc);
      ++pb;
      --pc;
    }
    learnt_key *const pn = a + n;
    size_t r =
        smaller(static_cast<size_t>(pa - a), static_cast<size_t>(pb - pa));
    if (r > 0)
      key_block_swap(a, pb - r, r);
    r = smaller(static_cast<size_t>(pd - pc), static_cast<size_t>(pn - pd) - 1);
    if (r > 0)
      key_block_swap(pb, pn - r, r);
    const size_t below = static_cast<size_t>(pb - pa);
    const size_t above = static_cast<size_t>(pd - pc);
    if (below <= above) {
      if (below > 1)
        key_sort(a, below);
      if (above <= 1)
        return;
      a = pn - above;
      n = above;
    } else {
      if (above > 1)
        key_sort(pn - above, above);
      if (below <= 1)
        return;
      n = below;
    }
  }
}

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
  key_sort(keys, n);
  for (uint32_t i = 0; i < n; ++i)
    ids[i] = keys[i].id;
  std::free(keys);
}

} // namespace tovra

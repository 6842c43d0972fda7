// The quicksort of Tovra-SAT, written once for any kind of element: insertion
// sort for short runs, a median-of-three or pseudo-median-of-nine pivot and
// three-way partitioning that gathers the elements equal to the pivot at both
// ends and exchanges them into the middle. Its users differ only in their
// element operations: Tovra_qsort works on bytes with the caller's comparator
// (tovra_qsort.cpp), the reduction of the learnt clauses on (activity, id)
// pairs with the comparison inlined (solver/learnt_sort.cpp), and the modern
// profile's passes on 64-bit candidate keys (solver/modern/eliminate.cpp).
//
// The order this leaves equal elements in, and the order it leaves any
// elements in under a comparator that never returns 0 (the learnt-clause
// comparator), follows only from the exact sequence of comparisons and
// exchanges below. The solver's behaviour depends on that order (which learnt
// clauses survive a reduction), so the argument order of every compare call,
// the pivot choice and the exchange steps must not change, not even to
// something that sorts equally well.
//
// The header is not installed, and everything in it has internal linkage:
// each user compiles its own instance, so no name from here reaches the
// symbol table of a library.
#ifndef TOVRA_SORT_QUICKSORT_H
#define TOVRA_SORT_QUICKSORT_H

#include <cstddef>

namespace tovra {
namespace {

// The element operations are the const members of a class Ops, with P the
// position of an element (a pointer):
//
//   int compare(P x, P y)         negative, zero or positive when x sorts
//                                 before, with or after y
//   void swap(P p, P q)           exchanges two elements
//   void swap_block(P p, P q, std::size_t extent)
//                                 exchanges two disjoint blocks of extent
//                                 units, a whole number of elements
//   std::size_t step()            the units from one element to the next
//
// Units are those of P's arithmetic: bytes for char *, elements for a pointer
// to the element type (step() is then 1). Positions, distances and extents
// below are all counted in them, so that neither user pays for a conversion.
// Ops travels by reference: the byte operations are three words, which every
// call, the recursion included, would otherwise copy through the stack, at a
// quarter of the time of a sort of a few literals.

// Below this many elements a (sub)array is insertion-sorted, not partitioned.
constexpr std::size_t INSERTION_SORT_BELOW = 7;
// Up to this many elements the middle element is a good enough pivot.
constexpr std::size_t MEDIAN_OF_THREE_ABOVE = 7;
// Above this many elements the pivot is the pseudo-median of nine rather than
// the median of three: on long arrays it is worth six more comparisons to
// keep a partition from being badly unbalanced.
constexpr std::size_t MEDIAN_OF_NINE_ABOVE = 40;

template <class P> std::size_t qsort_distance(P from, P to) {
  return static_cast<std::size_t>(to - from);
}

template <class T> T qsort_smaller(T x, T y) { return x < y ? x : y; }

// The calls and their argument order are fixed: a comparator may be
// asymmetric, so compare(x, y) and compare(y, x) are separate questions.
template <class Ops, class P> P qsort_med3(P x, P y, P z, const Ops &ops) {
  if (ops.compare(x, y) < 0) {
    if (ops.compare(y, z) < 0)
      return y;
    return ops.compare(x, z) < 0 ? z : x;
  }
  if (ops.compare(y, z) > 0)
    return y;
  return ops.compare(x, z) < 0 ? x : z;
}

// Insertion sort, comparing each element with the one before it.
template <class Ops, class P>
void qsort_insertion(P a, std::size_t n, const Ops &ops) {
  const std::size_t step = ops.step();
  for (std::size_t i = 1; i < n; ++i)
    for (P e = a + i * step; e > a && ops.compare(e - step, e) > 0; e -= step)
      ops.swap(e - step, e);
}

template <class Ops, class P>
P qsort_pivot(P a, std::size_t n, const Ops &ops) {
  const std::size_t step = ops.step();
  P pm = a + (n / 2) * step;
  if (n <= MEDIAN_OF_THREE_ABOVE)
    return pm;
  P pl = a;
  P pn = a + (n - 1) * step;
  if (n > MEDIAN_OF_NINE_ABOVE) {
    const std::size_t d = (n / 8) * step;
    pl = qsort_med3(pl, pl + d, pl + 2 * d, ops);
    pm = qsort_med3(pm - d, pm, pm + d, ops);
    pn = qsort_med3(pn - 2 * d, pn - d, pn, ops);
  }
  return qsort_med3(pl, pm, pn, ops);
}

// Sorts n elements at a. Each pass partitions one (sub)array around the pivot
// at a; afterwards the elements that compared below the pivot stand first, the
// ones that compared equal in the middle, the ones above it last.
template <class Ops, class P>
void quicksort(P a, std::size_t n, const Ops &ops) {
  const std::size_t step = ops.step();
  for (;;) {
    if (n < INSERTION_SORT_BELOW) {
      qsort_insertion(a, n, ops);
      return;
    }
    ops.swap(a, qsort_pivot(a, n, ops));

    // [a + step, pa) and (pd, end) hold elements equal to the pivot,
    // [pa, pb) those below it and (pc, pd] those above it; [pb, pc] is still
    // to be looked at. The pivot stays at a and is always compare's second
    // argument.
    P pa = a + step;
    P pb = pa;
    P pc = a + (n - 1) * step;
    P pd = pc;
    for (;;) {
      int r;
      while (pb <= pc && (r = ops.compare(pb, a)) <= 0) {
        if (r == 0) {
          ops.swap(pa, pb);
          pa += step;
        }
        pb += step;
      }
      while (pb <= pc && (r = ops.compare(pc, a)) >= 0) {
        if (r == 0) {
          ops.swap(pc, pd);
          pd -= step;
        }
        pc -= step;
      }
      if (pb > pc)
        break;
      ops.swap(pb, pc);
      pb += step;
      pc -= step;
    }

    const P pn = a + n * step;
    std::size_t r =
        qsort_smaller(qsort_distance(a, pa), qsort_distance(pa, pb));
    if (r > 0)
      ops.swap_block(a, pb - r, r);
    r = qsort_smaller(qsort_distance(pc, pd), qsort_distance(pd, pn) - step);
    if (r > 0)
      ops.swap_block(pb, pn - r, r);

    // Recurse into the smaller part and loop on the larger one. The parts
    // are disjoint, so which one is sorted first changes no comparison
    // result and no exchange within either part: the order left behind is
    // the same either way. But a comparator that never returns 0 (the
    // learnt-clause one, on clauses of equal activity) puts every element
    // on one side of the pivot, so each pass peels off only the pivot.
    // Always recursing into the left part would let the depth grow with the
    // number of equal keys: 100,000 learnt clauses of equal activity would
    // overflow an 8 MB stack. Recursing into the smaller part bounds
    // the depth by log2(n).
    const std::size_t below = qsort_distance(pa, pb);
    const std::size_t above = qsort_distance(pc, pd);
    if (below <= above) {
      if (below > step)
        quicksort(a, below / step, ops);
      if (above <= step)
        return;
      a = pn - above;
      n = above / step;
    } else {
      if (above > step)
        quicksort(pn - above, above / step, ops);
      if (below <= step)
        return;
      n = below / step;
    }
  }
}

} // namespace
} // namespace tovra

#endif

// Tovra_qsort: quicksort with insertion sort for short runs, a median-of-three
// or pseudo-median-of-nine pivot and three-way partitioning that gathers the
// elements equal to the pivot at both ends and exchanges them into the middle.
//
// The order this leaves equal elements in, and the order it leaves any
// elements in under a comparator that never returns 0 (the learnt-clause
// comparator), follows only from the exact sequence of comparisons and
// exchanges below. The solver's behaviour depends on that order (which learnt
// clauses survive a reduction), so the argument order of every compar call,
// the pivot choice and the exchange steps must not change, not even to
// something that sorts equally well.
#include "tovra_qsort.h"

// The size check stays active whatever the host build defines.
#undef NDEBUG
#include <assert.h>
#include <stddef.h>
#include <string.h>

extern "C" {
// Spelled inside extern "C" so that the comparator type has C language
// linkage, as in the declaration the header exports.
typedef int tovra_compar(const void *, const void *);
}

namespace {

// Below this many elements a (sub)array is insertion-sorted, not partitioned.
constexpr size_t INSERTION_SORT_BELOW = 7;
// Up to this many elements the middle element is a good enough pivot.
constexpr size_t MEDIAN_OF_THREE_ABOVE = 7;
// Above this many elements the pivot is the pseudo-median of nine rather than
// the median of three: on long arrays it is worth six more comparisons to
// keep a partition from being badly unbalanced.
constexpr size_t MEDIAN_OF_NINE_ABOVE = 40;

// How elements are exchanged. Word modes need the (sub)array's address and
// the element size to be multiples of 4; everything else goes byte by byte.
enum class swap_mode {
  one_word, // 4-byte elements: exchanged in place, without a call
  words,    // size / 4 words of 32 bits
  bytes     // unaligned address or a size that is not a multiple of 4
};

swap_mode swap_mode_for(const char *a, size_t size) {
  if (reinterpret_cast<uintptr_t>(a) % 4 != 0 || size % 4 != 0)
    return swap_mode::bytes;
  return size == 4 ? swap_mode::one_word : swap_mode::words;
}

// The words are copied through memcpy because the caller's elements are not
// uint32_t objects (they may be doubles or structs): reading them through a
// uint32_t pointer would break aliasing rules. The compiler turns each copy
// into one 32-bit load or store.
void word_swap(char *p, char *q) {
  uint32_t x;
  uint32_t y;
  memcpy(&x, p, 4);
  memcpy(&y, q, 4);
  memcpy(p, &y, 4);
  memcpy(q, &x, 4);
}

// count is a multiple of 4 in the word modes; the blocks never overlap.
void qsort_swap(char *p, char *q, size_t count, swap_mode mode) {
  if (mode == swap_mode::bytes) {
    for (size_t i = 0; i < count; ++i) {
      const char t = p[i];
      p[i] = q[i];
      q[i] = t;
    }
    return;
  }
  for (size_t i = 0; i < count; i += 4)
    word_swap(p + i, q + i);
}

void element_swap(char *p, char *q, size_t size, swap_mode mode) {
  if (mode == swap_mode::one_word)
    word_swap(p, q);
  else
    qsort_swap(p, q, size, mode);
}

// The calls and their argument order are fixed: a comparator may be
// asymmetric, so compar(x, y) and compar(y, x) are separate questions.
char *qsort_med3(char *x, char *y, char *z, tovra_compar *compar) {
  if (compar(x, y) < 0) {
    if (compar(y, z) < 0)
      return y;
    return compar(x, z) < 0 ? z : x;
  }
  if (compar(y, z) > 0)
    return y;
  return compar(x, z) < 0 ? x : z;
}

// Insertion sort, comparing each element with the one before it.
void qsort_insertion(char *a, size_t n, size_t size, tovra_compar *compar,
                     swap_mode mode) {
  for (size_t i = 1; i < n; ++i)
    for (char *e = a + i * size; e > a && compar(e - size, e) > 0; e -= size)
      element_swap(e - size, e, size, mode);
}

char *qsort_pivot(char *a, size_t n, size_t size, tovra_compar *compar) {
  char *pm = a + (n / 2) * size;
  if (n <= MEDIAN_OF_THREE_ABOVE)
    return pm;
  char *pl = a;
  char *pn = a + (n - 1) * size;
  if (n > MEDIAN_OF_NINE_ABOVE) {
    const size_t d = (n / 8) * size;
    pl = qsort_med3(pl, pl + d, pl + 2 * d, compar);
    pm = qsort_med3(pm - d, pm, pm + d, compar);
    pn = qsort_med3(pn - 2 * d, pn - d, pn, compar);
  }
  return qsort_med3(pl, pm, pn, compar);
}

size_t byte_distance(const char *from, const char *to) {
  return static_cast<size_t>(to - from);
}

size_t smaller(size_t x, size_t y) { return x < y ? x : y; }

// Sorts n elements at a. Each pass partitions one (sub)array around the pivot
// at a; afterwards the elements that compared below the pivot stand first, the
// ones that compared equal in the middle, the ones above it last.
void qsort_run(char *a, size_t n, size_t size, tovra_compar *compar) {
  for (;;) {
    const swap_mode mode = swap_mode_for(a, size);
    if (n < INSERTION_SORT_BELOW) {
      qsort_insertion(a, n, size, compar, mode);
      return;
    }
    element_swap(a, qsort_pivot(a, n, size, compar), size, mode);

    // [a + size, pa) and (pd, end) hold elements equal to the pivot,
    // [pa, pb) those below it and (pc, pd] those above it; [pb, pc] is still
    // to be looked at. The pivot stays at a and is always compar's second
    // argument.
    char *pa = a + size;
    char *pb = pa;
    char *pc = a + (n - 1) * size;
    char *pd = pc;
    for (;;) {
      int r;
      while (pb <= pc && (r = compar(pb, a)) <= 0) {
        if (r == 0) {
          element_swap(pa, pb, size, mode);
          pa += size;
        }
        pb += size;
      }
      while (pb <= pc && (r = compar(pc, a)) >= 0) {
        if (r == 0) {
          element_swap(pc, pd, size, mode);
          pd -= size;
        }
        pc -= size;
      }
      if (pb > pc)
        break;
      element_swap(pb, pc, size, mode);
      pb += size;
      pc -= size;
    }

    char *const pn = a + n * size;
    size_t r = smaller(byte_distance(a, pa), byte_distance(pa, pb));
    if (r > 0)
      qsort_swap(a, pb - r, r, mode);
    r = smaller(byte_distance(pc, pd), byte_distance(pd, pn) - size);
    if (r > 0)
      qsort_swap(pb, pn - r, r, mode);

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
    const size_t below = byte_distance(pa, pb);
    const size_t above = byte_distance(pc, pd);
    if (below <= above) {
      if (below > size)
        qsort_run(a, below / size, size, compar);
      if (above <= size)
        return;
      a = pn - above;
      n = above / size;
    } else {
      if (above > size)
        qsort_run(pn - above, above / size, size, compar);
      if (below <= size)
        return;
      n = below / size;
    }
  }
}

} // namespace

extern "C" {

void Tovra_qsort(void *base, uint32_t nmemb, uint32_t size,
                 int (*compar)(const void *, const void *)) {
  assert(size > 0);
  qsort_run(static_cast<char *>(base), nmemb, size, compar);
}
}

// Tovra_qsort: the quicksort of quicksort.h on elements of any size, reached
// through the caller's comparator and exchanged as raw bytes.
#include "tovra_qsort.h"

// The size check stays active whatever the host build defines.
#undef NDEBUG
#include <assert.h>
#include <stddef.h>
#include <string.h>

#include "quicksort.h"

extern "C" {
// Spelled inside extern "C" so that the comparator type has C language
// linkage, as in the declaration the header exports.
typedef int tovra_compar(const void *, const void *);
}

namespace {

// How elements are exchanged. Word modes need the array's address and the
// element size to be multiples of 4; everything else goes byte by byte.
enum class swap_mode {
  one_word, // 4-byte elements: exchanged in place, without a call
  words,    // size / 4 words of 32 bits
  bytes     // unaligned address or a size that is not a multiple of 4
};

// Every (sub)array the sort works on starts a whole number of elements past
// base, so when size is a multiple of 4 they all share base's alignment, and
// the mode chosen for base is the mode of each of them.
swap_mode swap_mode_for(const char *base, size_t size) {
  if (reinterpret_cast<uintptr_t>(base) % 4 != 0 || size % 4 != 0)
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

// The element operations of quicksort.h on raw bytes: positions are char
// pointers, so distances and block extents are byte counts.
struct byte_elements {
  size_t size;
  tovra_compar *compar;
  swap_mode mode; // chosen once for the whole array (see swap_mode_for)

  int compare(const char *x, const char *y) const { return compar(x, y); }

  void swap(char *p, char *q) const {
    if (mode == swap_mode::one_word)
      word_swap(p, q);
    else
      qsort_swap(p, q, size, mode);
  }

  void swap_block(char *p, char *q, size_t bytes) const {
    qsort_swap(p, q, bytes, mode);
  }

  size_t step() const { return size; }
};

} // namespace

extern "C" {

void Tovra_qsort(void *base, uint32_t nmemb, uint32_t size,
                 int (*compar)(const void *, const void *)) {
  assert(size > 0);
  char *const a = static_cast<char *>(base);
  tovra::quicksort(a, nmemb,
                   byte_elements{size, compar, swap_mode_for(a, size)});
}
}

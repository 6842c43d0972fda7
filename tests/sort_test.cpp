// Tests of Tovra_qsort. Being sorted is not enough: the solver keeps the
// learnt clauses that a sort by activity leaves in front, with a comparator
// that never returns 0, so which clause of equal activity survives follows
// from the exact comparisons and exchanges. These tests pin the comparator
// calls, and compare every result byte for byte with a plain model of the
// algorithm (reference_qsort below).
#include "tovra_qsort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "quicksort.h"

namespace {

using compar_fn = int (*)(const void *, const void *);

// ---------------------------------------------------------------------------
// The model: quicksort as first designed, recursing into the part before the
// pivot and looping on the part after it, with every exchange done byte by
// byte and positions kept as element indices. Tovra_qsort recurses into the
// smaller part and exchanges whole words where it can; neither may change the
// bytes it leaves.

void bytes_swap(unsigned char *p, unsigned char *q, size_t count) {
  for (size_t i = 0; i < count; ++i)
    std::swap(p[i], q[i]);
}

void reference_qsort(unsigned char *base, size_t n, size_t es, compar_fn cmp) {
  for (;;) {
    auto at = [&](size_t i) { return base + i * es; };
    if (n < 7) {
      for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && cmp(at(j - 1), at(j)) > 0; --j)
          bytes_swap(at(j - 1), at(j), es);
      return;
    }
    auto med3 = [&](size_t x, size_t y, size_t z) {
      if (cmp(at(x), at(y)) < 0)
        return cmp(at(y), at(z)) < 0 ? y : cmp(at(x), at(z)) < 0 ? z : x;
      return cmp(at(y), at(z)) > 0 ? y : cmp(at(x), at(z)) < 0 ? x : z;
    };
    size_t m = n / 2;
    if (n > 7) {
      size_t l = 0;
      size_t h = n - 1;
      if (n > 40) {
        const size_t d = n / 8;
        l = med3(l, l + d, l + 2 * d);
        m = med3(m - d, m, m + d);
        h = med3(h - 2 * d, h - d, h);
      }
      m = med3(l, m, h);
    }
    bytes_swap(at(0), at(m), es);
    size_t pa = 1, pb = 1, pc = n - 1, pd = n - 1;
    for (;;) {
      int r;
      while (pb <= pc && (r = cmp(at(pb), at(0))) <= 0) {
        if (r == 0)
          bytes_swap(at(pa++), at(pb), es);
        ++pb;
      }
      while (pb <= pc && (r = cmp(at(pc), at(0))) >= 0) {
        if (r == 0)
          bytes_swap(at(pc), at(pd--), es);
        --pc;
      }
      if (pb > pc)
        break;
      bytes_swap(at(pb++), at(pc--), es);
    }
    size_t r = std::min(pa, pb - pa);
    bytes_swap(at(0), at(pb - r), r * es);
    r = std::min(pd - pc, n - 1 - pd);
    bytes_swap(at(pb), at(n - r), r * es);
    if (pb - pa > 1)
      reference_qsort(base, pb - pa, es, cmp);
    if (pd - pc <= 1)
      return;
    base = at(n - (pd - pc));
    n = pd - pc;
  }
}

// ---------------------------------------------------------------------------
// Logged sorts: the elements are 4-byte ids into a key table, as the solver
// sorts learnt clause ids by activity. Each comparator call is logged with the
// ids it was given and the positions they stood at.

struct call {
  uint32_t first_id, second_id;
  size_t first_pos, second_pos;
};

std::vector<int> logged_keys;
std::vector<call> logged_calls;
const unsigned char *logged_base = nullptr;

uint32_t id_at(const void *p) {
  uint32_t id;
  std::memcpy(&id, p, 4);
  return id;
}

size_t position_of(const void *p) {
  return static_cast<size_t>(static_cast<const unsigned char *>(p) -
                             logged_base) /
         4;
}

int logged_three_way(const void *a, const void *b) {
  const uint32_t x = id_at(a), y = id_at(b);
  logged_calls.push_back({x, y, position_of(a), position_of(b)});
  return (logged_keys[x] > logged_keys[y]) - (logged_keys[x] < logged_keys[y]);
}

// Sorts the ids 0 .. keys.size() - 1 by key; returns them in their new order.
std::vector<uint32_t> logged_sort(const std::vector<int> &keys) {
  logged_keys = keys;
  logged_calls.clear();
  std::vector<uint32_t> ids(keys.size());
  std::iota(ids.begin(), ids.end(), 0u);
  logged_base = reinterpret_cast<const unsigned char *>(ids.data());
  Tovra_qsort(ids.data(), static_cast<uint32_t>(ids.size()), 4,
              logged_three_way);
  return ids;
}

std::vector<std::pair<uint32_t, uint32_t>> logged_id_pairs(size_t count) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (size_t i = 0; i < count && i < logged_calls.size(); ++i)
    pairs.emplace_back(logged_calls[i].first_id, logged_calls[i].second_id);
  return pairs;
}

std::vector<int> ascending(int n) {
  std::vector<int> keys(static_cast<size_t>(n));
  std::iota(keys.begin(), keys.end(), 0);
  return keys;
}

// n keys of 0, except the given ones.
std::vector<int> keyed(int n, std::vector<std::pair<int, int>> position_keys) {
  std::vector<int> keys(static_cast<size_t>(n), 0);
  for (const auto &pk : position_keys)
    keys[static_cast<size_t>(pk.first)] = pk.second;
  return keys;
}

TEST(sort, fewer_than_two_elements_are_neither_compared_nor_moved) {
  logged_calls.clear();
  Tovra_qsort(nullptr, 0, 4, logged_three_way);
  EXPECT_TRUE(logged_calls.empty());

  EXPECT_EQ(logged_sort({5}), std::vector<uint32_t>{0});
  EXPECT_TRUE(logged_calls.empty());
}

TEST(sort, short_arrays_compare_each_element_with_the_one_before_it) {
  for (int n = 2; n <= 6; ++n) {
    std::vector<int> keys = ascending(n);
    do {
      SCOPED_TRACE(::testing::PrintToString(keys));
      const std::vector<uint32_t> ids = logged_sort(keys);
      for (size_t i = 1; i < ids.size(); ++i)
        ASSERT_LT(keys[ids[i - 1]], keys[ids[i]]);
      ASSERT_LE(logged_calls.size(), static_cast<size_t>(n * (n - 1) / 2));
      for (const call &c : logged_calls)
        ASSERT_EQ(c.first_pos + 1, c.second_pos) << "not (earlier, later)";
    } while (std::next_permutation(keys.begin(), keys.end()));
  }
}

TEST(sort, short_arrays_take_from_n_minus_1_to_n_choose_2_comparisons) {
  struct count_case {
    const char *what;
    std::vector<int> keys;
    size_t calls;
  };
  const count_case cases[] = {
      {"2 in order", {1, 2}, 1},
      {"2 reversed", {2, 1}, 1},
      {"6 in order", {1, 2, 3, 4, 5, 6}, 5},
      {"6 reversed", {6, 5, 4, 3, 2, 1}, 15},
      {"6 equal", {4, 4, 4, 4, 4, 4}, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    logged_sort(c.keys);
    EXPECT_EQ(logged_calls.size(), c.calls);
  }
}

// The first calls show the pivot: the median calls, then partitioning with
// the pivot moved to position 0 and passed second, against the element at
// position 1. Keys ascend unless a case says otherwise, so each median of
// three takes its middle argument after two calls.
TEST(sort, pivot_is_the_middle_the_median_of_three_or_the_ninther) {
  using pairs = std::vector<std::pair<uint32_t, uint32_t>>;
  struct pivot_case {
    const char *what;
    std::vector<int> keys;
    pairs first_calls;
  };
  // clang-format off
  const pivot_case cases[] = {
      {"7: the middle element, no median", ascending(7),
       {{1, 3}, {2, 3}}},
      {"8: median of first, middle and last", ascending(8),
       {{0, 4}, {4, 7}, {1, 4}}},
      {"40: still median of three", ascending(40),
       {{0, 20}, {20, 39}, {1, 20}}},
      {"41: ninther spaced 5", ascending(41),
       {{0, 5}, {5, 10}, {15, 20}, {20, 25}, {30, 35}, {35, 40},
        {5, 20}, {20, 35}, {1, 20}}},
      {"100: ninther spaced 12", ascending(100),
       {{0, 12}, {12, 24}, {38, 50}, {50, 62}, {75, 87}, {87, 99},
        {12, 50}, {50, 87}, {1, 50}}},
      {"100: groups pick last, first, last; then last",
       keyed(100, {{0, 10}, {12, 30}, {24, 20}, {38, 50}, {50, 60},
                   {62, 40}, {75, 45}, {87, 5}, {99, 30}}),
       {{0, 12}, {12, 24}, {0, 24}, {38, 50}, {50, 62}, {38, 62},
        {75, 87}, {87, 99}, {75, 99}, {24, 38}, {38, 99}, {24, 99},
        {1, 99}}},
      // Every way the median of three can go, on positions 0, 4 and 8.
      {"x < y < z: y", keyed(9, {{0, 1}, {4, 2}, {8, 3}}),
       {{0, 4}, {4, 8}, {1, 4}}},
      {"x < z < y: z", keyed(9, {{0, 1}, {4, 3}, {8, 2}}),
       {{0, 4}, {4, 8}, {0, 8}, {1, 8}}},
      {"z < x < y: x", keyed(9, {{0, 2}, {4, 3}, {8, 1}}),
       {{0, 4}, {4, 8}, {0, 8}, {1, 0}}},
      {"z < y < x: y", keyed(9, {{0, 3}, {4, 2}, {8, 1}}),
       {{0, 4}, {4, 8}, {1, 4}}},
      {"y < x < z: x", keyed(9, {{0, 2}, {4, 1}, {8, 3}}),
       {{0, 4}, {4, 8}, {0, 8}, {1, 0}}},
      {"y < z < x: z", keyed(9, {{0, 3}, {4, 1}, {8, 2}}),
       {{0, 4}, {4, 8}, {0, 8}, {1, 8}}},
      {"all equal: z", keyed(9, {}),
       {{0, 4}, {4, 8}, {0, 8}, {1, 8}}},
  };
  // clang-format on
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    logged_sort(c.keys);
    EXPECT_EQ(logged_id_pairs(c.first_calls.size()), c.first_calls);
  }
}

// Elements equal to the pivot are set aside during the pass, so a run of
// equal keys needs no second pass. A second pass or a block exchange would
// show as a call against another pivot, or as more elements moved than the
// pivot and the one it was exchanged with.
TEST(sort, equal_keys_take_one_partition_pass) {
  for (const int n : {7, 8, 40, 41, 100, 1000}) {
    SCOPED_TRACE(n);
    const std::vector<uint32_t> ids = logged_sort(std::vector<int>(n, 3));
    const auto first_pass =
        std::find_if(logged_calls.begin(), logged_calls.end(),
                     [](const call &c) { return c.second_pos == 0; });
    ASSERT_NE(first_pass, logged_calls.end());
    const uint32_t pivot = first_pass->second_id;
    EXPECT_EQ(logged_calls.end() - first_pass, n - 1);
    for (auto c = first_pass; c != logged_calls.end(); ++c)
      ASSERT_EQ(c->second_id, pivot);

    std::vector<uint32_t> expected(ids.size());
    std::iota(expected.begin(), expected.end(), 0u);
    std::swap(expected[0], expected[pivot]);
    EXPECT_EQ(ids, expected);
  }
}

// ---------------------------------------------------------------------------
// Elements of several sizes and layouts, each with a key and, where there is
// room, its original index, so that the order of equal keys shows in the
// bytes.

std::vector<double> activity; // key of each id, for the 4-byte layout

// 4 bytes: an id into activity, exactly what the solver sorts.
struct id_layout {
  static double key(const void *p) { return activity[id_at(p)]; }
};

// A leading double key, then as much of the index as fits.
struct double_layout {
  static double key(const void *p) {
    double k;
    std::memcpy(&k, p, sizeof k);
    return k;
  }
};

// A leading one-byte key, then as much of the index as fits.
struct byte_layout {
  static double key(const void *p) {
    return *static_cast<const unsigned char *>(p);
  }
};

// Ascending; 0 for equal keys.
template <class L> int three_way(const void *a, const void *b) {
  const double x = L::key(a), y = L::key(b);
  return (x > y) - (x < y);
}

// The learnt-clause shape: descending, and -1 for equal keys in either order.
template <class L> int never_zero_ties_first(const void *a, const void *b) {
  return (L::key(b) > L::key(a)) ? 1 : -1;
}

// Ascending, and 1 for equal keys in either order.
template <class L> int never_zero_ties_last(const void *a, const void *b) {
  return (L::key(a) < L::key(b)) ? -1 : 1;
}

struct comparator {
  const char *name;
  compar_fn fn;
  bool descending;
};

struct layout {
  uint32_t size;
  double (*key)(const void *);
  comparator comparators[3];
};

template <class L> layout layout_of(uint32_t size) {
  return {size,
          L::key,
          {{"three-way", three_way<L>, false},
           {"never 0, ties first", never_zero_ties_first<L>, true},
           {"never 0, ties last", never_zero_ties_last<L>, false}}};
}

const layout layouts[] = {
    layout_of<id_layout>(4),      layout_of<double_layout>(8),
    layout_of<double_layout>(12), layout_of<double_layout>(16),
    layout_of<byte_layout>(1),    layout_of<byte_layout>(2),
    layout_of<byte_layout>(3),    layout_of<byte_layout>(5),
    layout_of<byte_layout>(7),
};

// n elements of the given size, keys drawn from key_n values (at most 256
// for one-byte keys).
std::vector<unsigned char> random_elements(uint32_t size, size_t n, int key_n,
                                           std::mt19937 &rng) {
  std::vector<unsigned char> bytes(n * size);
  std::uniform_int_distribution<int> pick(0, key_n - 1);
  activity.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    unsigned char *p = bytes.data() + i * size;
    const int key = pick(rng);
    const uint32_t index = static_cast<uint32_t>(i);
    if (size == 4) {
      activity[i] = key;
      std::memcpy(p, &index, 4);
    } else if (size >= 8) {
      const double k = key;
      std::memcpy(p, &k, sizeof k);
      std::memcpy(p + 8, &index, std::min<size_t>(size - 8, 4));
    } else {
      p[0] = static_cast<unsigned char>(key % 256);
      std::memcpy(p + 1, &index, std::min<size_t>(size - 1, 4));
    }
  }
  return bytes;
}

// Sorts a copy placed offset bytes past an aligned address.
std::vector<unsigned char> tovra_sorted(const std::vector<unsigned char> &in,
                                        uint32_t size, compar_fn cmp,
                                        size_t offset = 0) {
  std::vector<unsigned char> buffer(offset + in.size());
  std::copy(in.begin(), in.end(), buffer.begin() + offset);
  Tovra_qsort(buffer.data() + offset, static_cast<uint32_t>(in.size() / size),
              size, cmp);
  return {buffer.begin() + offset, buffer.end()};
}

std::vector<unsigned char>
reference_sorted(const std::vector<unsigned char> &in, uint32_t size,
                 compar_fn cmp) {
  std::vector<unsigned char> out = in;
  reference_qsort(out.data(), out.size() / size, size, cmp);
  return out;
}

std::vector<std::string> elements_of(const std::vector<unsigned char> &bytes,
                                     uint32_t size) {
  std::vector<std::string> elements;
  for (size_t i = 0; i < bytes.size(); i += size)
    elements.emplace_back(reinterpret_cast<const char *>(&bytes[i]), size);
  return elements;
}

const size_t element_counts[] = {2,  3,  5,  6,  7,   8,   9,   13,
                                 40, 41, 42, 63, 100, 257, 1000};
const int key_counts[] = {1, 2, 5, 1000000};

TEST(sort, random_arrays_come_out_in_key_order) {
  for (const layout &l : layouts)
    for (const comparator &c : l.comparators)
      for (const size_t n : element_counts)
        for (const int key_n : key_counts) {
          const unsigned seed = static_cast<unsigned>(n * 31 + l.size);
          SCOPED_TRACE(::testing::Message()
                       << "size " << l.size << ", " << c.name << ", n " << n
                       << ", " << key_n << " keys, seed " << seed);
          std::mt19937 rng(seed);
          const std::vector<unsigned char> in =
              random_elements(l.size, n, key_n, rng);
          const std::vector<unsigned char> out = tovra_sorted(in, l.size, c.fn);

          std::vector<std::string> in_elements = elements_of(in, l.size);
          std::vector<std::string> out_elements = elements_of(out, l.size);
          std::vector<double> keys;
          for (const std::string &e : out_elements)
            keys.push_back(l.key(e.data()));
          std::vector<double> expected = keys;
          if (c.descending)
            std::sort(expected.begin(), expected.end(), std::greater<>());
          else
            std::sort(expected.begin(), expected.end());
          ASSERT_EQ(keys, expected);

          std::sort(in_elements.begin(), in_elements.end());
          std::sort(out_elements.begin(), out_elements.end());
          ASSERT_EQ(out_elements, in_elements) << "not a permutation";
        }
}

TEST(sort, random_arrays_end_byte_for_byte_as_in_the_model) {
  for (const layout &l : layouts)
    for (const comparator &c : l.comparators)
      for (const size_t n : element_counts)
        for (const int key_n : key_counts) {
          const unsigned seed = static_cast<unsigned>(n * 131 + l.size);
          SCOPED_TRACE(::testing::Message()
                       << "size " << l.size << ", " << c.name << ", n " << n
                       << ", " << key_n << " keys, seed " << seed);
          std::mt19937 rng(seed);
          const std::vector<unsigned char> in =
              random_elements(l.size, n, key_n, rng);
          ASSERT_EQ(tovra_sorted(in, l.size, c.fn),
                    reference_sorted(in, l.size, c.fn));
        }
}

TEST(sort, unaligned_arrays_end_as_aligned_ones) {
  for (const layout &l : layouts) {
    if (l.size % 4 != 0)
      continue;
    for (const comparator &c : l.comparators)
      for (const size_t offset : {1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << "size " << l.size << ", " << c.name
                                          << ", offset " << offset);
        std::mt19937 rng(static_cast<unsigned>(l.size * 7 + offset));
        const std::vector<unsigned char> in =
            random_elements(l.size, 500, 3, rng);
        ASSERT_EQ(tovra_sorted(in, l.size, c.fn, offset),
                  tovra_sorted(in, l.size, c.fn));
      }
  }
}

TEST(sort, never_zero_comparator_ends_and_repeats_its_order) {
  std::mt19937 rng(7);
  const std::vector<unsigned char> in = random_elements(4, 2000, 3, rng);
  const std::vector<unsigned char> once =
      tovra_sorted(in, 4, never_zero_ties_first<id_layout>);
  EXPECT_EQ(tovra_sorted(in, 4, never_zero_ties_first<id_layout>), once);
  for (size_t i = 4; i < once.size(); i += 4)
    ASSERT_GE(id_layout::key(&once[i - 4]), id_layout::key(&once[i]));
}

// ---------------------------------------------------------------------------
// The same algorithm on typed positions. The learnt-clause order runs the
// quicksort of quicksort.h with positions that step one element at a time,
// where Tovra_qsort steps size bytes; with the same comparator both must make
// every call in the same order, on the same positions, and leave the same
// permutation.

// The learnt-clause shape, logged: descending, -1 for equal keys.
int logged_never_zero(const void *a, const void *b) {
  const uint32_t x = id_at(a), y = id_at(b);
  logged_calls.push_back({x, y, position_of(a), position_of(b)});
  return logged_keys[y] > logged_keys[x] ? 1 : -1;
}

struct typed_ids {
  compar_fn compar;
  int compare(const uint32_t *x, const uint32_t *y) const {
    return compar(x, y);
  }
  static void swap(uint32_t *p, uint32_t *q) { std::swap(*p, *q); }
  static void swap_block(uint32_t *p, uint32_t *q, size_t count) {
    std::swap_ranges(p, p + count, q);
  }
  static size_t step() { return 1; }
};

// The ids 0 .. keys.size() - 1 after sort(ids, n), and the calls it made.
template <class Sort>
std::pair<std::vector<uint32_t>, std::vector<call>>
logged_run(const std::vector<int> &keys, Sort sort) {
  logged_keys = keys;
  logged_calls.clear();
  std::vector<uint32_t> ids(keys.size());
  std::iota(ids.begin(), ids.end(), 0u);
  logged_base = reinterpret_cast<const unsigned char *>(ids.data());
  sort(ids.data(), ids.size());
  return {ids, logged_calls};
}

std::vector<std::tuple<uint32_t, uint32_t, size_t, size_t>>
call_tuples(const std::vector<call> &calls) {
  std::vector<std::tuple<uint32_t, uint32_t, size_t, size_t>> tuples;
  for (const call &c : calls)
    tuples.emplace_back(c.first_id, c.second_id, c.first_pos, c.second_pos);
  return tuples;
}

TEST(sort, typed_positions_make_the_calls_of_byte_positions) {
  const comparator comparators[] = {{"three-way", logged_three_way, false},
                                    {"never 0", logged_never_zero, true}};
  for (const comparator &c : comparators)
    for (const size_t n : element_counts)
      for (const int key_n : key_counts) {
        const unsigned seed = static_cast<unsigned>(n * 17 + 3);
        SCOPED_TRACE(::testing::Message() << c.name << ", n " << n << ", "
                                          << key_n << " keys, seed " << seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pick(0, key_n - 1);
        std::vector<int> keys(n);
        for (int &k : keys)
          k = pick(rng);
        const auto bytes = logged_run(keys, [&](uint32_t *ids, size_t count) {
          Tovra_qsort(ids, static_cast<uint32_t>(count), 4, c.fn);
        });
        const auto typed = logged_run(keys, [&](uint32_t *ids, size_t count) {
          tovra::quicksort(ids, count, typed_ids{c.fn});
        });
        ASSERT_EQ(typed.first, bytes.first);
        ASSERT_EQ(call_tuples(typed.second), call_tuples(bytes.second));
      }
}

// ---------------------------------------------------------------------------
// A comparator that never returns 0 puts every one of many equal keys on the
// same side of the pivot, so each pass peels off one element. Recursing into
// the left part would then take one stack frame per element; 20,000 of them
// do not fit in 256 KB.

constexpr size_t SMALL_STACK_BYTES = 256 * 1024;

// The learnt-clause comparator's shape, reading the activity inside the
// element: this sort makes 200 million calls, and an id lookup would make
// each of them dearer in an unoptimised build.
struct learnt {
  double activity;
  uint64_t id;
};

int activity_cmp(const void *a, const void *b) {
  const double x = static_cast<const learnt *>(a)->activity;
  const double y = static_cast<const learnt *>(b)->activity;
  return (y > x) ? 1 : -1;
}

void *sort_learnts(void *learnts) {
  auto *v = static_cast<std::vector<learnt> *>(learnts);
  Tovra_qsort(v->data(), static_cast<uint32_t>(v->size()), sizeof(learnt),
              activity_cmp);
  return nullptr;
}

TEST(sort, equal_keys_under_a_never_zero_comparator_fit_a_small_stack) {
  constexpr uint64_t n = 20000;
  std::vector<learnt> learnts;
  for (uint64_t id = 0; id < n; ++id)
    learnts.push_back({1.0, id});

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, SMALL_STACK_BYTES), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, sort_learnts, &learnts), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  std::vector<uint64_t> ids;
  for (const learnt &l : learnts)
    ids.push_back(l.id);
  std::sort(ids.begin(), ids.end());
  for (uint64_t id = 0; id < n; ++id)
    ASSERT_EQ(ids[id], id) << "not a permutation";
}

} // namespace

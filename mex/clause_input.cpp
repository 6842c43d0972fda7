/* Moving clauses from host arrays into the solver: each form is written
 * into batches of literals that SAT_clauses_new takes, in clause order. */
#include "clause_input.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "octave_cells.h"
#include "parallel.h"
#include "sat.h"
#include "signed_literals.h"

namespace {

using mex_entries::literal_var;
using mex_entries::signed_literal;
using mex_entries::with_entries;

// Past the solver's limits (SAT_VAR_MAX, SAT_CLAUSE_MAX, SAT_CLAUSE_LIT_MAX)
// it ends the process, the host with it. The clause limit counts every
// clause of the problem, learnt ones too, so passing it here promises only
// that this input alone could fit.
constexpr mwSize VAR_N_MAX = SAT_VAR_MAX;
constexpr mwSize CLAUSE_N_MAX = SAT_CLAUSE_MAX;
constexpr mwSize CLAUSE_LIT_N_MAX = SAT_CLAUSE_LIT_MAX;

bool class_integer(mxClassID c) {
  return c == mxINT8_CLASS || c == mxUINT8_CLASS || c == mxINT16_CLASS ||
         c == mxUINT16_CLASS || c == mxINT32_CLASS || c == mxUINT32_CLASS ||
         c == mxINT64_CLASS || c == mxUINT64_CLASS;
}

// Hosts store only double and logical sparse matrices; single stays out,
// since nothing asks for it and its rounding would hide wrong entries.
bool matrix_class_accepted(const mxArray *matrix) {
  const mxClassID c = mxGetClassID(matrix);
  if (mxIsSparse(matrix))
    return c == mxDOUBLE_CLASS || c == mxLOGICAL_CLASS;
  return c == mxDOUBLE_CLASS || c == mxLOGICAL_CLASS || class_integer(c);
}

// Sparse arrays are always two-dimensional; a dense array of more
// dimensions would give mxGetN the product of the trailing ones.
bool clause_matrix_valid(const mxArray *matrix) {
  return matrix_class_accepted(matrix) && !mxIsComplex(matrix) &&
         mxGetNumberOfDimensions(matrix) == 2;
}

// NaN compares unequal to 0, so a NaN entry belongs to its clause; the
// counting and the filling pass must use this one test to agree.
template <typename T> bool dense_entry_present(T x) { return x != 0; }

// Exactly 1 is the positive literal; any other present value the negative
// one, so that int8 -1 and logical true read as they look.
template <typename T> SAT_lit literal_of(mwIndex var_index, T x) {
  const SAT_lit var_lit = static_cast<SAT_lit>(2 * (var_index + 1));
  // An addition, not a branch: signs in real formulas are unpredictable.
  return var_lit + static_cast<SAT_lit>(x == 1);
}

// Entry (r, k) of the dense matrix with row_n rows sits at r + row_n * k.
template <typename T>
mwSize dense_row_lit_n(const T *values, mwSize row_n, mwSize column_n,
                       mwIndex r) {
  mwSize n = 0;
  for (mwIndex k = 0; k < column_n; ++k)
    if (dense_entry_present(values[r + row_n * k]))
      ++n;
  return n;
}

// A dense row can only be too long when the matrix is wider than the
// literal limit; then, and only then, every row is counted beforehand.
template <typename T>
bool dense_rows_fit(const T *values, mwSize row_n, mwSize column_n) {
  if (column_n <= CLAUSE_LIT_N_MAX)
    return true;
  for (mwIndex r = 0; r < row_n; ++r)
    if (dense_row_lit_n(values, row_n, column_n, r) > CLAUSE_LIT_N_MAX)
      return false;
  return true;
}

bool sparse_columns_fit(const mwIndex *jc, mwSize column_n) {
  for (mwIndex k = 0; k < column_n; ++k)
    if (jc[k + 1] - jc[k] > CLAUSE_LIT_N_MAX)
      return false;
  return true;
}

// Clauses gathered for SAT_clauses_new: a batch small enough to stay in
// the first cache levels while the solver reads it, handed over when the
// next clause might not fit. A clause longer than the batch gets a batch of
// its own size. The blocks are freed however the gateway leaves, a solver
// error's exception included.
class clause_batch {
public:
  clause_batch() = default;
  clause_batch(const clause_batch &) = delete;
  clause_batch &operator=(const clause_batch &) = delete;
  ~clause_batch() {
    std::free(lits_);
    std::free(lit_n_);
  }

  // Room for a clause of at most n literals at lits(); false when memory
  // is short.
  bool room(mwSize n) {
    if (clause_n_ == BATCH_CLAUSES || lits_n_ + n > lits_size_)
      flush();
    if (lit_n_ == nullptr) {
      lit_n_ = static_cast<uint32_t *>(
          std::malloc(size_t{BATCH_CLAUSES} * sizeof(uint32_t)));
      if (lit_n_ == nullptr)
        return false;
    }
    if (n <= lits_size_)
      return true;
    const mwSize size = n < BATCH_LITS ? BATCH_LITS : n;
    void *const block =
        std::realloc(lits_, static_cast<size_t>(size) * sizeof(SAT_lit));
    if (block == nullptr)
      return false;
    lits_ = static_cast<SAT_lit *>(block);
    lits_size_ = size;
    return true;
  }
  SAT_lit *lits() { return lits_ + lits_n_; }
  // Ends the clause of n literals written at lits().
  void clause_end(mwSize n) {
    lits_n_ += n;
    lit_n_[clause_n_++] = static_cast<uint32_t>(n);
  }
  void flush() {
    if (clause_n_ != 0)
      SAT_clauses_new(clause_n_, lit_n_, lits_, nullptr);
    clause_n_ = 0;
    lits_n_ = 0;
  }
  // Hands over the clauses written so far, as a pass that ends at a stop
  // must: everything before the stop is added, nothing after it.
  clause_pass stop() {
    flush();
    return clause_pass::stopped;
  }

private:
  // As the command line's batches (cli/solver_load.cpp): two literals a
  // clause on average before the count array is full.
  static constexpr mwSize BATCH_LITS = mwSize{1} << 13;
  static constexpr uint32_t BATCH_CLAUSES = 1u << 12;
  SAT_lit *lits_ = nullptr;
  mwSize lits_n_ = 0;
  mwSize lits_size_ = 0;
  uint32_t *lit_n_ = nullptr;
  uint32_t clause_n_ = 0;
};

// The copy goes to SAT_clauses_new in batches that take the solver about
// COPY_BATCH_SECONDS each, sized from the pace of the batch before: clauses
// it stores in parts on several threads go many times faster than units,
// which it stores one by one. Large batches make those threads' start cost
// little; the time bounds the wait of a stop.
constexpr mwIndex COPY_BATCH_FIRST = mwIndex{1} << 15;
constexpr mwIndex COPY_BATCH_MIN = mwIndex{1} << 12;
constexpr mwIndex COPY_BATCH_MAX = mwIndex{1} << 18;
constexpr double COPY_BATCH_SECONDS = 2e-3;

mwIndex copy_batch_next(mwIndex batch, double seconds) {
  // At most four times the last, so that one batch timed short by chance
  // cannot make the next one long.
  const double paced = static_cast<double>(batch) * COPY_BATCH_SECONDS /
                       (seconds > 0 ? seconds : COPY_BATCH_SECONDS / 4);
  const double most = 4.0 * static_cast<double>(batch);
  const double next = paced < most ? paced : most;
  if (next < static_cast<double>(COPY_BATCH_MIN))
    return COPY_BATCH_MIN;
  if (next > static_cast<double>(COPY_BATCH_MAX))
    return COPY_BATCH_MAX;
  return static_cast<mwIndex>(next);
}

// A row of a matrix narrower than this is read once, into room for all its
// columns; a wider one is counted first.
constexpr mwSize DENSE_ONE_PASS_WIDTH = mwSize{1} << 12;

// Bit j of the result says whether entry x[j] is present, for 64 entries.
// Bytes of an integer type are tested sixteen at a time where the vector
// instructions of every x86-64 processor are at hand, and eight to a word
// elsewhere: in such a type only 0 has all bits clear, and the high bit of
// each byte of ((w & 0x7f..) + 0x7f..) | w is set just where the byte is
// not 0; the multiplication gathers those eight bits into the top byte.
template <typename T> uint64_t present_mask(const T *x) {
  uint64_t mask = 0;
  if constexpr (std::is_integral<T>::value && sizeof(T) == 1) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (unsigned j = 0; j < 4; ++j) {
      const __m128i bytes =
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + 16 * j));
      const auto zeros =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
      mask |= static_cast<uint64_t>(~zeros & 0xffffu) << (16 * j);
    }
#else
    constexpr uint64_t low = 0x7f7f7f7f7f7f7f7fu;
    for (unsigned j = 0; j < 8; ++j) {
      uint64_t word;
      std::memcpy(&word, x + 8 * j, sizeof word);
      const uint64_t high = ((((word & low) + low) | word) & ~low) >> 7;
      mask |= ((high * 0x0102040810204080u) >> 56) << (8 * j);
    }
#endif
  } else {
    for (unsigned j = 0; j < 64; ++j)
      mask |= static_cast<uint64_t>(dense_entry_present(x[j])) << j;
  }
  return mask;
}

// The position of the lowest set bit of a mask that is not 0.
unsigned lowest_bit(uint64_t mask) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(mask));
#else
  unsigned j = 0;
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++j;
  }
  return j;
#endif
}

// Calls f(i, x[i]) for each present entry of x[0..n), in order, without a
// branch per entry: most entries of a clause matrix are 0, and which ones
// are is not predictable.
template <typename T, typename F>
void present_entries(const T *x, mwSize n, F f) {
  mwIndex i = 0;
  for (; i + 64 <= n; i += 64)
    for (uint64_t mask = present_mask(x + i); mask != 0; mask &= mask - 1) {
      const mwIndex t = i + static_cast<mwIndex>(lowest_bit(mask));
      f(t, x[t]);
    }
  for (; i < n; ++i)
    if (dense_entry_present(x[i]))
      f(i, x[i]);
}

// The literals of a stretch of rows of a dense matrix, read column by
// column: a row lies across the whole matrix, a column stretch in one
// place. Each row's literals come out in column order, as a walk along the
// row gives them. The blocks are freed however the gateway leaves.
class dense_rows {
public:
  dense_rows() = default;
  dense_rows(const dense_rows &) = delete;
  dense_rows &operator=(const dense_rows &) = delete;
  ~dense_rows() {
    std::free(lits_);
    std::free(lit_n_);
  }

  // Room for rows of var_n columns; false when memory is short.
  bool start(mwSize var_n) {
    width_ = var_n == 0 ? 1 : var_n;
    row_n_ = STRETCH_LITS / width_ < STRETCH_ROWS_MIN ? STRETCH_ROWS_MIN
                                                      : STRETCH_LITS / width_;
    lits_ = static_cast<SAT_lit *>(
        std::malloc(static_cast<size_t>(row_n_ * width_) * sizeof(SAT_lit)));
    lit_n_ = static_cast<mwSize *>(
        std::malloc(static_cast<size_t>(row_n_) * sizeof(mwSize)));
    return lits_ != nullptr && lit_n_ != nullptr;
  }
  bool started() const { return lits_ != nullptr; }
  mwSize row_n() const { return row_n_; } // rows of one stretch at most
  // Reads rows first to first + n of the matrix of clause_n rows.
  template <typename T>
  void read(const T *values, mwSize clause_n, mwSize var_n, mwIndex first,
            mwSize n) {
    SAT_lit *const lits = lits_;
    mwSize *const lit_n = lit_n_;
    const mwSize width = width_;
    for (mwIndex i = 0; i < n; ++i)
      lit_n[i] = 0;
    for (mwIndex k = 0; k < var_n; ++k)
      present_entries(values + first + clause_n * k, n, [&](mwIndex i, T x) {
        lits[i * width + lit_n[i]++] = literal_of(k, x);
      });
  }
  const SAT_lit *lits(mwIndex i) const { return lits_ + i * width_; }
  mwSize lit_n(mwIndex i) const { return lit_n_[i]; }

private:
  // Literals a stretch has room for: it stays in the second cache level;
  // but at least 64 rows, a mask of present_entries, for a wide matrix.
  static constexpr mwSize STRETCH_LITS = mwSize{1} << 16;
  static constexpr mwSize STRETCH_ROWS_MIN = 64;
  SAT_lit *lits_ = nullptr;
  mwSize *lit_n_ = nullptr;
  mwSize width_ = 0;
  mwSize row_n_ = 0;
};

// Matrices in rounds ----------------------------------------------------
//
// A sparse or narrow dense matrix goes over in rounds: each round's
// clauses are read into the round's buffers, on several threads when they
// are many, and handed to SAT_clauses_new in one call, which stores a long
// one in parts as well. Rounds are sized as the copy's batches are, from
// the pace of the one before (copy_batch_next), and the stop is asked
// between them.

// The first round is short, so that a stop already due is seen after few
// clauses; later rounds grow at most fourfold each.
constexpr mwIndex ROUND_FIRST = COPY_BATCH_MIN;
// A round holds at most this many literals, or one clause; a dense round
// has room for this many entries.
constexpr mwSize ROUND_LITS_MAX = mwSize{1} << 22;
// Below this many literals or entries, a round is read on the caller's
// thread: starting the others would cost more than it saves.
constexpr uint64_t ROUND_PARTS_MIN = uint64_t{1} << 16;

// The buffers of one round, kept for the next. Freed however the gateway
// leaves.
class clause_round {
public:
  clause_round() = default;
  clause_round(const clause_round &) = delete;
  clause_round &operator=(const clause_round &) = delete;
  ~clause_round() {
    std::free(lits_);
    std::free(lit_n_);
  }
  // Room for clause_n clauses and lit_n literals; false when memory is
  // short. What the buffers held is lost.
  bool room(mwSize clause_n, mwSize lit_n) {
    return buffer_fit(lit_n_, lit_n_size_, clause_n) &&
           buffer_fit(lits_, lits_size_, lit_n);
  }
  uint32_t *lit_n() const { return lit_n_; }
  SAT_lit *lits() const { return lits_; }

private:
  template <typename E>
  static bool buffer_fit(E *&buffer, mwSize &size, mwSize n) {
    if (buffer != nullptr && n <= size)
      return true;
    std::free(buffer);
    size = n;
    // A block even for nothing: null means memory ran short.
    buffer =
        static_cast<E *>(std::malloc(static_cast<size_t>(n) * sizeof(E) + 1));
    return buffer != nullptr;
  }
  uint32_t *lit_n_ = nullptr;
  mwSize lit_n_size_ = 0;
  SAT_lit *lits_ = nullptr;
  mwSize lits_size_ = 0;
};

using round_clock = std::chrono::steady_clock;

double seconds_since(round_clock::time_point start) {
  return std::chrono::duration<double>(round_clock::now() - start).count();
}

// Rows first to end of a dense matrix, read by parts of them at once, each
// part's literals written from its first row's place in room for width
// entries a row, then moved to follow those of the part before.
template <typename T> struct dense_round {
  const T *values;
  mwSize clause_n;
  mwSize var_n;
  mwSize width;
  mwIndex first;
  mwIndex part_first[tovra::PARALLEL_PARTS_MAX + 1];
  dense_rows *rows; // one for each part
  uint32_t *lit_n;
  SAT_lit *lits;
  mwSize part_lit_n[tovra::PARALLEL_PARTS_MAX];
};

template <typename T>
void dense_part_read(void *data, uint32_t part, uint32_t) {
  dense_round<T> &round = *static_cast<dense_round<T> *>(data);
  dense_rows &rows = round.rows[part];
  const mwIndex end = round.part_first[part + 1];
  SAT_lit *const start =
      round.lits + (round.part_first[part] - round.first) * round.width;
  SAT_lit *out = start;
  for (mwIndex r = round.part_first[part]; r < end; r += rows.row_n()) {
    const mwSize n = end - r < rows.row_n() ? end - r : rows.row_n();
    rows.read(round.values, round.clause_n, round.var_n, r, n);
    for (mwIndex i = 0; i < n; ++i) {
      const mwSize t = rows.lit_n(i);
      if (t != 0)
        std::memcpy(out, rows.lits(i),
                    static_cast<size_t>(t) * sizeof(SAT_lit));
      out += t;
      round.lit_n[r + i - round.first] = static_cast<uint32_t>(t);
    }
  }
  round.part_lit_n[part] = static_cast<mwSize>(out - start);
}

// Reads rows first to end into the round's buffers; false when memory for
// the parts' stretches is short.
template <typename T>
bool dense_round_read(dense_round<T> &round, mwIndex end) {
  const mwSize n = end - round.first;
  const uint32_t parts = tovra::parallel_parts(
      static_cast<uint64_t>(n) * round.var_n, ROUND_PARTS_MIN);
  for (uint32_t p = 0; p < parts; ++p)
    if (!round.rows[p].started() && !round.rows[p].start(round.var_n))
      return false;
  for (uint32_t p = 0; p <= parts; ++p)
    round.part_first[p] = round.first + n * p / parts;
  tovra::parallel_run(parts, dense_part_read<T>, &round);
  SAT_lit *to = round.lits + round.part_lit_n[0];
  for (uint32_t p = 1; p < parts; ++p) {
    const SAT_lit *const from =
        round.lits + (round.part_first[p] - round.first) * round.width;
    if (round.part_lit_n[p] != 0)
      std::memmove(to, from,
                   static_cast<size_t>(round.part_lit_n[p]) * sizeof(SAT_lit));
    to += round.part_lit_n[p];
  }
  return true;
}

// The entries present in a dense matrix, counted in parts on several
// threads: the literals of its clauses, for SAT_clauses_reserve.
template <typename T> struct dense_count {
  const T *values;
  uint64_t n;
  uint64_t part_present[tovra::PARALLEL_PARTS_MAX];
};

unsigned bits_set(uint64_t mask) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_popcountll(mask));
#else
  unsigned n = 0;
  for (; mask != 0; mask &= mask - 1)
    ++n;
  return n;
#endif
}

template <typename T>
void dense_part_count(void *data, uint32_t part, uint32_t parts) {
  dense_count<T> &count = *static_cast<dense_count<T> *>(data);
  const uint64_t begin = count.n * part / parts;
  const uint64_t end = count.n * (part + 1) / parts;
  const T *const x = count.values;
  uint64_t present = 0;
  uint64_t i = begin;
  for (; i + 64 <= end; i += 64)
    present += bits_set(present_mask(x + i));
  for (; i < end; ++i)
    present += dense_entry_present(x[i]) ? 1u : 0u;
  count.part_present[part] = present;
}

// Bytes of entries counted in a stretch between two questions to the stop.
constexpr uint64_t COUNT_STRETCH_BYTES = uint64_t{1} << 26;
// Fewer clauses than this take too little room in the arena for the hint
// to pay for the count.
constexpr mwSize DENSE_RESERVE_CLAUSES_MIN = mwSize{1} << 16;

// Counts the matrix's literals and gives SAT_clauses_reserve the room of
// its clauses; false when a stop came first.
template <typename T>
bool dense_room_reserved(const T *values, mwSize clause_n, mwSize var_n,
                         stop_poll &poll) {
  if (clause_n < DENSE_RESERVE_CLAUSES_MIN)
    return true;
  const uint64_t entries = static_cast<uint64_t>(clause_n) * var_n;
  const uint64_t stretch = COUNT_STRETCH_BYTES / sizeof(T);
  uint64_t present = 0;
  for (uint64_t first = 0; first < entries; first += stretch) {
    if (first != 0 && poll.due_now())
      return false;
    dense_count<T> count{values + first,
                         entries - first < stretch ? entries - first : stretch,
                         {}};
    const uint32_t parts = tovra::parallel_parts(count.n, ROUND_PARTS_MIN);
    tovra::parallel_run(parts, dense_part_count<T>, &count);
    for (uint32_t p = 0; p < parts; ++p)
      present += count.part_present[p];
  }
  SAT_clauses_reserve(clause_n, present);
  return true;
}

// A narrow matrix: rows are read in stretches, column by column.
template <typename T>
clause_pass clauses_add_dense_narrow(const T *values, mwSize clause_n,
                                     mwSize var_n, stop_poll &poll) {
  dense_rows rows[tovra::PARALLEL_PARTS_MAX];
  const mwSize width = var_n == 0 ? 1 : var_n;
  const mwSize rows_max = ROUND_LITS_MAX / width;
  clause_round buffers;
  dense_round<T> round{values, clause_n, var_n,   width,   0,
                       {},     rows,     nullptr, nullptr, {}};
  if (!dense_room_reserved(values, clause_n, var_n, poll))
    return clause_pass::stopped;
  mwIndex batch = ROUND_FIRST;
  while (round.first < clause_n) {
    if (round.first != 0 && poll.due_now())
      return clause_pass::stopped;
    const mwSize n_wanted = batch < rows_max ? batch : rows_max;
    const mwSize n =
        clause_n - round.first < n_wanted ? clause_n - round.first : n_wanted;
    if (!buffers.room(n, n * width))
      return clause_pass::failed;
    const round_clock::time_point start = round_clock::now();
    round.lit_n = buffers.lit_n();
    round.lits = buffers.lits();
    if (!dense_round_read(round, round.first + n))
      return clause_pass::failed;
    SAT_clauses_new(static_cast<uint32_t>(n), round.lit_n, round.lits, nullptr);
    batch = copy_batch_next(batch, seconds_since(start));
    round.first += n;
  }
  return clause_pass::done;
}

template <typename T>
clause_pass clauses_add_dense(const T *values, mwSize clause_n, mwSize var_n,
                              stop_poll &poll) {
  if (var_n <= DENSE_ONE_PASS_WIDTH)
    return clauses_add_dense_narrow(values, clause_n, var_n, poll);
  clause_batch batch;
  for (mwIndex r = 0; r < clause_n; ++r) {
    if (poll.due(var_n))
      return batch.stop();
    const mwSize n = dense_row_lit_n(values, clause_n, var_n, r);
    if (!batch.room(n))
      return clause_pass::failed;
    SAT_lit *const lits = batch.lits();
    mwSize t = 0;
    for (mwIndex k = 0; k < var_n; ++k) {
      const T x = values[r + clause_n * k];
      if (dense_entry_present(x))
        lits[t++] = literal_of(k, x);
    }
    batch.clause_end(t);
  }
  batch.flush();
  return clause_pass::done;
}

// Clauses first to end of a sparse matrix, read by parts of them at once.
template <typename T> struct sparse_round {
  const mwIndex *jc;
  const mwIndex *ir;
  const T *values;
  mwIndex first;
  mwIndex end;
  uint32_t *lit_n;
  SAT_lit *lits;
};

// Every stored entry belongs to its clause, whatever its value: a stored
// 0.0 gives a negative literal like any value other than 1.0.
template <typename T>
void sparse_part_read(void *data, uint32_t part, uint32_t parts) {
  const sparse_round<T> &round = *static_cast<const sparse_round<T> *>(data);
  const mwIndex *const jc = round.jc;
  const mwSize n = round.end - round.first;
  const mwIndex begin = round.first + n * part / parts;
  const mwIndex end = round.first + n * (part + 1) / parts;
  for (mwIndex k = begin; k < end; ++k)
    round.lit_n[k - round.first] = static_cast<uint32_t>(jc[k + 1] - jc[k]);
  const mwIndex base = jc[round.first];
  for (mwIndex t = jc[begin]; t < jc[end]; ++t)
    round.lits[t - base] = literal_of(round.ir[t], round.values[t]);
}

// The end of the round from clause first, of at most batch clauses: as
// many as ROUND_LITS_MAX literals hold, one at least.
mwIndex sparse_round_end(const mwIndex *jc, mwSize clause_n, mwIndex first,
                         mwIndex batch) {
  mwIndex end = clause_n - first < batch ? clause_n : first + batch;
  if (jc[end] - jc[first] > ROUND_LITS_MAX) {
    const mwIndex *const beyond = std::upper_bound(jc + first + 1, jc + end + 1,
                                                   jc[first] + ROUND_LITS_MAX);
    end = static_cast<mwIndex>(beyond - jc) - 1;
    if (end == first)
      end = first + 1;
  }
  return end;
}

template <typename T>
clause_pass clauses_add_sparse(const mwIndex *jc, const mwIndex *ir,
                               const T *values, mwSize clause_n,
                               stop_poll &poll) {
  clause_round buffers;
  sparse_round<T> round{jc, ir, values, 0, 0, nullptr, nullptr};
  mwIndex batch = ROUND_FIRST;
  while (round.first < clause_n) {
    if (round.first != 0 && poll.due_now())
      return clause_pass::stopped;
    round.end = sparse_round_end(jc, clause_n, round.first, batch);
    const mwSize lit_n = jc[round.end] - jc[round.first];
    if (!buffers.room(round.end - round.first, lit_n))
      return clause_pass::failed;
    const round_clock::time_point start = round_clock::now();
    round.lit_n = buffers.lit_n();
    round.lits = buffers.lits();
    tovra::parallel_run(
        tovra::parallel_parts(static_cast<uint64_t>(lit_n), ROUND_PARTS_MIN),
        sparse_part_read<T>, &round);
    SAT_clauses_new(static_cast<uint32_t>(round.end - round.first), round.lit_n,
                    round.lits, nullptr);
    batch = copy_batch_next(batch, seconds_since(start));
    round.first = round.end;
  }
  return clause_pass::done;
}

// Cell arrays ----------------------------------------------------------

// A clause of a cell array: a real, full, double or integer vector (or an
// empty array, the empty clause). Logical vectors are refused: true would
// read as variable 1.
//
// The shape is asked last, and not at all for the most common clause, a
// single literal: Octave works out an element's dimensions on the first
// question about them, the dearest step of checking a unit clause. A
// one-element array is 1x1 in every host, which drops trailing singleton
// dimensions.
bool cell_clause_valid(const mxArray *clause) {
  if (clause == nullptr || mxIsSparse(clause) || mxIsComplex(clause))
    return false;
  const mxClassID c = mxGetClassID(clause);
  if (c != mxDOUBLE_CLASS && !class_integer(c))
    return false;
  const mwSize n = mxGetNumberOfElements(clause);
  if (n == 1)
    return true;
  return mxGetNumberOfDimensions(clause) == 2 &&
         (n == 0 || mxGetM(clause) == 1 || mxGetN(clause) == 1);
}

void cell_clause_refuse(mwIndex clause) {
  mexErrMsgIdAndTxt("sat_solver:cell",
                    "\n\r clause %llu of the cell array must be a real "
                    "double or integer vector of literals",
                    static_cast<unsigned long long>(clause + 1));
}

void cell_literal_refuse(mwIndex clause, mwIndex entry) {
  mexErrMsgIdAndTxt("sat_solver:literal",
                    "\n\r clause %llu, entry %llu : a literal must be a "
                    "nonzero integer from -1073741823 to 1073741823",
                    static_cast<unsigned long long>(clause + 1),
                    static_cast<unsigned long long>(entry + 1));
}

// The checking pass over a cell array: every clause and every literal,
// and the largest variable. Raises the error and returns failed at the
// first fault.
clause_pass cell_clause_size_refuse() {
  mexErrMsgIdAndTxt("sat_solver:size", "\n\r too many literals in a "
                                       "clause : at most 134217727");
  return clause_pass::failed;
}

// The outcome of Octave's own reader, raised as the walk below raises it.
clause_pass cell_fault_raise(const cell_fault &fault) {
  switch (fault.what) {
  case cell_fault::kind::none:
    return clause_pass::done;
  case cell_fault::kind::clause:
    cell_clause_refuse(static_cast<mwIndex>(fault.clause));
    return clause_pass::failed;
  case cell_fault::kind::size:
    return cell_clause_size_refuse();
  case cell_fault::kind::literal:
    cell_literal_refuse(static_cast<mwIndex>(fault.clause),
                        static_cast<mwIndex>(fault.entry));
    return clause_pass::failed;
  case cell_fault::kind::stopped:
    return clause_pass::stopped;
  }
  return clause_pass::failed;
}

clause_pass cell_clauses_accepted(const mxArray *cells, mwSize *var_n,
                                  stop_poll &poll, clause_copy *copy) {
  uint64_t read_largest = 0;
  cell_fault fault;
  if (octave_cells_checked(cells, CLAUSE_LIT_N_MAX, poll, copy, &read_largest,
                           &fault)) {
    *var_n = static_cast<mwSize>(read_largest);
    return cell_fault_raise(fault);
  }
  const mwSize clause_n = mxGetNumberOfElements(cells);
  if (copy != nullptr)
    copy->start(clause_n);
  mwSize largest = 0;
  for (mwIndex i = 0; i < clause_n; ++i) {
    const mxArray *const clause = mxGetCell(cells, i);
    if (!cell_clause_valid(clause)) {
      cell_clause_refuse(i);
      return clause_pass::failed;
    }
    const mwSize n = mxGetNumberOfElements(clause);
    if (n > CLAUSE_LIT_N_MAX)
      return cell_clause_size_refuse();
    if (poll.due(n))
      return clause_pass::stopped;
    SAT_lit *const out = copy != nullptr ? copy->clause_room(n) : nullptr;
    mwIndex bad = n;
    with_entries(clause, [&](const auto *lits) {
      for (mwIndex t = 0; t < n && bad == n; ++t) {
        const mwSize var = literal_var(lits[t]);
        if (var == 0)
          bad = t;
        else if (var > largest)
          largest = var;
        if (out != nullptr)
          out[t] =
              static_cast<SAT_lit>(2 * var) + static_cast<SAT_lit>(lits[t] > 0);
      }
      return true;
    });
    if (bad != n) {
      cell_literal_refuse(i, bad);
      return clause_pass::failed;
    }
  }
  *var_n = largest;
  return clause_pass::done;
}

// As clauses_add_cell, from the copy the check made: the same clauses in
// the same order, with the stop asked between batches.
clause_pass clauses_add_copied(const clause_copy &copy, mwSize clause_n,
                               stop_poll &poll) {
  const uint32_t *const lit_n = copy.lit_n();
  const SAT_lit *lits = copy.lits();
  mwIndex batch = COPY_BATCH_FIRST;
  for (mwIndex i = 0; i < clause_n;) {
    if (i != 0 && poll.due_now())
      return clause_pass::stopped;
    const mwIndex end = clause_n - i < batch ? clause_n : i + batch;
    const auto start = std::chrono::steady_clock::now();
    SAT_clauses_new(static_cast<uint32_t>(end - i), lit_n + i, lits, nullptr);
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    batch = copy_batch_next(batch, took.count());
    for (; i < end; ++i)
      lits += lit_n[i];
  }
  return clause_pass::done;
}

clause_pass clauses_add_cell(const mxArray *cells, mwSize clause_n,
                             stop_poll &poll) {
  clause_batch batch;
  for (mwIndex i = 0; i < clause_n; ++i) {
    const mxArray *const clause = mxGetCell(cells, i);
    const mwSize n = mxGetNumberOfElements(clause);
    if (poll.due(n))
      return batch.stop();
    if (!batch.room(n))
      return clause_pass::failed;
    SAT_lit *const lits = batch.lits();
    with_entries(clause, [&](const auto *values) {
      for (mwIndex t = 0; t < n; ++t)
        lits[t] = signed_literal(values[t]);
      return true;
    });
    batch.clause_end(n);
  }
  batch.flush();
  return clause_pass::done;
}

bool size_refuse(const char *text) {
  mexErrMsgIdAndTxt("sat_solver:size", "%s", text);
  return false;
}

clause_pass cell_input_accepted(const mxArray *cells, clause_input *input,
                                const clause_stop &stop, clause_copy *copy) {
  const mwSize clause_n = mxGetNumberOfElements(cells);
  if (clause_n > CLAUSE_N_MAX) {
    size_refuse("\n\r too many clauses : at most 1073741823");
    return clause_pass::failed;
  }
  mwSize var_n = 0;
  stop_poll poll(stop);
  const clause_pass pass = cell_clauses_accepted(cells, &var_n, poll, copy);
  if (pass != clause_pass::done)
    return pass;
  *input = {cells, clause_form::cell, mxCELL_CLASS, var_n, clause_n};
  return clause_pass::done;
}

// mxGetM and mxGetN give size_t on every host, while mwSize is the host's
// own index width (signed in Octave); sizes are held as mwSize throughout.
bool matrix_input_accepted(const mxArray *matrix, clause_input *input) {
  if (!clause_matrix_valid(matrix)) {
    mexErrMsgIdAndTxt("sat_solver:matrix",
                      "\n\r clause matrix must be a real double, logical or "
                      "integer matrix, dense or sparse, or a cell array of "
                      "clauses");
    return false;
  }
  const bool sparse = mxIsSparse(matrix);
  const mwSize row_n = static_cast<mwSize>(mxGetM(matrix));
  const mwSize column_n = static_cast<mwSize>(mxGetN(matrix));
  // Dense: one clause per row, one variable per column. Sparse: one
  // variable per row, one clause per column.
  *input = {matrix, sparse ? clause_form::sparse : clause_form::dense,
            mxGetClassID(matrix), sparse ? row_n : column_n,
            sparse ? column_n : row_n};
  if (input->var_n > VAR_N_MAX)
    return size_refuse("\n\r too many variables : at most 1073741823");
  if (input->clause_n > CLAUSE_N_MAX)
    return size_refuse("\n\r too many clauses : at most 1073741823");
  const bool fit =
      sparse ? sparse_columns_fit(mxGetJc(matrix), input->clause_n)
             : with_entries(matrix, [&](const auto *values) {
                 return dense_rows_fit(values, input->clause_n, input->var_n);
               });
  if (!fit)
    return size_refuse(
        "\n\r too many literals in a clause : at most 134217727");
  return true;
}

} // namespace

clause_pass clause_input_checked(const mxArray *array, clause_input *input,
                                 const clause_stop &stop, clause_copy *copy) {
  if (mxIsCell(array))
    return cell_input_accepted(array, input, stop, copy);
  return matrix_input_accepted(array, input) ? clause_pass::done
                                             : clause_pass::failed;
}

bool clause_input_accepted(const mxArray *array, clause_input *input) {
  return clause_input_checked(array, input, clause_stop{}, nullptr) ==
         clause_pass::done;
}

clause_pass clauses_add(const clause_input &input, const clause_stop &stop,
                        const clause_copy *copy) {
  const mxArray *const array = input.array;
  stop_poll poll(stop);
  clause_pass pass = clause_pass::failed;
  switch (input.form) {
  case clause_form::cell:
    if (copy != nullptr && copy->whole()) {
      SAT_clauses_reserve(input.clause_n, copy->lits_n());
      return clauses_add_copied(*copy, input.clause_n, poll);
    }
    return clauses_add_cell(array, input.clause_n, poll);
  case clause_form::sparse:
    // Stored zeros are no literals: the count is at most the clauses'.
    SAT_clauses_reserve(input.clause_n, mxGetJc(array)[input.clause_n]);
    with_entries(array, [&](const auto *values) {
      pass = clauses_add_sparse(mxGetJc(array), mxGetIr(array), values,
                                input.clause_n, poll);
      return true;
    });
    return pass;
  case clause_form::dense:
    with_entries(array, [&](const auto *values) {
      pass = clauses_add_dense(values, input.clause_n, input.var_n, poll);
      return true;
    });
    return pass;
  }
  return pass;
}

clause_copy::~clause_copy() { drop(); }

void clause_copy::drop() {
  std::free(lits_);
  std::free(lit_n_);
  lits_ = nullptr;
  lit_n_ = nullptr;
  whole_ = false;
}

void clause_copy::start(uint64_t clause_n) {
  drop();
  lit_n_ = static_cast<uint32_t *>(
      std::malloc(static_cast<size_t>(clause_n) * sizeof(uint32_t) + 1));
  whole_ = lit_n_ != nullptr;
  clause_n_ = 0;
  lits_n_ = 0;
  lits_size_ = 0;
}

SAT_lit *clause_copy::lits_room(uint64_t n) {
  if (!whole_)
    return nullptr;
  const size_t need = lits_n_ + static_cast<size_t>(n);
  // A buffer even for no literals: null means the copy is dropped.
  if (need > lits_size_ || lits_ == nullptr) {
    size_t size = lits_size_ == 0 ? size_t{1} << 16 : lits_size_;
    while (size < need)
      size *= 2;
    void *const block = std::realloc(lits_, size * sizeof(SAT_lit));
    if (block == nullptr) {
      drop();
      return nullptr;
    }
    lits_ = static_cast<SAT_lit *>(block);
    lits_size_ = size;
  }
  return lits_ + lits_n_;
}

void clause_copy::lits_reserve(uint64_t n) {
  const size_t need = lits_n_ + static_cast<size_t>(n);
  if (!whole_ || need <= lits_size_)
    return;
  void *const block = std::realloc(lits_, need * sizeof(SAT_lit));
  if (block == nullptr)
    return;
  lits_ = static_cast<SAT_lit *>(block);
  lits_size_ = need;
}

void clause_copy::taken(uint64_t clause_n, uint64_t n) {
  clause_n_ += clause_n;
  lits_n_ += static_cast<size_t>(n);
}

SAT_lit *clause_copy::clause_room(uint64_t n) {
  SAT_lit *const room = lits_room(n);
  if (room == nullptr)
    return nullptr;
  lit_n_[clause_n_] = static_cast<uint32_t>(n);
  taken(1, n);
  return room;
}

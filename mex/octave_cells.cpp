/* The cells of a clause array as octave_values: see octave_cells.h. Each
 * test below answers what the MEX call it stands for answers for the same
 * element (Octave's mex layer asks the octave_value the same questions):
 * mxIsSparse, mxIsComplex, mxGetClassID (the class), the element
 * count, the dimensions, and the entries in their own type. */
#if defined(TOVRA_OCTAVE_CELLS)
#include "octave_cells.h"

#include <octave/Cell.h>
#include <octave/mxarray.h>
#include <octave/oct.h>
#include <octave/ov-int16.h>
#include <octave/ov-int32.h>
#include <octave/ov-int64.h>
#include <octave/ov-int8.h>
#include <octave/ov-re-mat.h>
#include <octave/ov-uint16.h>
#include <octave/ov-uint32.h>
#include <octave/ov-uint64.h>
#include <octave/ov-uint8.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "literal_rule.h"
#include "parallel.h"

namespace {

enum class entry_type {
  none, // refused: logical, single, char, containers, objects
  float64,
  int8,
  uint8,
  int16,
  uint16,
  int32,
  uint32,
  int64,
  uint64
};

// mxGetClassID goes by the class name, which Octave builds as a string:
// the built-in type says the same without the allocation, and the name is
// asked only of values without one (objects).
entry_type entry_type_by_name(const octave_value &clause) {
  const std::string name = clause.class_name();
  static const struct {
    const char *name;
    entry_type type;
  } types[] = {{"double", entry_type::float64}, {"int8", entry_type::int8},
               {"uint8", entry_type::uint8},    {"int16", entry_type::int16},
               {"uint16", entry_type::uint16},  {"int32", entry_type::int32},
               {"uint32", entry_type::uint32},  {"int64", entry_type::int64},
               {"uint64", entry_type::uint64}};
  for (const auto &t : types)
    if (name == t.name)
      return t.type;
  return entry_type::none;
}

entry_type entry_type_of(const octave_value &clause) {
  switch (clause.builtin_type()) {
  case btyp_double:
    return entry_type::float64;
  case btyp_int8:
    return entry_type::int8;
  case btyp_uint8:
    return entry_type::uint8;
  case btyp_int16:
    return entry_type::int16;
  case btyp_uint16:
    return entry_type::uint16;
  case btyp_int32:
    return entry_type::int32;
  case btyp_uint32:
    return entry_type::uint32;
  case btyp_int64:
    return entry_type::int64;
  case btyp_uint64:
    return entry_type::uint64;
  case btyp_unknown:
    return entry_type_by_name(clause);
  default:
    return entry_type::none;
  }
}

// The dimensions of a full matrix of value class M, which it lends: asked
// of the octave_value, they come as a copy, an allocation and a release
// for each clause. Null for a value of any other kind.
template <typename M> const dim_vector *dims_lent(const octave_value &clause) {
  if (clause.type_id() != M::static_type_id())
    return nullptr;
  return &static_cast<const M &>(clause.get_rep()).matrix_ref().dims();
}

const dim_vector *full_matrix_dims(const octave_value &clause,
                                   entry_type type) {
  switch (type) {
  case entry_type::float64:
    return dims_lent<octave_matrix>(clause);
  case entry_type::int8:
    return dims_lent<octave_int8_matrix>(clause);
  case entry_type::uint8:
    return dims_lent<octave_uint8_matrix>(clause);
  case entry_type::int16:
    return dims_lent<octave_int16_matrix>(clause);
  case entry_type::uint16:
    return dims_lent<octave_uint16_matrix>(clause);
  case entry_type::int32:
    return dims_lent<octave_int32_matrix>(clause);
  case entry_type::uint32:
    return dims_lent<octave_uint32_matrix>(clause);
  case entry_type::int64:
    return dims_lent<octave_int64_matrix>(clause);
  case entry_type::uint64:
    return dims_lent<octave_uint64_matrix>(clause);
  case entry_type::none:
    break;
  }
  return nullptr;
}

// The shape rule of cell_clause_valid for an array of n != 1 elements:
// a two-dimensional vector, or empty. Two or three elements in two
// dimensions are a vector whatever the dimensions, so these are not read:
// they lie in a block of their own, one more place in memory for each
// clause of the commonest lengths.
bool dims_clause_shaped(const dim_vector &dims, octave_idx_type n) {
  return dims.ndims() == 2 && (n <= 3 || dims(0) == 1 || dims(1) == 1);
}

// As cell_clause_valid: a one-element array is 1x1, any other must be a
// two-dimensional vector or empty. Octave copies the dimensions out of a
// value on each question about them, so they are asked once, and not at
// all of a single literal or of a full matrix, which lends its own.
bool clause_shape_valid(const octave_value &clause, entry_type type,
                        octave_idx_type n) {
  if (n == 1)
    return true;
  if (const dim_vector *const lent = full_matrix_dims(clause, type))
    return dims_clause_shaped(*lent, n);
  if (clause.ndims() != 2)
    return false;
  const dim_vector dims = clause.dims();
  return n == 0 || dims(0) == 1 || dims(1) == 1;
}

// Every entry of one clause: the index of the first bad one, or n. The
// literal of a good one goes to out when out is not null.
template <typename T>
uint64_t entries_read(const T *values, uint64_t n, SAT_lit *out,
                      uint64_t *largest) {
  for (uint64_t t = 0; t < n; ++t) {
    const uint64_t var = literal_rule::literal_magnitude(values[t]);
    if (var == 0)
      return t;
    if (var > *largest)
      *largest = var;
    if (out != nullptr)
      out[t] =
          static_cast<SAT_lit>(2 * var) + static_cast<SAT_lit>(values[t] > 0);
  }
  return n;
}

// The entries of a clause whose elements are T (double, or the value type
// of an octave_int, a T in a class of the same layout). Full matrices and
// scalars lend their storage, as they do to mxGetData; any other kind of
// value (a range, a lazy index, a diagonal matrix) is read as the full
// array of its class, A.
template <typename T, typename F>
uint64_t typed_entries_read(const octave_value &clause, F full, uint64_t n,
                            SAT_lit *out, uint64_t *largest) {
  if (const void *const data = clause.mex_get_data())
    return entries_read(static_cast<const T *>(data), n, out, largest);
  const auto values = full(clause);
  static_assert(sizeof(*values.data()) == sizeof(T),
                "an element holds its value alone");
  return entries_read(reinterpret_cast<const T *>(values.data()), n, out,
                      largest);
}

#define TOVRA_FULL(method)                                                     \
  [](const octave_value &value) { return value.method(); }

uint64_t clause_entries_read(const octave_value &clause, entry_type type,
                             uint64_t n, SAT_lit *out, uint64_t *largest) {
  switch (type) {
  case entry_type::float64:
    return typed_entries_read<double>(clause, TOVRA_FULL(array_value), n, out,
                                      largest);
  case entry_type::int8:
    return typed_entries_read<int8_t>(clause, TOVRA_FULL(int8_array_value), n,
                                      out, largest);
  case entry_type::uint8:
    return typed_entries_read<uint8_t>(clause, TOVRA_FULL(uint8_array_value), n,
                                       out, largest);
  case entry_type::int16:
    return typed_entries_read<int16_t>(clause, TOVRA_FULL(int16_array_value), n,
                                       out, largest);
  case entry_type::uint16:
    return typed_entries_read<uint16_t>(clause, TOVRA_FULL(uint16_array_value),
                                        n, out, largest);
  case entry_type::int32:
    return typed_entries_read<int32_t>(clause, TOVRA_FULL(int32_array_value), n,
                                       out, largest);
  case entry_type::uint32:
    return typed_entries_read<uint32_t>(clause, TOVRA_FULL(uint32_array_value),
                                        n, out, largest);
  case entry_type::int64:
    return typed_entries_read<int64_t>(clause, TOVRA_FULL(int64_array_value), n,
                                       out, largest);
  case entry_type::uint64:
    return typed_entries_read<uint64_t>(clause, TOVRA_FULL(uint64_array_value),
                                        n, out, largest);
  case entry_type::none:
    break;
  }
  return 0;
}

#undef TOVRA_FULL

// The matrix of a clause that is a full real double matrix, the commonest
// kind (num2cell makes one of each row); null for any other. Such a value
// answers every question of the walk from its matrix, with one look at its
// type where the value's own answers take six indirect calls.
const NDArray *full_double_matrix(const octave_value &clause) {
  if (clause.type_id() != octave_matrix::static_type_id())
    return nullptr;
  return &static_cast<const octave_matrix &>(clause.get_rep()).matrix_ref();
}

// The shape rule for a full double clause, from its matrix.
bool full_clause_shaped(const NDArray &full) {
  const octave_idx_type n = full.numel();
  return n == 1 || dims_clause_shaped(full.dims(), n);
}

// What the walk learns of one clause before its entries: the type of its
// entries (none when it is no clause), their count, and the matrix of a
// full double clause.
struct clause_seen {
  entry_type type;
  uint64_t n;
  const NDArray *full;
};

clause_seen clause_seen_of(const octave_value &clause) {
  if (const NDArray *const full = full_double_matrix(clause))
    return {full_clause_shaped(*full) ? entry_type::float64 : entry_type::none,
            static_cast<uint64_t>(full->numel()), full};
  const entry_type type = clause.issparse() || clause.iscomplex()
                              ? entry_type::none
                              : entry_type_of(clause);
  const octave_idx_type n = clause.numel();
  const bool shaped =
      type != entry_type::none && clause_shape_valid(clause, type, n);
  return {shaped ? type : entry_type::none, static_cast<uint64_t>(n), nullptr};
}

// The walk over a large array of full double clauses, the kind num2cell
// makes, runs on several threads: reaching each cell's value and then its
// entries is a miss or two in memory far larger than the caches, and one
// thread has only so many misses in flight. The parts read only: no
// octave_value is copied, so no count of references changes. They take the
// cells in rounds, with the stop asked between rounds; a round's clauses are
// first measured, so that each part knows where its literals go in the copy,
// and then read. A part ends its stretch at the first clause of another
// kind or with a fault; the clauses before the first such end are taken,
// and the walk of each cell in turn goes on from there, to raise the fault
// or to read the other kinds.

// Clauses of a round: a millisecond or two of the walk on the threads,
// and few enough starts of them.
constexpr octave_idx_type CELL_ROUND = octave_idx_type{1} << 19;
// Fewer clauses than this are walked by the caller's thread alone.
constexpr uint64_t CELL_PARTS_MIN = uint64_t{1} << 15;

struct cell_part {
  octave_idx_type begin;
  octave_idx_type end; // the first clause it did not take
  uint64_t lits;       // literals of its clauses before end
  uint64_t offset;     // of its first literal from the round's first
  uint64_t largest;
};

struct cell_round {
  const Cell *clauses;
  uint64_t clause_limit;
  octave_idx_type begin;
  octave_idx_type end;
  uint32_t *lit_n;        // the copy's count slots, from begin
  const double **entries; // each clause's entries, from begin
  SAT_lit *lits;          // the copy's room for the round's literals
  cell_part part[tovra::PARALLEL_PARTS_MAX];
};

// The end of part p's stretch of the round, and the start of the next.
octave_idx_type cell_stretch_end(const cell_round &round, uint32_t p,
                                 uint32_t parts) {
  return round.begin + (round.end - round.begin) * (p + 1) /
                           static_cast<octave_idx_type>(parts);
}

// A full double clause of a good shape and size, else null.
const NDArray *cell_clause_fast(const octave_value &clause,
                                uint64_t clause_limit) {
  const NDArray *const full = full_double_matrix(clause);
  if (full == nullptr || !full_clause_shaped(*full))
    return nullptr;
  return static_cast<uint64_t>(full->numel()) <= clause_limit ? full : nullptr;
}

void cell_part_measure(void *data, uint32_t p, uint32_t parts) {
  cell_round &round = *static_cast<cell_round *>(data);
  cell_part &part = round.part[p];
  part.begin = p == 0 ? round.begin : cell_stretch_end(round, p - 1, parts);
  const octave_idx_type end = cell_stretch_end(round, p, parts);
  // The counts live in locals until the end: the parts' records share
  // cache lines.
  const Cell &clauses = *round.clauses;
  uint32_t *const lit_n = round.lit_n - round.begin;
  const double **const entries = round.entries - round.begin;
  uint64_t lits = 0;
  octave_idx_type i = part.begin;
  for (; i < end; ++i) {
    const NDArray *const full =
        cell_clause_fast(clauses.xelem(i), round.clause_limit);
    if (full == nullptr)
      break;
    const uint32_t n = static_cast<uint32_t>(full->numel());
    lit_n[i] = n;
    entries[i] = full->data();
    lits += n;
  }
  part.end = i;
  part.lits = lits;
}

void cell_part_read(void *data, uint32_t p, uint32_t) {
  cell_round &round = *static_cast<cell_round *>(data);
  cell_part &part = round.part[p];
  SAT_lit *out = round.lits + part.offset;
  const uint32_t *const lit_n = round.lit_n - round.begin;
  const double *const *const entries = round.entries - round.begin;
  uint64_t lits = 0;
  uint64_t largest = 0;
  octave_idx_type i = part.begin;
  for (; i < part.end; ++i) {
    const uint64_t n = lit_n[i];
    if (entries_read(entries[i], n, out, &largest) != n)
      break;
    out += n;
    lits += n;
  }
  part.end = i;
  part.lits = lits;
  part.largest = largest;
}

// The parts of a round up to the first that ended early, with their
// offsets: how many there are.
uint32_t cell_parts_kept(cell_round &round, uint32_t parts) {
  uint64_t offset = 0;
  for (uint32_t p = 0; p < parts; ++p) {
    cell_part &part = round.part[p];
    part.offset = offset;
    offset += part.lits;
    if (part.end != cell_stretch_end(round, p, parts))
      return p + 1;
  }
  return parts;
}

// Walks rounds of the cells from the first on; returns the first clause it
// did not take, with *stopped set when the stop said so there.
octave_idx_type cells_walked_in_parts(const Cell &clauses,
                                      octave_idx_type clause_n,
                                      uint64_t clause_limit, stop_poll &poll,
                                      clause_copy &copy, uint64_t *largest,
                                      bool *stopped) {
  const uint32_t parts =
      tovra::parallel_parts(static_cast<uint64_t>(clause_n), CELL_PARTS_MIN);
  if (parts == 1 || !copy.whole())
    return 0;
  const octave_idx_type round_n = clause_n < CELL_ROUND ? clause_n : CELL_ROUND;
  const std::unique_ptr<const double *, decltype(&std::free)> entries(
      static_cast<const double **>(
          std::malloc(static_cast<size_t>(round_n) * sizeof(double *))),
      &std::free);
  if (entries == nullptr)
    return 0;
  cell_round round{&clauses, clause_limit,  0,       0,
                   nullptr,  entries.get(), nullptr, {}};
  octave_idx_type i = 0;
  while (i < clause_n) {
    if (poll.due_now()) {
      *stopped = true;
      return i;
    }
    round.begin = i;
    round.end = clause_n - i < round_n ? clause_n : i + round_n;
    round.lit_n = copy.lit_n_room();
    tovra::parallel_run(parts, cell_part_measure, &round);
    const uint32_t kept = cell_parts_kept(round, parts);
    const cell_part &last = round.part[kept - 1];
    // The first round foretells the size of the whole copy, which grows to
    // that once, an eighth more for rounds of longer clauses: moved at each
    // doubling, a first call's copy of 12 MB took 6 ms to move to fresh
    // memory. Pages of the room never written are never mapped in.
    if (round.begin == 0 && round.end < clause_n && kept == parts) {
      const uint64_t foreseen = (last.offset + last.lits) *
                                static_cast<uint64_t>(clause_n) /
                                static_cast<uint64_t>(round.end);
      copy.lits_reserve(foreseen + foreseen / 8);
    }
    round.lits = copy.lits_room(last.offset + last.lits);
    if (round.lits == nullptr)
      return i;
    tovra::parallel_run(kept, cell_part_read, &round);
    // A fault found in reading ends a part sooner than measuring did.
    uint64_t lits = 0;
    octave_idx_type taken = round.begin;
    for (uint32_t p = 0; p < kept; ++p) {
      const cell_part &part = round.part[p];
      lits += part.lits;
      taken = part.end;
      if (part.largest > *largest)
        *largest = part.largest;
      if (part.end != cell_stretch_end(round, p, parts))
        break;
    }
    copy.taken(static_cast<uint64_t>(taken - round.begin), lits);
    if (taken != round.end)
      return taken;
    i = taken;
  }
  return i;
}

} // namespace

bool octave_cells_checked(const void *cells, uint64_t clause_limit,
                          stop_poll &poll, clause_copy *copy, uint64_t *largest,
                          cell_fault *fault) {
  const octave_value array =
      mxArray::as_octave_value(static_cast<const mxArray *>(cells));
  if (!array.iscell())
    return false;
  const Cell clauses = array.cell_value();
  const octave_idx_type clause_n = clauses.numel();
  if (copy != nullptr)
    copy->start(static_cast<uint64_t>(clause_n));
  *largest = 0;
  *fault = cell_fault{};
  octave_idx_type from = 0;
  if (copy != nullptr) {
    bool stopped = false;
    from = cells_walked_in_parts(clauses, clause_n, clause_limit, poll, *copy,
                                 largest, &stopped);
    if (stopped) {
      *fault = {cell_fault::kind::stopped, static_cast<uint64_t>(from), 0};
      return true;
    }
  }
  for (octave_idx_type i = from; i < clause_n; ++i) {
    const octave_value &clause = clauses.xelem(i);
    const auto at = [&](cell_fault::kind what, uint64_t entry) {
      *fault = {what, static_cast<uint64_t>(i), entry};
      return true;
    };
    const clause_seen seen = clause_seen_of(clause);
    if (seen.type == entry_type::none)
      return at(cell_fault::kind::clause, 0);
    const uint64_t lit_n = seen.n;
    if (lit_n > clause_limit)
      return at(cell_fault::kind::size, 0);
    if (poll.due(lit_n))
      return at(cell_fault::kind::stopped, 0);
    SAT_lit *const out = copy != nullptr ? copy->clause_room(lit_n) : nullptr;
    const uint64_t bad =
        seen.full != nullptr
            ? entries_read(seen.full->data(), lit_n, out, largest)
            : clause_entries_read(clause, seen.type, lit_n, out, largest);
    if (bad != lit_n)
      return at(cell_fault::kind::literal, bad);
  }
  return true;
}

#endif

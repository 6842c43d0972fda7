// Clauses entering from outside: input clauses, lemmas and lazy
// explanations. A clause is normalised against the root-level assignment
// and fitted in at whatever level the solver stands, so clauses can be
// added before the first solve and between solves.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "modern/modern.h"
#include "parallel.h"

namespace tovra {

// The difference of two values below 2^31, as a comparator result.
static int difference(uint32_t a, uint32_t b) {
  return static_cast<int>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
}

// Normalising order: by variable, the negative literal first. Duplicates
// and complementary pairs end up next to each other.
int lit_cmp(const void *a, const void *b) {
  const SAT_lit x = *static_cast<const SAT_lit *>(a);
  const SAT_lit y = *static_cast<const SAT_lit *>(b);
  if ((x >> 1) != (y >> 1))
    return difference(x >> 1, y >> 1);
  if (x == y)
    return 0;
  return (x & 1u) == 0 ? -1 : 1;
}

// 0 true, 1 unassigned, 2 false.
static int watch_group(SAT_lit lit) {
  const uint8_t value = SAT_lit_value(lit);
  return value == VAL_TRUE ? 0 : value == VAL_FALSE ? 2 : 1;
}

// Watch order: true literals (lowest level first), unassigned ones (by
// variable), false ones (most recently falsified first). lit[0] and lit[1]
// are then the best watches.
int lit_cmp_watch(const void *a, const void *b) {
  const SAT_lit x = *static_cast<const SAT_lit *>(a);
  const SAT_lit y = *static_cast<const SAT_lit *>(b);
  const int gx = watch_group(x);
  const int gy = watch_group(y);
  if (gx != gy)
    return gx < gy ? -1 : 1;
  if (gx == 0)
    return difference(SAT_lit_level(x), SAT_lit_level(y));
  if (gx == 1)
    return difference(x >> 1, y >> 1);
  return difference(SAT_lit_level(y), SAT_lit_level(x));
}

// The value of lit in the given state, with the assertion of SAT_var_value:
// the loops over a clause fetch the current instance once, not per literal.
static uint8_t lit_value_in(const solver_state &state, SAT_lit lit) {
  [[maybe_unused]] const uint32_t SAT_stack_var_n = state.SAT_stack_var_n;
  const SAT_var var = lit >> 1;
  assert(var <= SAT_stack_var_n);
  return static_cast<uint8_t>(state.assign[var] ^ (1u - (lit & 1u)));
}

static bool lit_false_at_root(const solver_state &state, SAT_lit lit) {
  return lit_value_in(state, lit) == VAL_FALSE &&
         state.SAT_stack_var[lit >> 1].level == ROOT_LEVEL;
}

// Literals 0 and 1 belong to VAR_UNDEF and never stand in a clause.
static void check_no_undef_literal([[maybe_unused]] const SAT_lit *lits,
                                   uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    assert(lits[i] > 1 && "literals 0 and 1 are not in clauses");
}

// Puts a stored clause of count k in place at the current level: as a root
// fact, a conflict to analyse, a unit at the level of a[1], or nothing.
static void clause_fit(SAT_clause_id id, uint32_t k) {
  if (k == 0) {
    backtrack(ROOT_LEVEL);
    solver.SAT_status = SAT_STATUS_UNSAT;
    return;
  }
  const SAT_lit *const a = clause_get(id).lit();
  if (k == 1) {
    backtrack(ROOT_LEVEL);
    lit_assign(a[0], id);
    return;
  }
  if (SAT_lit_value(a[1]) != VAL_FALSE)
    return;
  const uint32_t level1 = SAT_lit_level(a[1]);
  if (SAT_lit_true(a[0]) && SAT_lit_level(a[0]) <= level1)
    return;
  if (SAT_lit_value(a[0]) == VAL_FALSE && SAT_lit_level(a[0]) == level1) {
    backtrack(SAT_lit_level(a[0]));
    [[maybe_unused]] const uint32_t SAT_level = solver.SAT_level;
    assert(SAT_level != ROOT_LEVEL);
    analyze_conflict(id);
    return;
  }
  backtrack(level1);
  lit_assign(a[0], id);
}

// Takes a clause sorted by lit_cmp, lits[0] already tested against
// VAR_UNDEF. False when a literal true at the root or a complementary pair
// satisfies it; otherwise leaves in place the distinct literals that are
// not false at the root (*k of them) and counts every distinct literal in
// *j. Sorted, duplicates and complementary pairs stand side by side, so
// each literal is compared with the previous distinct one only.
static inline bool clause_normalise(const solver_state &state, SAT_lit *lits,
                                    uint32_t n, uint32_t *j, uint32_t *k) {
  // Locals, since a store to lits could otherwise alias the state's counts.
  [[maybe_unused]] const uint32_t SAT_stack_var_n = state.SAT_stack_var_n;
  const uint8_t *const assign = state.assign;
  const SAT_var_record *const records = state.SAT_stack_var;
  // No literal of a clause belongs to VAR_UNDEF, whose literals are 0 and 1.
  SAT_lit last = 0;
  uint32_t distinct = 0;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const SAT_lit lit = lits[i];
    if (lit == last)
      continue;
    const SAT_var var = lit >> 1;
    if (var == (last >> 1))
      return false;
    last = lit;
    ++distinct;
    assert(var <= SAT_stack_var_n);
    const uint8_t value = static_cast<uint8_t>(assign[var] ^ (1u - (lit & 1u)));
    if (value <= VAL_TRUE && records[var].level == ROOT_LEVEL) {
      if (value == VAL_TRUE)
        return false;
      continue;
    }
    lits[kept++] = lit;
  }
  *j = distinct;
  *k = kept;
  return true;
}

// The proof step and the fit of clause id, stored with k of its j distinct
// literals.
static SAT_clause_id clause_settle(SAT_clause_id id, uint32_t j, uint32_t k) {
  // A clause that lost root-false literals is derived, not given: a proof
  // checker knows only the form in the input. The empty form is the proof's
  // last step.
  if (k != j)
    proof_add(k, clause_get(id).lit());
  clause_fit(id, k);
  return id;
}

// The empty clause refutes the formula.
static SAT_clause_id clause_empty_add() {
  const SAT_clause_id id = clause_new(0, nullptr, 0, 0, 0);
  status_refuted_set();
  return id;
}

SAT_clause_id clause_add(uint32_t n, SAT_lit *lits, uint8_t lemma) {
  solver.clause_lits_pending = lits;
  clause_watches_settle();
  // Null unless the modern profile has solved this problem.
  if (solver.modern != nullptr)
    elim_clause_arrives(n, lits);
  if (solver.SAT_status == SAT_STATUS_UNSAT) {
    clause_lits_release(lits);
    return CLAUSE_UNDEF;
  }
  solver.SAT_status = SAT_STATUS_UNDEF;
  if (n == 0) {
    clause_lits_release(lits);
    return clause_empty_add();
  }
  Tovra_qsort(lits, n, sizeof(SAT_lit), lit_cmp);
  // Sorted by variable, a literal of VAR_UNDEF would come first.
  check_no_undef_literal(lits, 1);
  uint32_t j = 0;
  uint32_t k = 0;
  if (!clause_normalise(solver, lits, n, &j, &k)) {
    clause_lits_release(lits);
    return CLAUSE_UNDEF;
  }
  Tovra_qsort(lits, k, sizeof(SAT_lit), lit_cmp_watch);
  return clause_settle(clause_new(k, lits, 0, 1, lemma), j, k);
}

// Bulk input ----------------------------------------------------------------
//
// SAT_clauses_new does for each clause exactly what SAT_clause_new does, and
// at the root level it does it more cheaply, with the same result. There
// every assigned variable has level 0, so a clause that keeps a literal
// true at the root is dropped and one false at the root is removed: the
// literals stored are unassigned, and lit_cmp_watch orders them by variable
// alone. The distinct variables left by lit_cmp, which is the order of the
// encodings, are in that order already, and any sort by encoding gives
// Tovra_qsort's result, since equal literals are equal words. A clause is
// sorted and normalised in the arena words it then occupies (on the stack
// when the arena would have to grow first), and a clause added at the root
// never leaves it, so only a first stretch of a call can need the general
// path.
//
// The watches of the clauses stored at the root wait for the next reader
// of the watch vectors (clause_watches_settle), so that the clauses of
// many calls, a host's batches, are attached together in one pass:
// counted and written once into vectors of their final size, where the
// pushes of each call would grow the same vectors step by step. Until then
// no clause is stored another way, and the order in the vectors is that of
// creation all the same.

// Clauses up to this long are sorted in the arena or on the stack; longer
// ones in a block of their own.
constexpr uint32_t CLAUSE_BULK_STACK = 64;
// Up to this long an insertion sort beats Tovra_qsort's calls.
constexpr uint32_t CLAUSE_BULK_INSERTION = 16;

// The n literals of given in lits, sorted by encoding. A short clause is
// sorted as it is copied, one insertion per literal.
static void lits_copy_sorted(SAT_lit *lits, const SAT_lit *given, uint32_t n) {
  if (n > CLAUSE_BULK_INSERTION) {
    std::memcpy(lits, given, size_t{n} * sizeof(SAT_lit));
    // Hosts that sort their long clauses (the command line does) hand them
    // over in this order: one look at each literal then replaces the sort.
    uint32_t sorted = 1;
    while (sorted < n && lits[sorted - 1] <= lits[sorted])
      ++sorted;
    if (sorted < n)
      Tovra_qsort(lits, n, sizeof(SAT_lit), lit_cmp);
    return;
  }
  if (n == 3) {
    // The commonest length, by three exchanges without a branch.
    const SAT_lit a = given[0];
    const SAT_lit b = given[1];
    const SAT_lit c = given[2];
    const SAT_lit low = a < b ? a : b;
    const SAT_lit high = a < b ? b : a;
    lits[0] = low < c ? low : c;
    const SAT_lit rest = low < c ? c : low;
    lits[1] = rest < high ? rest : high;
    lits[2] = rest < high ? high : rest;
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const SAT_lit lit = given[i];
    uint32_t at = i;
    for (; at > 0 && lits[at - 1] > lit; --at)
      lits[at] = lits[at - 1];
    lits[at] = lit;
  }
}

// Bulk clauses name their variables in no order, and the values of their
// literals are read while the caller's literals and the arena stream
// through the cache, which pushes the values out: those of the first
// literals of the clause this many places ahead are fetched early.
constexpr uint32_t CLAUSE_BULK_AHEAD = 16;
constexpr uint32_t CLAUSE_BULK_AHEAD_LITS = 4;

// Walks the clauses of a bulk call CLAUSE_BULK_AHEAD places ahead of the
// one being added, fetching the values of their first literals.
class clause_values_ahead {
public:
  clause_values_ahead(const solver_state &state, uint32_t from,
                      uint32_t clause_n, const uint32_t *lit_n,
                      const SAT_lit *lits)
      : assign_(state.assign), clause_n_(clause_n), lit_n_(lit_n), lits_(lits),
        at_(from) {
    for (; at_ < clause_n_ && at_ - from < CLAUSE_BULK_AHEAD; ++at_)
      lits_ += lit_n_[at_];
  }
  // Before each clause, in order.
  void step() {
    if (at_ >= clause_n_)
      return;
    const uint32_t n = lit_n_[at_];
    const uint32_t m = n < CLAUSE_BULK_AHEAD_LITS ? n : CLAUSE_BULK_AHEAD_LITS;
    for (uint32_t t = 0; t < m; ++t)
      cache_prefetch(assign_ + (lits_[t] >> 1));
    lits_ += n;
    ++at_;
  }

private:
  const uint8_t *assign_;
  uint32_t clause_n_;
  const uint32_t *lit_n_;
  const SAT_lit *lits_;
  uint32_t at_;
};

// clause_add at the root level for literals the caller keeps; the watches
// of a stored clause are left to clause_watches_settle. A clause that fits
// the arena as it stands is sorted and normalised where it will be stored.
static SAT_clause_id clause_add_at_root(solver_state &state, uint32_t n,
                                        const SAT_lit *given) {
  if (state.SAT_status == SAT_STATUS_UNSAT)
    return CLAUSE_UNDEF;
  state.SAT_status = SAT_STATUS_UNDEF;
  if (n == 0)
    return clause_empty_add();
  SAT_lit on_stack[CLAUSE_BULK_STACK];
  SAT_lit *const spare =
      n <= CLAUSE_BULK_STACK ? clause_arena_spare(state, n) : nullptr;
  SAT_lit *const lits =
      spare != nullptr ? spare
      : n <= CLAUSE_BULK_STACK
          ? on_stack
          : static_cast<SAT_lit *>(SAT_MALLOC(size_t{n} * sizeof(SAT_lit)));
  const bool owned = lits != spare && lits != on_stack;
  if (owned)
    state.clause_lits_pending = lits;
  lits_copy_sorted(lits, given, n);
  check_no_undef_literal(lits, 1);
  uint32_t j = 0;
  uint32_t k = 0;
  SAT_clause_id id = CLAUSE_UNDEF;
  if (clause_normalise(state, lits, n, &j, &k)) {
    [[maybe_unused]] const uint8_t *const assign = state.assign;
    for (uint32_t i = 0; i < k; ++i)
      assert(assign[lits[i] >> 1] == VAL_UNDEF &&
             "a clause kept at the root has unassigned literals only");
    if (lits == spare && k >= 2) {
      // Its literals are unassigned: clause_fit would leave it as it is.
      id = clause_new_in_place(state, k);
      if (k != j)
        proof_add(k, spare);
      return id;
    }
    // A unit left in the arena's spare words moves to the stack: the copy
    // into the arena must not read the words it writes.
    if (lits == spare && k == 1)
      on_stack[0] = spare[0];
    id = clause_new_copy(k, lits == spare ? on_stack : lits, 0, 1, 0, false);
  }
  if (owned)
    clause_lits_release(lits);
  return id == CLAUSE_UNDEF ? id : clause_settle(id, j, k);
}

// A long stretch of a bulk call at the root is stored in parts, on several
// threads, where its clauses are the common kind: each either dropped
// (satisfied at the root, or a tautology) or stored whole, with two
// literals or more and none false at the root. Such clauses change nothing
// a later clause is normalised against, and give no proof step, so that
// each can be normalised alone. The parts first measure their clauses,
// normalising each into a buffer of the call, so that each part knows the
// arena offset and the id of its first; then store them, each in its own
// stretch of the arena and of the clause table: the same places, ids and words
// as one clause after another. A part ends at its first clause of any other
// kind (a unit, the empty clause, a root-false literal to strip, more literals
// than the stack holds), and the clauses from the first such on go the way of
// each clause in turn.

struct bulk_part {
  uint32_t begin;     // its first clause
  uint32_t end;       // the clause it ended at: its last, or of another kind
  uint64_t lit_first; // of clause begin in the caller's literals
  uint64_t words;     // of the clauses it stores
  uint32_t stored;
  uint64_t at;      // the arena offset of its first stored clause
  uint32_t id_last; // the id before its first
};

struct bulk_stretch {
  const solver_state *state;
  const uint32_t *lit_n;
  const SAT_lit *lits;
  uint8_t *kept; // per clause of the stretch: literals stored, 0 if dropped
  // Each clause's literals as measuring leaves them, sorted and normalised,
  // from the place its given literals have in lits: storing copies them.
  SAT_lit *normalised;
  uint32_t *arena;
  uint32_t *stack_clause;
  SAT_clause_id *ids; // the caller's, or null
  bulk_part part[PARALLEL_PARTS_MAX];
};

// The literals clause given keeps, sorted and normalised in lits: 0 when
// it is dropped, -1 when it is of another kind.
static int bulk_clause_kept(const solver_state &state, SAT_lit *lits,
                            const SAT_lit *given, uint32_t n) {
  if (n == 0 || n > CLAUSE_BULK_STACK)
    return -1;
  lits_copy_sorted(lits, given, n);
  check_no_undef_literal(lits, 1);
  uint32_t j = 0;
  uint32_t k = 0;
  if (!clause_normalise(state, lits, n, &j, &k))
    return 0;
  return k >= 2 && k == j ? static_cast<int>(k) : -1;
}

static void bulk_part_measure(void *data, uint32_t p, uint32_t) {
  bulk_stretch &stretch = *static_cast<bulk_stretch *>(data);
  bulk_part &part = stretch.part[p];
  const SAT_lit *given = stretch.lits + part.lit_first;
  SAT_lit *lits = stretch.normalised + part.lit_first;
  uint64_t words = 0;
  uint32_t stored = 0;
  uint32_t i = part.begin;
  for (; i < part.end; ++i) {
    const uint32_t n = stretch.lit_n[i];
    const int k = bulk_clause_kept(*stretch.state, lits, given, n);
    if (k < 0)
      break;
    stretch.kept[i - stretch.part[0].begin] = static_cast<uint8_t>(k);
    if (k != 0) {
      words += CLAUSE_HEADER_WORDS + static_cast<uint32_t>(k);
      ++stored;
    }
    given += n;
    lits += n;
  }
  part.end = i;
  part.words = words;
  part.stored = stored;
}

static void bulk_part_store(void *data, uint32_t p, uint32_t) {
  bulk_stretch &stretch = *static_cast<bulk_stretch *>(data);
  const bulk_part &part = stretch.part[p];
  const solver_state &state = *stretch.state;
  const SAT_lit *lits = stretch.normalised + part.lit_first;
  uint64_t at = part.at;
  SAT_clause_id id = part.id_last;
  for (uint32_t i = part.begin; i < part.end; ++i) {
    const uint32_t n = stretch.lit_n[i];
    const uint32_t k = stretch.kept[i - stretch.part[0].begin];
    SAT_clause_id stored = CLAUSE_UNDEF;
    if (k != 0) {
      for (uint32_t t = 0; t < k; ++t)
        assert(state.assign[lits[t] >> 1] == VAL_UNDEF &&
               "a clause kept at the root has unassigned literals only");
      stored = ++id;
      SAT_clause &clause = *reinterpret_cast<SAT_clause *>(stretch.arena + at);
      clause.blocker = 0;
      clause.n = k & (CLAUSE_FIELD_LIMIT - 1);
      clause.id = stored;
      clause.learnt = 0;
      clause.lemma = 0;
      clause.watched = 1;
      std::memcpy(clause.lit(), lits, k * sizeof(SAT_lit));
      stretch.stack_clause[stored] = static_cast<uint32_t>(at);
      at += CLAUSE_HEADER_WORDS + k;
    }
    if (stretch.ids != nullptr)
      stretch.ids[i] = stored;
    lits += n;
  }
}

// A block of the C allocator, freed when its scope ends.
struct block_owned {
  void *block;
  explicit block_owned(void *owned) : block(owned) {}
  block_owned(const block_owned &) = delete;
  block_owned &operator=(const block_owned &) = delete;
  ~block_owned() { std::free(block); }
};

// The parts up to the first that ended early, with the offsets and ids of
// their first clauses: how many there are.
static uint32_t bulk_parts_kept(bulk_stretch &stretch, uint32_t parts,
                                const uint32_t *ends, uint64_t at,
                                SAT_clause_id id) {
  for (uint32_t p = 0; p < parts; ++p) {
    bulk_part &part = stretch.part[p];
    part.at = at;
    part.id_last = id;
    at += part.words;
    id += part.stored;
    if (part.end != ends[p])
      return p + 1;
  }
  return parts;
}

// Stores what it can of clauses first to clause_n of a bulk call at the
// root, lits at clause first's literals; returns the first clause it left.
static uint32_t clauses_add_in_parts(solver_state &state, uint32_t first,
                                     uint32_t clause_n, const uint32_t *lit_n,
                                     const SAT_lit *lits, SAT_clause_id *ids) {
  const uint32_t count = clause_n - first;
  const uint32_t parts = parallel_parts(count, state.bulk_parts_min);
  if (parts == 1 || state.SAT_status == SAT_STATUS_UNSAT ||
      state.stack_clause_free != 0 ||
      uint64_t{state.stack_clause_n} + count + 1 >= CLAUSE_ID_LIMIT)
    return first;
  bulk_stretch stretch{&state,  lit_n,   lits, nullptr, nullptr,
                       nullptr, nullptr, ids,  {}};
  uint32_t ends[PARALLEL_PARTS_MAX];
  uint64_t lit_first = 0;
  for (uint32_t p = 0, i = first; p < parts; ++p) {
    bulk_part &part = stretch.part[p];
    part.begin = i;
    part.end = ends[p] =
        first + static_cast<uint32_t>(uint64_t{count} * (p + 1) / parts);
    part.lit_first = lit_first;
    for (; i < part.end; ++i)
      lit_first += lit_n[i];
  }
  // Freed however the call ends, an error's exception included.
  const block_owned kept{std::malloc(count)};
  const block_owned normalised{
      std::malloc(static_cast<size_t>(lit_first) * sizeof(SAT_lit) + 1)};
  if (kept.block == nullptr || normalised.block == nullptr)
    return first;
  stretch.kept = static_cast<uint8_t *>(kept.block);
  stretch.normalised = static_cast<SAT_lit *>(normalised.block);
  parallel_run(parts, bulk_part_measure, &stretch);
  const uint32_t kept_parts = bulk_parts_kept(
      stretch, parts, ends, state.clause_arena_n, state.stack_clause_n);
  const bulk_part &last = stretch.part[kept_parts - 1];
  const uint64_t words = last.at + last.words - state.clause_arena_n;
  const uint32_t stored = last.id_last + last.stored - state.stack_clause_n;
  state.SAT_status = SAT_STATUS_UNDEF;
  // Grown only for clauses it stores, as one by one would.
  if (stored != 0)
    clause_store_room(words, stored);
  stretch.arena = state.clause_arena;
  stretch.stack_clause = state.stack_clause;
  parallel_run(kept_parts, bulk_part_store, &stretch);
  state.clause_arena_n += words;
  state.stack_clause_n += stored;
  if (stored != 0)
    state.simplify_trail_n = SIMPLIFY_DUE;
  return last.end;
}

// clause_add of a copy of the literals the caller keeps.
static SAT_clause_id clause_add_copy(uint32_t n, const SAT_lit *given) {
  SAT_lit *const lits =
      static_cast<SAT_lit *>(SAT_MALLOC(size_t{n} * sizeof(SAT_lit)));
  if (n != 0)
    std::memcpy(lits, given, size_t{n} * sizeof(SAT_lit));
  return clause_add(n, lits, 0);
}

void var_reason_set(SAT_var var, SAT_clause_id k) {
  SAT_var_record *const SAT_stack_var = solver.SAT_stack_var;
  assert(SAT_stack_var[var].reason == CLAUSE_LAZY);
  SAT_stack_var[var].reason = reason_code_of_id(k);
}

} // namespace tovra

SAT_clause_id SAT_clause_new(uint32_t n, SAT_lit *lits) {
  return clause_add(n, lits, 0);
}

void SAT_clauses_new(uint32_t clause_n, const uint32_t *lit_n,
                     const SAT_lit *lits, SAT_clause_id *ids) {
  if (solver.modern != nullptr) {
    // Restoring eliminated clauses stores them with their watches.
    clause_watches_settle();
    elim_clauses_arrive(clause_n, lit_n, lits);
  }
  uint32_t i = 0;
  for (; i < clause_n && solver.SAT_level != ROOT_LEVEL; ++i) {
    const SAT_clause_id id = clause_add_copy(lit_n[i], lits);
    lits += lit_n[i];
    if (ids != nullptr)
      ids[i] = id;
  }
  if (i < clause_n && solver.clause_attach_from == CLAUSE_ATTACH_NONE)
    solver.clause_attach_from = solver.clause_arena_n;
  // A clause added at the root leaves the current instance as it is.
  solver_state &state = solver;
  if (i < clause_n) {
    const uint32_t left =
        clauses_add_in_parts(state, i, clause_n, lit_n, lits, ids);
    for (; i < left; ++i)
      lits += lit_n[i];
  }
  clause_values_ahead ahead(state, i, clause_n, lit_n, lits);
  for (; i < clause_n; ++i) {
    ahead.step();
    const SAT_clause_id id = clause_add_at_root(state, lit_n[i], lits);
    lits += lit_n[i];
    if (ids != nullptr)
      ids[i] = id;
  }
  if (solver.clause_attach_from != CLAUSE_ATTACH_NONE &&
      solver.clause_arena_n - solver.clause_attach_from >=
          CLAUSE_ATTACH_PENDING_MAX)
    clause_watches_settle_pending();
}

void SAT_clauses_finish(void) { clause_watches_settle(); }

void SAT_clauses_reserve(uint64_t clause_n, uint64_t lit_n) {
  clause_room_reserve(clause_n, lit_n);
}

SAT_clause_id SAT_clause_new_lemma(uint32_t n, SAT_lit *lits) {
  return clause_add(n, lits, 1);
}

SAT_clause_id SAT_clause_new_lazy(uint32_t n, SAT_lit *lits) {
  solver.clause_lits_pending = lits;
  clause_watches_settle();
  assert(n >= 1 && "an explanation holds the literal it explains");
  check_no_undef_literal(lits, n);
  Tovra_qsort(lits, n, sizeof(SAT_lit), lit_cmp_watch);
  uint32_t k = 1;
  for (uint32_t i = 1; i < n; ++i)
    if (!lit_false_at_root(solver, lits[i]))
      lits[k++] = lits[i];
  const SAT_clause_id id = clause_new(k, lits, 0, 1, 1);
  var_reason_set(clause_get(id).lit()[0] >> 1, id);
  return id;
}

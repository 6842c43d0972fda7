// Clauses entering from outside: input clauses, lemmas and lazy
// explanations. A clause is normalised against the root-level assignment
// and fitted in at whatever level the solver stands, so clauses can be
// added before the first solve and between solves.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "modern/modern.h"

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

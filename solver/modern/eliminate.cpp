// Passes at the root, at the first modern solve and again during the
// search: the substitution of equivalent literals and failed-literal
// probing (implication.cpp), then subsumption and self-subsuming
// resolution, then bounded variable elimination, on occurrence lists built
// for the pass and freed after it. The rules that keep it sound in
// incremental use are at the top of inprocess.h.
//
// During a pass the watch vectors are emptied and the clauses are reached
// through the occurrence lists; the pass ends by pushing the watches of
// every watched clause again, propagating the units it found and
// simplifying. Clause ids are the only handles kept across a step, since a
// new resolvent may move the arena. A clause removed during the pass keeps
// its id until the pass ends (a subsumed one is deleted then), so that no
// occurrence list can come to name a different clause by a reused id.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "../../sort/quicksort.h"
#include "modern.h"

namespace tovra {
namespace {

// Budgets in literal visits, each a base plus a share per input literal:
// at about a nanosecond a visit they stay below a second on the largest
// instances we measure, a few percent of a hard solve.
constexpr uint64_t SUBSUME_STEPS_BASE = 20000000;
constexpr uint64_t SUBSUME_STEPS_PER_LITERAL = 10;
constexpr uint64_t ELIM_STEPS_BASE = 50000000;
constexpr uint64_t ELIM_STEPS_PER_LITERAL = 20;
// Long clauses rarely subsume anything, and checking them costs the most.
constexpr uint32_t SUBSUMER_LENGTH_MAX = 32;
// A variable is tried when its clauses can give few resolvents and every
// clause is short: the rest grow the formula or cost more than they save.
constexpr uint64_t ELIM_PRODUCT_MAX = 2000;
constexpr uint32_t ELIM_CLAUSE_LENGTH_MAX = 64;
constexpr uint32_t RESOLVENT_LENGTH_MAX = 24;
// Failed-literal probing at the first pass stops after this many propagated
// literals: a small share of the pass.
constexpr uint64_t PROBE_PROPAGATIONS_FIRST = 2000000;
// Later passes come during the search, at the root, after
// elim_state::inprocess_first conflicts and then at intervals growing by
// half each time. Each may visit this many literals per conflict since the
// one before (about a tenth of the search's time at its usual rate) and
// probe this many propagated literals per conflict, and its elimination
// may add 1, 2, 4, ... more resolvents than the clauses it removes, up to
// the last growth given.
constexpr uint64_t INPROCESS_STEPS_PER_CONFLICT = 2000;
constexpr uint64_t INPROCESS_PROBES_PER_CONFLICT = 50;
constexpr uint32_t INPROCESS_GROWTH_MAX = 16;
// Passes over the variables whose clauses changed in the previous one.
constexpr uint32_t ELIM_ROUNDS = 4;
// A stop request is looked at every this many visits.
constexpr uint64_t POLL_STEPS = 1u << 16;

elim_state &elim() { return solver.modern->elim; }

bool var_eliminated(const elim_state &e, SAT_var var) {
  return var < e.var_flags_n && (e.var_flags[var] & ELIM_ELIMINATED) != 0;
}

void steps_add(elim_state &e, uint64_t n) {
  const uint64_t before = e.steps;
  e.steps += n;
  if (before / POLL_STEPS != e.steps / POLL_STEPS && control_check_needed() &&
      control_poll_stop())
    e.stopped = 1;
}

// Between the steps of a pass, each of which can take tens of milliseconds
// on a large formula without a literal visit counted: a stop request seen
// there ends the pass.
bool pass_stop_seen(elim_state &e) {
  if (e.stopped == 0 && control_check_needed() && control_poll_stop())
    e.stopped = 1;
  return e.stopped != 0;
}

bool budget_left(const elim_state &e) {
  return e.stopped == 0 && e.steps < e.steps_limit &&
         solver.SAT_status != SAT_STATUS_UNSAT;
}

// A watched input clause: one the search uses and the pass may change.
bool clause_live(SAT_clause_id k) {
  if (clause_deleted(k))
    return false;
  const SAT_clause &clause = clause_get(k);
  return clause.watched && !clause.learnt;
}

void occurrence_push(elim_occurrences &list, SAT_clause_id k) {
  ARRAY_GROW(list.ids, list.size, list.n + 1);
  list.ids[list.n++] = k;
}

void occurrence_remove(elim_occurrences &list, SAT_clause_id k) {
  for (uint32_t i = 0; i < list.n; ++i)
    if (list.ids[i] == k) {
      list.ids[i] = list.ids[--list.n];
      return;
    }
}

void touch(elim_state &e, const SAT_clause &clause) {
  for (uint32_t i = 0; i < clause.n; ++i) {
    const SAT_var var = clause.lit()[i] >> 1;
    if (var < e.var_flags_n)
      e.var_flags[var] |= ELIM_TOUCHED;
  }
}

// The element operations of quicksort.h on candidate keys. Every key holds
// its clause id or variable in the low word, so no two are equal and the
// order is the same whatever sorts them; with the comparison inlined the
// sort takes 40% of the instructions of Tovra_qsort on bytes, which on a
// large formula took longer than the rest of the pass.
struct candidate_elements {
  static int compare(const uint64_t *x, const uint64_t *y) {
    return *x < *y ? -1 : *x > *y ? 1 : 0;
  }

  static void swap(uint64_t *p, uint64_t *q) {
    const uint64_t t = *p;
    *p = *q;
    *q = t;
  }

  static void swap_block(uint64_t *p, uint64_t *q, size_t count) {
    for (size_t i = 0; i < count; ++i)
      swap(p + i, q + i);
  }

  static constexpr size_t step() { return 1; }
};

void candidates_sort(elim_state &e) {
  if (e.candidates_n != 0)
    quicksort(e.candidates, e.candidates_n, candidate_elements{});
}

// The pass's view of the clauses --------------------------------------------

// Reason clauses of root facts stay out: they hold assigned literals only,
// and the search needs them as they are.
void occurrences_build(elim_state &e, uint64_t *literals) {
  const size_t slots = 2 * static_cast<size_t>(solver.SAT_stack_var_n) + 2;
  e.occurrences = static_cast<elim_occurrences *>(
      SAT_CALLOC(slots, sizeof(elim_occurrences)));
  e.occurrences_n = slots;
  e.lit_marks = static_cast<uint8_t *>(SAT_CALLOC(slots, 1));
  *literals = 0;
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    // Lists left partial by a stop are never read: the pass ends.
    if ((k & 0xFFFFu) == 0 && pass_stop_seen(e))
      break;
    if (!clause_live(k))
      continue;
    const SAT_clause &clause = clause_get(k);
    bool assigned = false;
    bool blocked = false;
    for (uint32_t i = 0; i < clause.n; ++i) {
      assigned |= !SAT_lit_value_undef(clause.lit()[i]);
      blocked |= !SAT_var_decide(clause.lit()[i] >> 1);
    }
    if (assigned)
      continue;
    if (blocked)
      for (uint32_t i = 0; i < clause.n; ++i)
        e.var_flags[clause.lit()[i] >> 1] |= ELIM_FROZEN;
    for (uint32_t i = 0; i < clause.n; ++i)
      occurrence_push(e.occurrences[clause.lit()[i]], k);
    *literals += clause.n;
  }
}

} // namespace

void elim_watches_detach() {
  const uint64_t end = 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2;
  for (uint64_t l = 2; l < end; ++l)
    solver.watch[l].n = 0;
}

// The blocker goes too: a pass that strengthens or rewrites a clause may
// drop the literal it names, which would then prove the clause satisfied
// when that literal becomes true.
void elim_watches_attach() {
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k))
      continue;
    SAT_clause &clause = clause_get(k);
    if (!clause.watched)
      continue;
    clause.blocker = 0;
    const clause_ref ref = clause_ref_of(k);
    watch_push(clause.lit()[0], ref);
    watch_push(clause.lit()[1], ref);
  }
}

namespace {

// A clause shortened to one literal becomes that root fact, or refutes the
// formula when the literal is false there already.
void clause_unit_settle(SAT_clause_id k) {
  SAT_clause &clause = clause_get(k);
  clause.watched = 0;
  const SAT_lit lit = clause.lit()[0];
  if (SAT_lit_value_undef(lit))
    lit_assign(lit, k);
  else if (SAT_lit_value(lit) == VAL_FALSE)
    status_refuted_set();
}

void scratch_reserve(elim_state &e, uint32_t n) {
  ARRAY_GROW(e.scratch, e.scratch_size, n);
}

void candidates_reserve(elim_state &e, uint32_t n) {
  ARRAY_GROW(e.candidates, e.candidates_size, n + 1);
}

void lits_mark(elim_state &e, SAT_clause_id k, uint8_t mark) {
  const SAT_clause &clause = clause_get(k);
  for (uint32_t i = 0; i < clause.n; ++i)
    e.lit_marks[clause.lit()[i]] = mark;
}

// Subsumption ---------------------------------------------------------------

// Removes literal x from clause d, which the subsuming clause resolved
// with: the shorter form enters the proof before the longer one leaves.
void clause_strengthen(elim_state &e, SAT_clause_id d, SAT_lit x) {
  scratch_reserve(e, clause_get(d).n);
  SAT_clause &clause = clause_get(d);
  SAT_lit *const lit = clause.lit();
  const uint32_t n = clause.n;
  uint32_t j = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (lit[i] != x)
      e.scratch[j++] = lit[i];
  proof_add(j, e.scratch);
  proof_delete(n, lit);
  std::memcpy(lit, e.scratch, j * sizeof(SAT_lit));
  clause_lits_shrink(d, j);
  occurrence_remove(e.occurrences[x], d);
  e.var_flags[x >> 1] |= ELIM_TOUCHED;
  touch(e, clause);
  ++e.strengthened_n;
  if (j == 1)
    clause_unit_settle(d);
}

// Clause k, its literals marked, against the clauses on one occurrence list:
// those that hold all its literals go, and those that hold all but one,
// which they hold negated, lose that one.
void subsume_against(elim_state &e, SAT_clause_id k, SAT_lit side) {
  const uint32_t n = clause_get(k).n;
  elim_occurrences &list = e.occurrences[side];
  for (uint32_t i = 0; i < list.n && budget_left(e); ++i) {
    const SAT_clause_id d = list.ids[i];
    if (d == k || !clause_live(d))
      continue;
    SAT_clause &other = clause_get(d);
    if (other.n < n)
      continue;
    steps_add(e, other.n);
    uint32_t matched = 0;
    uint32_t flipped = 0;
    SAT_lit flipped_lit = 0;
    for (uint32_t m = 0; m < other.n; ++m) {
      const SAT_lit lit = other.lit()[m];
      if (e.lit_marks[lit]) {
        ++matched;
      } else if (e.lit_marks[lit ^ 1u]) {
        ++flipped;
        flipped_lit = lit;
      }
    }
    if (matched == n) {
      proof_delete_clause(d);
      other.watched = 0;
      ARRAY_GROW(e.doomed, e.doomed_size, e.doomed_n + 1);
      e.doomed[e.doomed_n++] = d;
      touch(e, other);
      ++e.subsumed_n;
    } else if (matched + 1 == n && flipped == 1) {
      clause_strengthen(e, d, flipped_lit);
      // The list lost d where it stood, and its last entry took the place.
      if (flipped_lit == side)
        --i;
    }
  }
}

// Each clause, shortest first, against the clauses that hold its rarest
// variable: any clause it subsumes or strengthens holds one of its literals
// or that literal negated.
void subsume_all(elim_state &e) {
  candidates_reserve(e, solver.stack_clause_n);
  e.candidates_n = 0;
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k)
    if (clause_live(k) && clause_get(k).n <= SUBSUMER_LENGTH_MAX &&
        SAT_lit_value_undef(clause_get(k).lit()[0]))
      e.candidates[e.candidates_n++] =
          static_cast<uint64_t>(clause_get(k).n) << 32 | k;
  candidates_sort(e);
  for (uint32_t c = 0; c < e.candidates_n && budget_left(e); ++c) {
    const SAT_clause_id k = static_cast<SAT_clause_id>(e.candidates[c]);
    if (!clause_live(k))
      continue;
    const SAT_clause &clause = clause_get(k);
    SAT_lit rarest = clause.lit()[0];
    uint64_t fewest = UINT64_MAX;
    for (uint32_t i = 0; i < clause.n; ++i) {
      const SAT_lit lit = clause.lit()[i];
      e.lit_marks[lit] = 1;
      const uint64_t count = static_cast<uint64_t>(e.occurrences[lit].n) +
                             e.occurrences[lit ^ 1u].n;
      if (count < fewest) {
        fewest = count;
        rarest = lit;
      }
    }
    steps_add(e, clause.n);
    subsume_against(e, k, rarest);
    subsume_against(e, k, rarest ^ 1u);
    lits_mark(e, k, 0);
  }
}

// Elimination ---------------------------------------------------------------

// Keeps the live clauses of one occurrence list.
void occurrences_compact(elim_state &e, elim_occurrences &list) {
  steps_add(e, list.n);
  uint32_t j = 0;
  for (uint32_t i = 0; i < list.n; ++i)
    if (clause_live(list.ids[i]))
      list.ids[j++] = list.ids[i];
  list.n = j;
}

// Builds the resolvent of p and q on var in scratch: its length, or
// UINT32_MAX for a tautology. p's literals are marked.
uint32_t resolvent_build(elim_state &e, SAT_clause_id p, SAT_clause_id q,
                         SAT_var var) {
  const SAT_clause &first = clause_get(p);
  const SAT_clause &second = clause_get(q);
  scratch_reserve(e, first.n + second.n);
  steps_add(e, second.n);
  uint32_t n = 0;
  for (uint32_t i = 0; i < first.n; ++i)
    if ((first.lit()[i] >> 1) != var)
      e.scratch[n++] = first.lit()[i];
  for (uint32_t i = 0; i < second.n; ++i) {
    const SAT_lit lit = second.lit()[i];
    if ((lit >> 1) == var || e.lit_marks[lit])
      continue;
    if (e.lit_marks[lit ^ 1u])
      return UINT32_MAX;
    e.scratch[n++] = lit;
  }
  return n;
}

// Whether eliminating var replaces its clauses by no more resolvents, each
// short enough.
bool elimination_pays(elim_state &e, const elim_occurrences &pos,
                      const elim_occurrences &neg, SAT_var var) {
  const uint64_t limit = static_cast<uint64_t>(pos.n) + neg.n + e.growth;
  uint64_t count = 0;
  bool pays = true;
  for (uint32_t i = 0; i < pos.n && pays; ++i) {
    lits_mark(e, pos.ids[i], 1);
    for (uint32_t j = 0; j < neg.n && pays; ++j) {
      const uint32_t n = resolvent_build(e, pos.ids[i], neg.ids[j], var);
      if (n == UINT32_MAX)
        continue;
      pays = n <= RESOLVENT_LENGTH_MAX && ++count <= limit;
    }
    lits_mark(e, pos.ids[i], 0);
  }
  return pays;
}

void resolvents_add(elim_state &e, const elim_occurrences &pos,
                    const elim_occurrences &neg, SAT_var var) {
  for (uint32_t i = 0; i < pos.n; ++i) {
    lits_mark(e, pos.ids[i], 1);
    for (uint32_t j = 0; j < neg.n; ++j) {
      const uint32_t n = resolvent_build(e, pos.ids[i], neg.ids[j], var);
      if (n == UINT32_MAX)
        continue;
      assert(n != 0 && "a resolvent of clauses of two literals is not empty");
      Tovra_qsort(e.scratch, n, sizeof(SAT_lit), lit_cmp);
      proof_add(n, e.scratch);
      const SAT_clause_id k = clause_new_copy(n, e.scratch, 0, 1, 0, false);
      for (uint32_t m = 0; m < n; ++m) {
        occurrence_push(e.occurrences[e.scratch[m]], k);
        e.var_flags[e.scratch[m] >> 1] |= ELIM_TOUCHED;
      }
      ++e.resolvents_n;
      if (n == 1)
        clause_unit_settle(k);
    }
    lits_mark(e, pos.ids[i], 0);
  }
}

// Moves the clauses of one list to the reconstruction stack, unwatched.
void clauses_retire(elim_state &e, const elim_occurrences &list,
                    SAT_lit witness) {
  for (uint32_t i = 0; i < list.n; ++i) {
    const SAT_clause_id k = list.ids[i];
    ARRAY_GROW(e.stack, e.stack_size, e.stack_n + 1);
    e.stack[e.stack_n++] = elim_entry{k, witness};
    SAT_clause &clause = clause_get(k);
    clause.watched = 0;
    touch(e, clause);
  }
}

bool var_eligible(const elim_state &e, SAT_var var) {
  return (e.var_flags[var] & (ELIM_ELIMINATED | ELIM_FROZEN)) == 0 &&
         SAT_var_value(var) == VAL_UNDEF && SAT_var_decide(var);
}

bool var_try_eliminate(elim_state &e, SAT_var var) {
  elim_occurrences &pos = e.occurrences[2 * var + 1];
  elim_occurrences &neg = e.occurrences[2 * var];
  occurrences_compact(e, pos);
  occurrences_compact(e, neg);
  if (pos.n + neg.n == 0 ||
      static_cast<uint64_t>(pos.n) * neg.n > ELIM_PRODUCT_MAX)
    return false;
  for (uint32_t i = 0; i < pos.n; ++i)
    if (clause_get(pos.ids[i]).n > ELIM_CLAUSE_LENGTH_MAX)
      return false;
  for (uint32_t i = 0; i < neg.n; ++i)
    if (clause_get(neg.ids[i]).n > ELIM_CLAUSE_LENGTH_MAX)
      return false;
  if (!elimination_pays(e, pos, neg, var) || e.stopped)
    return false;
  resolvents_add(e, pos, neg, var);
  clauses_retire(e, pos, 2 * var + 1);
  clauses_retire(e, neg, 2 * var);
  pos.n = 0;
  neg.n = 0;
  e.var_flags[var] |= ELIM_ELIMINATED;
  solver.SAT_stack_var[var].decide = 0;
  ++e.eliminated_n;
  ++e.eliminated_total;
  return true;
}

// Rounds over the candidates by the product of their occurrence counts,
// fewest first, ties by variable; a later round takes only the variables
// whose clauses changed.
void eliminate_all(elim_state &e) {
  candidates_reserve(e, e.var_flags_n);
  for (uint32_t round = 0;
       round < ELIM_ROUNDS && !pass_stop_seen(e) && budget_left(e); ++round) {
    e.candidates_n = 0;
    for (SAT_var var = 1; var < e.var_flags_n; ++var) {
      const bool touched = (e.var_flags[var] & ELIM_TOUCHED) != 0;
      e.var_flags[var] &= static_cast<uint8_t>(~ELIM_TOUCHED);
      if (!var_eligible(e, var) || (round != 0 && !touched))
        continue;
      uint64_t product = static_cast<uint64_t>(e.occurrences[2 * var].n) *
                         e.occurrences[2 * var + 1].n;
      if (product > UINT32_MAX)
        product = UINT32_MAX;
      e.candidates[e.candidates_n++] = product << 32 | var;
    }
    candidates_sort(e);
    uint32_t eliminated = 0;
    for (uint32_t c = 0; c < e.candidates_n && budget_left(e); ++c) {
      const SAT_var var = static_cast<SAT_var>(e.candidates[c]);
      if (var_eligible(e, var) && var_try_eliminate(e, var))
        ++eliminated;
    }
    if (eliminated == 0)
      break;
  }
}

// The end of a pass ----------------------------------------------------------

// Learnt clauses follow from the formula, and one that names an eliminated
// variable would bring it back into the search.
void learnts_drop_eliminated(const elim_state &e) {
  uint32_t j = 0;
  for (uint32_t i = 0; i < solver.learnts_n; ++i) {
    const SAT_clause_id k = solver.learnts[i];
    const SAT_clause &clause = clause_get(k);
    bool named = false;
    for (uint32_t m = 0; m < clause.n && !named; ++m)
      named = var_eliminated(e, clause.lit()[m] >> 1);
    if (!named) {
      solver.learnts[j++] = k;
      continue;
    }
    proof_delete_clause(k);
    clause_delete(k);
  }
  solver.learnts_n = j;
}

void pass_scratch_free(elim_state &e) {
  if (e.occurrences != nullptr)
    for (size_t l = 0; l < e.occurrences_n; ++l)
      std::free(e.occurrences[l].ids);
  std::free(e.occurrences);
  e.occurrences = nullptr;
  e.occurrences_n = 0;
  std::free(e.lit_marks);
  e.lit_marks = nullptr;
  std::free(e.candidates);
  e.candidates = nullptr;
  e.candidates_n = 0;
  e.candidates_size = 0;
  std::free(e.scratch);
  e.scratch = nullptr;
  e.scratch_size = 0;
  std::free(e.graph);
  e.graph = nullptr;
  std::free(e.doomed);
  e.doomed = nullptr;
  e.doomed_n = 0;
  e.doomed_size = 0;
}

int pass_finish(elim_state &e) {
  for (uint32_t i = 0; i < e.doomed_n; ++i)
    clause_delete(e.doomed[i]);
  pass_scratch_free(e);
  learnts_drop_eliminated(e);
  elim_watches_attach();
  e.steps_total += e.steps;
  if (solver.SAT_status == SAT_STATUS_UNSAT)
    return SAT_STATUS_UNSAT;
  if (propagate() != CLAUSE_UNDEF)
    return status_refuted_set();
  simplify();
  return e.stopped ? SEARCH_STOPPED : SAT_STATUS_UNDEF;
}

// Slots for the variables created since the last pass, cleared.
void var_flags_grow(elim_state &e) {
  const uint32_t n = solver.SAT_stack_var_n + 1;
  if (e.var_flags_n >= n)
    return;
  e.var_flags = static_cast<uint8_t *>(SAT_REALLOC(e.var_flags, n));
  std::memset(e.var_flags + e.var_flags_n, 0, n - e.var_flags_n);
  e.var_flags_n = n;
}

// One pass at the root: equivalent literals, failed literals, then
// subsumption and elimination under the budgets given, in literal visits
// per input literal on top of the bases.
int pass_run(elim_state &e, uint64_t subsume_base, uint64_t elim_base,
             uint64_t probe_max) {
  e.stopped = 0;
  backtrack(ROOT_LEVEL);
  if (propagate() != CLAUSE_UNDEF)
    return status_refuted_set();
  simplify();
  if (pass_stop_seen(e))
    return SEARCH_STOPPED;
  var_flags_grow(e);
  for (uint32_t i = 0; i < solver.assumptions_n; ++i)
    e.var_flags[solver.assumptions[i] >> 1] |= ELIM_FROZEN;
  int answer = equivalences_substitute();
  if (answer == SAT_STATUS_UNDEF && !pass_stop_seen(e))
    answer = failed_lits_probe(probe_max);
  if (answer != SAT_STATUS_UNDEF)
    return answer;
  if (pass_stop_seen(e))
    return SEARCH_STOPPED;
  elim_watches_detach();
  uint64_t literals = 0;
  occurrences_build(e, &literals);
  e.steps = 0;
  e.steps_limit = subsume_base + SUBSUME_STEPS_PER_LITERAL * literals;
  if (!pass_stop_seen(e))
    subsume_all(e);
  e.steps_limit = e.steps + elim_base + ELIM_STEPS_PER_LITERAL * literals;
  if (!pass_stop_seen(e))
    eliminate_all(e);
  return pass_finish(e);
}

int preprocess(elim_state &e) {
  e.ran = 1;
  e.inprocess_last = modern().conflicts;
  e.inprocess_at = e.inprocess_last + e.inprocess_first;
  return pass_run(e, SUBSUME_STEPS_BASE, ELIM_STEPS_BASE,
                  PROBE_PROPAGATIONS_FIRST);
}

bool assumption_on_eliminated(const elim_state &e) {
  for (uint32_t i = 0; i < solver.assumptions_n; ++i)
    if (var_eliminated(e, solver.assumptions[i] >> 1))
      return true;
  return false;
}

// Restore --------------------------------------------------------------------

// A clause back from the stack. The proof never saw it go: a checker's
// formula also keeps the input form of every clause stored shorter, so
// after a deletion a restore could not be a RAT step on the witness. The
// proof's formula thus holds every eliminated clause throughout, which
// makes every later step follow as before.
void clause_restore(const elim_entry &entry) {
  SAT_clause &clause = clause_get(entry.clause);
  SAT_lit *const lit = clause.lit();
  const uint32_t n = clause.n;
  assert(n >= 2 && "an eliminated clause has two literals or more");
  // Strengthened before it was eliminated, it may have lost the literal
  // its blocker names.
  clause.blocker = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (lit[i] == entry.witness) {
      lit[i] = lit[0];
      lit[0] = entry.witness;
    }
  for (uint32_t i = 0; i < n; ++i)
    if (SAT_lit_true(lit[i]))
      return; // satisfied at the root: it stays retired
  Tovra_qsort(lit, n, sizeof(SAT_lit), lit_cmp_watch);
  clause.watched = 1;
  const clause_ref ref = clause_ref_of(entry.clause);
  watch_push(lit[0], ref);
  watch_push(lit[1], ref);
  if (solver.SAT_status == SAT_STATUS_UNSAT)
    return;
  if (SAT_lit_value(lit[0]) == VAL_FALSE)
    status_refuted_set();
  else if (SAT_lit_value(lit[1]) == VAL_FALSE)
    lit_assign(lit[0], entry.clause);
}

} // namespace

int elim_solve_begin() {
  elim_state &e = elim();
  if (e.eliminated_n != 0 && assumption_on_eliminated(e))
    elim_restore();
  if (e.extended && solver.SAT_status != SAT_STATUS_SAT) {
    backtrack(e.extend_level);
    e.extended = 0;
  }
  if (e.ran || !e.enabled || solver.SAT_status != SAT_STATUS_UNDEF)
    return SAT_STATUS_UNDEF;
  return preprocess(e);
}

bool elim_inprocess_due(uint64_t conflicts) {
  const elim_state &e = elim();
  return e.ran && e.enabled && e.inprocess_at != 0 &&
         conflicts >= e.inprocess_at;
}

int elim_inprocess(uint64_t conflicts) {
  elim_state &e = elim();
  const uint64_t since = conflicts - e.inprocess_last;
  e.inprocess_last = conflicts;
  e.inprocess_at = conflicts + since + since / 2;
  ++e.inprocess_n;
  e.growth = e.growth == 0 ? 1 : e.growth * 2;
  if (e.growth > INPROCESS_GROWTH_MAX)
    e.growth = INPROCESS_GROWTH_MAX;
  e.stopped = 0;
  if (control_check_needed() && control_poll_stop()) {
    e.stopped = 1;
    backtrack(ROOT_LEVEL);
    return SEARCH_STOPPED;
  }
  const uint64_t steps = INPROCESS_STEPS_PER_CONFLICT * since;
  const int answer = pass_run(e, steps / 3, steps - steps / 3,
                              INPROCESS_PROBES_PER_CONFLICT * since);
  modern_clause_slots_grow();
  modern_var_slots_grow();
  return answer;
}

// The stack read backwards: each clause that the values so far leave false
// makes its witness true. A variable eliminated later has its value by
// then, and no clause of a variable names one eliminated before it.
void elim_model_extend() {
  elim_state &e = elim();
  if (e.eliminated_n == 0 || e.extended)
    return;
  uint8_t *const flags = e.var_flags;
  for (SAT_var var = 1; var < e.var_flags_n; ++var)
    if (flags[var] & ELIM_ELIMINATED)
      flags[var] = static_cast<uint8_t>(
          (flags[var] & ~ELIM_VALUE) |
          (solver.SAT_stack_var[var].phase ? ELIM_VALUE : 0));
  for (uint32_t i = e.stack_n; i-- > 0;) {
    const SAT_clause &clause = clause_get(e.stack[i].clause);
    bool satisfied = false;
    for (uint32_t m = 0; m < clause.n && !satisfied; ++m) {
      const SAT_lit lit = clause.lit()[m];
      const SAT_var var = lit >> 1;
      satisfied = var_eliminated(e, var)
                      ? ((flags[var] & ELIM_VALUE) != 0) == ((lit & 1u) != 0)
                      : SAT_lit_true(lit) != 0;
    }
    if (satisfied)
      continue;
    const SAT_lit witness = e.stack[i].witness;
    flags[witness >> 1] =
        static_cast<uint8_t>((flags[witness >> 1] & ~ELIM_VALUE) |
                             ((witness & 1u) ? ELIM_VALUE : 0));
  }
  // Decisions, one level each, so that the values leave the trail with the
  // next backtrack below them and never pass for root facts.
  e.extend_level = solver.SAT_level;
  for (SAT_var var = 1; var < e.var_flags_n; ++var)
    if (flags[var] & ELIM_ELIMINATED)
      lit_decide(2 * var + ((flags[var] & ELIM_VALUE) ? 1u : 0u));
  e.extended = 1;
}

void elim_restore() {
  elim_state &e = elim();
  if (e.eliminated_n == 0)
    return;
  clause_watches_settle();
  backtrack(ROOT_LEVEL);
  e.extended = 0;
  if (solver.SAT_status == SAT_STATUS_SAT)
    solver.SAT_status = SAT_STATUS_UNDEF;
  for (uint32_t i = e.stack_n; i-- > 0;)
    clause_restore(e.stack[i]);
  for (SAT_var var = 1; var < e.var_flags_n; ++var)
    if (e.var_flags[var] & ELIM_ELIMINATED) {
      e.var_flags[var] &= static_cast<uint8_t>(~ELIM_ELIMINATED);
      solver.SAT_stack_var[var].decide = 1;
      heap_var_insert_if_decidable(var);
    }
  e.stack_n = 0;
  e.eliminated_n = 0;
  ++e.restores_n;
  if (solver.SAT_status != SAT_STATUS_UNSAT && propagate() != CLAUSE_UNDEF)
    status_refuted_set();
}

void elim_clause_arrives(uint32_t n, const SAT_lit *lits) {
  const elim_state &e = elim();
  if (e.eliminated_n == 0)
    return;
  for (uint32_t i = 0; i < n; ++i)
    if (var_eliminated(e, lits[i] >> 1)) {
      elim_restore();
      return;
    }
}

void elim_clauses_arrive(uint32_t clause_n, const uint32_t *lit_n,
                         const SAT_lit *lits) {
  const elim_state &e = elim();
  if (e.eliminated_n == 0)
    return;
  uint64_t total = 0;
  for (uint32_t i = 0; i < clause_n; ++i)
    total += lit_n[i];
  for (uint64_t i = 0; i < total; ++i)
    if (var_eliminated(e, lits[i] >> 1)) {
      elim_restore();
      return;
    }
}

// Blocking changes what a SAT answer promises for the variables around an
// eliminated one; restoring keeps the promise without a case analysis.
void elim_decide_changes(SAT_var) { elim_restore(); }

bool elim_clause_retired(SAT_clause_id k) {
  if (solver.modern == nullptr)
    return false;
  const elim_state &e = elim();
  for (uint32_t i = 0; i < e.stack_n; ++i)
    if (e.stack[i].clause == k)
      return true;
  return false;
}

void elim_state_free(elim_state &e) {
  pass_scratch_free(e);
  std::free(e.var_flags);
  e.var_flags = nullptr;
  e.var_flags_n = 0;
  std::free(e.stack);
  e.stack = nullptr;
  e.stack_n = 0;
  e.stack_size = 0;
  e.eliminated_n = 0;
  e.extended = 0;
}

} // namespace tovra

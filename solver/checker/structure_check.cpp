// Each check assumes the ones before it passed: the trail is validated
// before levels are read from trail positions, the clause table before
// reasons and watches are followed into it.
#include "structure_check.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "checker.h"
#include "modern/modern.h"

namespace {

// Walks the whole solver state and returns the first broken invariant in words, or an empty string
// when there is none. structure_fault runs the checks in a fixed order, because later ones index
// arrays with values that earlier ones have bounded. All of them read the one global solver, so it
// must hold still between propagation or analysis steps while they run. The heap and watch checks
// also call the asserting checks of checker.h, which end the process instead of returning a text.
constexpr uint32_t NOT_ON_TRAIL = UINT32_MAX;

// Joins the parts through a stream, which prints a uint8_t as a character; a byte must be widened
// first, as assignment_fault does with int{value}.
template <typename... Parts> std::string text(const Parts &...parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// The low bit set means the positive literal: literal 7 is variable 3 and prints as 3, literal 6
// prints as -3.
int dimacs(SAT_lit lit) {
  const int var = static_cast<int>(lit >> 1);
  return (lit & 1u) ? var : -var;
}

// Literals 0 and 1 belong to the unused variable 0. With 3 variables the valid literals are 2 to
// 7. Callers test this before they use a literal as an index.
bool lit_in_range(SAT_lit lit) {
  return lit >= 2 && (lit >> 1) <= solver.SAT_stack_var_n;
}

// Variables count from 1, so slot 0 and the vectors of literals 0 and 1 must keep their blank
// values; a write through a zero variable or literal shows up here.
std::string slot_zero_fault() {
  const SAT_var_record &record = solver.SAT_stack_var[0];
  if (solver.assign[0] != VAL_UNDEF)
    return "variable 0 is assigned";
  if (record.phase != 0 || record.seen != 0 || record.decide != 0 ||
      record.level != 0 || record.reason != CLAUSE_UNDEF ||
      solver.var_activity[0] != 0.0)
    return "record 0 is not blank";
  for (SAT_lit l = 0; l < 2; ++l)
    if (solver.watch[l].n != 0 || watch_has_buffer(solver.watch[l]))
      return text("watch vector of literal ", l, " is not blank");
  return "";
}

std::string capacity_fault() {
  const solver_state &s = solver;
  // Slot 0 takes a place too, so n variables need n + 1 entries.
  if (s.SAT_stack_var_size < s.SAT_stack_var_n + 1)
    return "variable arrays smaller than the variable count";
  // A literal's vector gets its buffer with its first id.
  for (uint64_t l = 2; l < 2 * static_cast<uint64_t>(s.SAT_stack_var_n) + 2;
       ++l)
    if (s.watch[l].Pclause == nullptr ||
        watch_has_buffer(s.watch[l]) != (watch_size(s.watch[l]) != 0) ||
        s.watch[l].n > watch_size(s.watch[l]))
      return text("watch vector of literal ", l, " is broken");
  if (s.stack_lit_n > s.stack_lit_size)
    return "trail longer than its capacity";
  // Equality is allowed: the head stands at the end of the trail once everything on it has been
  // propagated.
  if (s.stack_lit_to_propagate > s.stack_lit_n)
    return "queue head beyond the trail";
  if (s.SAT_level > s.stack_level_size)
    return "more levels than level marks";
  // Ids start at 1 and index the table directly, so the highest id must lie strictly below the
  // size. With no clauses the table may have size 0.
  if (s.stack_clause_n != 0 && s.stack_clause_n >= s.stack_clause_size)
    return "clause table smaller than its highest id";
  if (s.learnts_n > s.learnts_size)
    return "learnt list longer than its capacity";
  if (s.heap_var_n > s.heap_var_size)
    return "heap longer than its capacity";
  return "";
}

std::string assignment_fault() {
  uint32_t assigned = 0;
  for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v) {
    const uint8_t value = solver.assign[v];
    // Must hold before the comparison with a literal's low bit further down, which takes 0 as
    // false and 1 as true.
    if (value > VAL_UNDEF)
      return text("variable ", v, " has value byte ", int{value});
    if (value != VAL_UNDEF) {
      ++assigned;
    } else if (solver.SAT_stack_var[v].level != 0 ||
               solver.SAT_stack_var[v].reason != CLAUSE_UNDEF) {
      return text("unassigned variable ", v, " keeps a level or reason");
    }
  }
  // Together with the loop below this proves a one-to-one match: if the trail entries are distinct
  // and assigned, and there are as many as assigned variables, no assigned variable is missing
  // from the trail.
  if (assigned != solver.stack_lit_n)
    return text(assigned, " variables assigned, trail holds ",
                solver.stack_lit_n);
  std::vector<bool> on_trail(solver.SAT_stack_var_n + 1, false);
  for (uint32_t p = 0; p < solver.stack_lit_n; ++p) {
    const SAT_lit lit = solver.stack_lit[p];
    if (!lit_in_range(lit))
      return text("trail position ", p, " holds literal ", lit);
    // The value is stored per variable and equals the low bit of its true literal: literal 7 is
    // true when assign[3] is 1, literal 6 when it is 0.
    if (solver.assign[lit >> 1] != (lit & 1u))
      return text("trail literal ", dimacs(lit), " is not true");
    if (on_trail[lit >> 1])
      return text("variable ", lit >> 1, " twice on the trail");
    on_trail[lit >> 1] = true;
  }
  return "";
}

// Valid once the trail is.
std::vector<uint32_t> trail_positions() {
  // Unassigned variables keep NOT_ON_TRAIL, the largest value, so a test for "assigned before p"
  // rejects them with no case of its own.
  std::vector<uint32_t> position(solver.SAT_stack_var_n + 1, NOT_ON_TRAIL);
  for (uint32_t p = 0; p < solver.stack_lit_n; ++p)
    position[solver.stack_lit[p] >> 1] = p;
  return position;
}

// Every level holds at least its decision, but for the empty level of an
// assumption that was already true, so the marks never fall.
std::string level_fault() {
  // marks[L] is the trail position at which level L + 1 opens; the root level has no mark and
  // starts at 0.
  const uint32_t *const marks = solver.stack_level;
  for (uint32_t level = 0; level < solver.SAT_level; ++level) {
    if (marks[level] > solver.stack_lit_n ||
        (level > 0 && marks[level] < marks[level - 1]))
      return text("level ", level + 1, " opens at trail position ",
                  marks[level]);
  }
  // The second pass derives each literal's level from the marks alone and compares it with the
  // record. Levels that open at the very end of the trail have no literal and are not visited.
  uint32_t level = 0;
  for (uint32_t p = 0; p < solver.stack_lit_n; ++p) {
    // The levels that open here: any empty ones, then the literal's own.
    bool decision = false;
    // With marks 2, 2, 5 the literal at position 2 opens levels 1 and 2 at once: level 1 is empty
    // and the literal must have level 2. Positions 3 and 4 stay on level 2, and position 5 opens
    // level 3.
    for (; level < solver.SAT_level && marks[level] == p; ++level)
      decision = true;
    const SAT_lit lit = solver.stack_lit[p];
    const SAT_var_record &record = solver.SAT_stack_var[lit >> 1];
    if (record.level != level)
      return text("literal ", dimacs(lit), " has level ", record.level,
                  " on a trail stretch of level ", level);
    // Having no reason and opening a level must go together. This covers the root as well: no
    // level opens there, so each root literal needs a reason clause.
    if (decision != (record.reason == CLAUSE_UNDEF))
      return text("literal ", dimacs(lit),
                  decision ? " opens a level but has a reason"
                           : " has no reason but does not open a level");
  }
  return "";
}

// A reason has the literal it forces first and the others false, each
// assigned before it.
std::string reason_fault() {
  const std::vector<uint32_t> position = trail_positions();
  for (uint32_t p = 0; p < solver.stack_lit_n; ++p) {
    const SAT_lit lit = solver.stack_lit[p];
    const reason_code reason = solver.SAT_stack_var[lit >> 1].reason;
    const uint32_t code = reason.code;
    // A decision, which level_fault has already matched with the opening of a level.
    if (reason == CLAUSE_UNDEF)
      continue;
    // The bound is tested before reason_clause follows the code into the arena.
    if (reason == CLAUSE_LAZY || code - 1 >= solver.clause_arena_n)
      return text("literal ", dimacs(lit), " has reason code ", code);
    // The code must name the place of a live clause, not a hole.
    const SAT_clause_id k = reason_clause(reason).id;
    // The id read from the arena proves nothing until the clause table agrees. It must be in range
    // and live, and its own code must lead back to the same place; the range test goes first
    // because the later ones look the id up.
    if (k == CLAUSE_UNDEF || k > solver.stack_clause_n || clause_deleted(k) ||
        reason_code_of_id(k) != reason)
      return text("reason code ", code, " of literal ", dimacs(lit),
                  " names no live clause");
    if (clause_get(k).n == 0 || clause_get(k).lit()[0] != lit)
      return text("reason ", k, " of literal ", dimacs(lit),
                  " does not start with it");
    const SAT_clause &clause = clause_get(k);
    for (uint32_t i = 1; i < clause.n; ++i) {
      const SAT_lit other = clause.lit()[i];
      // Strictly earlier positions keep the implication graph free of cycles. Conflict analysis
      // and failed_walk move only backwards along the trail, so a reason literal assigned after p
      // would be marked but not met again.
      if (SAT_lit_value(other) != VAL_FALSE || position[other >> 1] >= p)
        return text("reason ", k, " of literal ", dimacs(lit), " holds ",
                    dimacs(other), ", not false before it");
    }
  }
  return "";
}

// Outside conflict analysis the mark means "assigned at the root".
std::string seen_fault() {
  // Both directions matter. A root variable without its mark would be taken up by conflict
  // analysis, which asserts that it meets none; a mark left above the root makes the next analysis
  // skip that literal, and the learnt clause would lack it.
  for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v) {
    const bool root =
        solver.assign[v] != VAL_UNDEF && solver.SAT_stack_var[v].level == 0;
    if ((solver.SAT_stack_var[v].seen != 0) != root)
      return text("variable ", v,
                  root ? " at the root lacks its mark"
                       : " is marked above the root");
  }
  return "";
}

std::string free_list_fault() {
  uint32_t deleted = 0;
  // Deleted ids from CLAUSE_FIELD_LIMIT on are left out of the count that the list has to match.
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k)
    if (clause_deleted(k) && k < CLAUSE_FIELD_LIMIT)
      ++deleted;
  std::vector<bool> visited(solver.stack_clause_n + 1, false);
  uint32_t listed = 0;
  for (SAT_clause_id k = solver.stack_clause_free; k != 0;
       k = clause_free_link(k)) {
    // The visited marks also end a cycle: a list running 3, 5, 3 is reported at the second 3
    // instead of looping forever. The range test comes first because it guards the index.
    if (k > solver.stack_clause_n || visited[k] || !clause_deleted(k))
      return text("free list reaches id ", k);
    visited[k] = true;
    ++listed;
  }
  if (listed != deleted)
    return text("free list holds ", listed, " of ", deleted,
                " deleted records");
  return "";
}

bool lit_true_at_root(SAT_lit lit) {
  return SAT_lit_true(lit) && SAT_lit_level(lit) == ROOT_LEVEL;
}

// A record no longer watched was retired by root simplification, which only
// retires satisfied clauses; a unit was asserted at the root when stored.
std::string unwatched_clause_fault(SAT_clause_id k) {
  const SAT_clause &clause = clause_get(k);
  // The tests by size come before the learnt test, since a learnt clause of no or one literal is
  // rightly unwatched. With status UNSAT a unit may also be false, so it is not held to the root
  // then.
  if (clause.n == 0)
    return solver.SAT_status == SAT_STATUS_UNSAT
               ? ""
               : text("empty clause ", k, " but the status is not UNSAT");
  if (clause.n == 1)
    return lit_true_at_root(clause.lit()[0]) ||
                   solver.SAT_status == SAT_STATUS_UNSAT
               ? ""
               : text("unit clause ", k, " is not true at the root");
  if (clause.learnt)
    return text("learnt clause ", k, " is not watched");
  // Eliminated with a variable: kept for the model and a restore.
  if (elim_clause_retired(k))
    return "";
  // One literal true at the root is enough, as no backtrack undoes it and the clause can stay
  // unwatched.
  for (uint32_t i = 0; i < clause.n; ++i)
    if (lit_true_at_root(clause.lit()[i]))
      return "";
  return text("unwatched clause ", k, " is not satisfied at the root");
}

std::string clause_table_fault() {
  // Holds for each variable the last clause seen to contain it, so nothing needs clearing between
  // clauses. Ids start at 1, so the initial 0 matches none.
  std::vector<SAT_clause_id> stamp(solver.SAT_stack_var_n + 1, 0);
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k))
      continue;
    const clause_ref ref = clause_ref_of(k);
    // The header must fit before its id and length are read; only then can the second bound use
    // clause.n. The sums are made in 64 bits so that an offset near the 32-bit maximum cannot wrap
    // and pass.
    if (static_cast<uint64_t>(ref.offset) + CLAUSE_HEADER_WORDS >
        solver.clause_arena_n)
      return text("clause ", k, " lies beyond the arena");
    const SAT_clause &clause = clause_at(ref);
    // Also catches two ids that share one place, since the header there can name only one of them.
    if (clause.id != k)
      return text("clause ", k, " lies where clause ", clause.id, " does");
    if (static_cast<uint64_t>(ref.offset) + CLAUSE_HEADER_WORDS + clause.n >
        solver.clause_arena_n)
      return text("clause ", k, " runs beyond the arena");
    for (uint32_t i = 0; i < clause.n; ++i) {
      const SAT_lit lit = clause.lit()[i];
      if (!lit_in_range(lit))
        return text("clause ", k, " holds literal ", lit);
      if (stamp[lit >> 1] == k)
        return text("clause ", k, " holds variable ", lit >> 1, " twice");
      stamp[lit >> 1] = k;
    }
    // Propagation watches the first two literals, so a watched clause must have both.
    if (clause.watched && clause.n < 2)
      return text("watched clause ", k, " is too short");
    // A blocker outside the clause would prove it satisfied when true;
    // one that root simplification stripped is false for good.
    if (clause.watched && clause.blocker != 0 &&
        std::count(clause.lit(), clause.lit() + clause.n, clause.blocker) ==
            0 &&
        !(lit_in_range(clause.blocker) &&
          SAT_lit_value(clause.blocker) == VAL_FALSE &&
          SAT_lit_level(clause.blocker) == ROOT_LEVEL))
      return text("clause ", k, " has blocker ", clause.blocker, " outside it");
    if (!clause.watched) {
      std::string fault = unwatched_clause_fault(k);
      if (!fault.empty())
        return fault;
    }
  }
  return free_list_fault();
}

// Checks both directions: each entry names a distinct live learnt clause, and each live learnt
// clause has an entry.
std::string learnts_fault() {
  std::vector<bool> listed(solver.stack_clause_n + 1, false);
  for (uint32_t i = 0; i < solver.learnts_n; ++i) {
    const SAT_clause_id k = solver.learnts[i];
    if (k == 0 || k > solver.stack_clause_n || listed[k] || clause_deleted(k) ||
        !clause_get(k).learnt)
      return text("learnt list entry ", i, " names clause ", k);
    listed[k] = true;
  }
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k)
    if (!clause_deleted(k) && clause_get(k).learnt && !listed[k])
      return text("learnt clause ", k, " missing from the learnt list");
  return "";
}

// A watch entry is the place of a live clause in the arena.
std::string watch_entry_fault(SAT_lit l, clause_ref ref) {
  if (static_cast<uint64_t>(ref.offset) + CLAUSE_HEADER_WORDS >
      solver.clause_arena_n)
    return text("watch entry ", ref.offset, " under ", dimacs(l),
                " lies beyond the arena");
  // The id found at the place must lead back to the same place. An entry left behind when its
  // clause moved or was deleted fails here.
  const SAT_clause_id k = clause_at(ref).id;
  if (k == 0 || k > solver.stack_clause_n || clause_deleted(k) ||
      clause_ref_of(k) != ref)
    return text("watch entry ", ref.offset, " under ", dimacs(l),
                " is not the place of a live clause");
  return "";
}

// Each watched clause sits exactly once in the vector of each of its first
// two literals, and in no other (check_watches asserts the entries); one
// whose watches SAT_clauses_new left pending sits in none yet.
std::string watch_registration_fault() {
  const uint64_t literals =
      2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2;
  for (uint64_t l = 2; l < literals; ++l)
    for (uint32_t i = 0; i < solver.watch[l].n; ++i) {
      // All entries are checked before check_watches and the count below, which follow them into
      // the arena without a test.
      std::string fault = watch_entry_fault(static_cast<SAT_lit>(l),
                                            solver.watch[l].Pclause[i]);
      if (!fault.empty())
        return fault;
    }
  check_watches();
  std::vector<uint32_t> first(solver.stack_clause_n + 1, 0);
  std::vector<uint32_t> second(solver.stack_clause_n + 1, 0);
  const uint64_t used = 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2;
  for (uint64_t l = 2; l < used; ++l) {
    const SAT_watch &vector = solver.watch[l];
    for (uint32_t i = 0; i < vector.n; ++i) {
      const SAT_clause &clause = clause_at(vector.Pclause[i]);
      // check_watches has asserted that l is one of the first two literals, so a clause not
      // matched as first counts as second.
      ++(clause.lit()[0] == l ? first : second)[clause.id];
    }
  }
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k) || !clause_get(k).watched)
      continue;
    // Clauses placed at or beyond clause_attach_from still wait for their watches and must be
    // listed nowhere yet.
    const uint32_t expected =
        solver.stack_clause[k] < solver.clause_attach_from ? 1 : 0;
    // The two counts are kept apart so that a clause listed twice under one literal and never
    // under the other, 2 and 0, does not pass as two watches.
    if (first[k] != expected || second[k] != expected)
      return text("clause ", k, " is listed ", first[k], " and ", second[k],
                  " times under its watches");
  }
  return "";
}

bool clause_true_by_level(const SAT_clause &clause, uint32_t level) {
  for (uint32_t i = 0; i < clause.n; ++i)
    if (SAT_lit_true(clause.lit()[i]) &&
        SAT_lit_level(clause.lit()[i]) <= level)
      return true;
  return false;
}

// Once the queue is empty, a false watch is covered by a true literal of
// the clause assigned no later than its level; propagation would otherwise
// have moved the watch or forced the clause. A falsified or a pending unit
// clause breaks this.
std::string watch_fixpoint_fault() {
  // With literals still queued a false watch may be about to move, and an UNSAT state may keep a
  // falsified clause, so neither is held to the rule.
  if (solver.stack_lit_to_propagate != solver.stack_lit_n ||
      solver.SAT_status == SAT_STATUS_UNSAT)
    return "";
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k) || !clause_get(k).watched)
      continue;
    const SAT_clause &clause = clause_get(k);
    for (uint32_t w = 0; w < 2; ++w) {
      const SAT_lit watch = clause.lit()[w];
      // Say a watch is false at level 4. A literal true at level 3 covers it, because any backjump
      // that frees that literal frees the watch too. One true only at level 6 does not: a jump to
      // level 5 would leave the watch false and uncovered, with no propagation to revisit it.
      if (SAT_lit_value(watch) == VAL_FALSE &&
          !clause_true_by_level(clause, SAT_lit_level(watch)))
        return text("clause ", k, " watches false literal ", dimacs(watch),
                    " uncovered at a fixpoint");
    }
  }
  return "";
}

std::string heap_fault() {
  check_heap();
  for (uint32_t i = 0; i < solver.heap_var_n; ++i)
    if (solver.heap_var[i] > solver.SAT_stack_var_n)
      return text("heap slot ", i, " holds variable ", solver.heap_var[i]);
  // Only this direction is a fault; an assigned variable may still sit in the heap. A free
  // decidable variable outside it could not be picked from there as a decision.
  for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v)
    if (solver.assign[v] == VAL_UNDEF && solver.SAT_stack_var[v].decide &&
        !heap_var_in(v))
      return text("unassigned decidable variable ", v, " is not in the heap");
  return "";
}

} // namespace

std::string structure_fault() {
  // Without an initialised instance there is nothing to check, and slot_zero_fault would read
  // entry 0 of arrays that need not exist.
  if (!SAT_initialised())
    return "";
  using check = std::string (*)();
  // A new check belongs after those whose facts it uses. For example, reason_fault indexes trail
  // positions by clause literals, which clause_table_fault has shown to be in range, and takes the
  // positions from a trail that assignment_fault has checked.
  const check checks[] = {
      slot_zero_fault,      capacity_fault,     assignment_fault,
      level_fault,          clause_table_fault, reason_fault,
      seen_fault,           learnts_fault,      watch_registration_fault,
      watch_fixpoint_fault, heap_fault};
  for (const check c : checks) {
    std::string fault = c();
    if (!fault.empty())
      return fault;
  }
  return "";
}

// Tests of assignment, unit propagation over the watch vectors, and
// backtracking. The formulas are built with the store's clause_new, so each
// clause is watched under the first two literals exactly as written.
#include "fixture.h"

#include <functional>
#include <vector>

namespace {

// Gives each test eight unassigned variables and helpers that use DIMACS literals in place of the
// solver's codes.
class trail : public fresh_solver {
protected:
  void SetUp() override {
    // The base class has to ready the solver before variables can be added to it.
    fresh_solver::SetUp();
    SAT_var_new_id(8);
  }
  static SAT_clause_id watched(const std::vector<int> &lits) {
    return clause_new(static_cast<uint32_t>(lits.size()), lits_buffer(lits), 0,
                      1, 0);
  }
  // Puts the literal on the trail at the current level, whereas decide opens a new level first.
  static void assign(int lit, SAT_clause_id reason = CLAUSE_UNDEF) {
    lit_assign(lit_of(lit), reason);
  }
  static void decide(int lit) { lit_decide(lit_of(lit)); }
  static SAT_clause &record(SAT_clause_id k) { return clause_get(k); }
  // Reads the record directly, because SAT_var_reason asserts that the variable is assigned and
  // some tests look at variables just unassigned.
  static const SAT_var_record &var(SAT_var v) {
    return solver.SAT_stack_var[v];
  }
  static std::vector<int> trail_lits() {
    std::vector<int> out;
    for (uint32_t i = 0; i < solver.stack_lit_n; ++i) {
      const SAT_lit l = stack_lit_get(i);
      // The low bit of a literal is its polarity and the rest its variable: 7 reads as 3, and 6 as
      // -3.
      out.push_back((l & 1u) ? static_cast<int>(l >> 1)
                             : -static_cast<int>(l >> 1));
    }
    return out;
  }
  // The heap array exactly as stored, not sorted by activity.
  static std::vector<SAT_var> heap_slots() {
    return std::vector<SAT_var>(solver.heap_var,
                                solver.heap_var + solver.heap_var_n);
  }
  // Root literal 5; level 1: -1 and 2 forced by {1, 2}; level 2: 3;
  // level 3: -4, with variable 4 blocked. The heap is emptied first, as the
  // decisions would have taken the variables, and variables 1 to 4 get one
  // activity so that the heap shows the order in which they come back.
  SAT_clause_id three_levels() {
    const SAT_clause_id forcing = watched({1, 2});
    SAT_var_block_decide(4);
    // Assigned before any decision, which is what makes it a root literal.
    assign(5);
    while (!heap_var_empty())
      heap_var_remove_max();
    for (SAT_var v = 1; v <= 4; ++v)
      solver.var_activity[v] = 2.5;
    for (int decision : {-1, 3, -4}) {
      // Each decision is propagated before the next, so the queue is empty at every level;
      // backtrack asserts that nothing it keeps is still waiting.
      decide(decision);
      EXPECT_EQ(propagate(), CLAUSE_UNDEF);
    }
    EXPECT_EQ(trail_lits(), (std::vector<int>{5, -1, 2, 3, -4}));
    return forcing;
  }
};

using ids = std::vector<SAT_clause_id>;

// Round 0 runs on an empty trail, with the queue head at 0. Round 1 runs with the head at 1, after
// variable 4, which occurs in no clause, was propagated.
TEST_F(trail, propagation_of_an_empty_queue_changes_nothing) {
  const SAT_clause_id k = watched({1, 2, 3});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::vector<int> before = trail_lits();
    const uint32_t head = solver.stack_lit_to_propagate;
    EXPECT_EQ(propagate(), CLAUSE_UNDEF);
    EXPECT_EQ(trail_lits(), before);
    EXPECT_EQ(solver.stack_lit_to_propagate, head);
    EXPECT_EQ(clause_lits(k), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(watch_ids(1), ids{k});
    EXPECT_EQ(watch_ids(2), ids{k});
    if (round == 0) { // the second round starts from a fixpoint
      assign(4);
      propagate();
    }
  }
}

// Making 3 true asks for the clauses watched under -3. There are none, but the queue head must
// still move from 0 to 1.
TEST_F(trail, literal_whose_negation_nobody_watches_is_consumed) {
  const SAT_clause_id k = watched({1, 2});
  assign(3);
  EXPECT_EQ(propagate(), CLAUSE_UNDEF);
  EXPECT_EQ(trail_lits(), (std::vector<int>{3}));
  EXPECT_EQ(solver.stack_lit_to_propagate, 1u);
  EXPECT_EQ(clause_lits(k), (std::vector<int>{1, 2}));
  EXPECT_EQ(record(k).blocker, 0u);
}

TEST_F(trail, two_literal_clause_forces_its_other_literal_or_conflicts) {
  struct binary_case {
    const char *what;
    std::vector<int> decisions;
    bool conflict;
    std::vector<int> trail_after;
    uint32_t queue_head;
  };
  const binary_case cases[] = {
      {"other literal unassigned", {-1}, false, {-1, 2}, 2},
      {"other literal false", {-1, -2}, true, {-1, -2}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves the fixture's state behind, so that each case starts with two variables and an empty
    // trail.
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(2);
    const SAT_clause_id k = watched({1, 2});
    for (int d : c.decisions)
      decide(d);
    EXPECT_EQ(propagate(), c.conflict ? k : CLAUSE_UNDEF);
    EXPECT_EQ(trail_lits(), c.trail_after);
    // Without a conflict both -1 and the forced 2 have been walked, giving 2. The conflict arises
    // while walking -1, so the head stays at 1 and -2 is not reached.
    EXPECT_EQ(solver.stack_lit_to_propagate, c.queue_head);
    // The walk moves the false literal to second place before it looks at the other one, so both
    // cases end with the same order.
    EXPECT_EQ(clause_lits(k), (std::vector<int>{2, 1}));
    EXPECT_EQ(watch_ids(1), ids{k});
    EXPECT_EQ(watch_ids(2), ids{k});
    EXPECT_EQ(record(k).blocker, 0u);
    if (!c.conflict) {
      EXPECT_EQ(SAT_var_reason(2), k);
      EXPECT_EQ(SAT_var_level(2), 1u);
    }
    check_watches();
  }
}

TEST_F(trail, true_blocker_keeps_the_clause_without_reading_its_literals) {
  const SAT_clause_id k = watched({1, 2, 3});
  // Set by hand so that the very first walk meets a true blocker.
  record(k).blocker = lit_of(3);
  assign(3);
  assign(-1);
  assign(-2);
  // Without the blocker the walk of 1's vector would swap the watches and
  // move the watch from 2 to 3: the order of the literals shows it.
  EXPECT_EQ(propagate(), CLAUSE_UNDEF);
  EXPECT_EQ(clause_lits(k), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(watch_ids(1), ids{k});
  EXPECT_EQ(watch_ids(2), ids{k});
  EXPECT_EQ(record(k).blocker, lit_of(3));
  EXPECT_EQ(trail_lits(), (std::vector<int>{3, -1, -2}));
  EXPECT_EQ(solver.stack_lit_to_propagate, 3u);
}

// When -1 is walked, k becomes {2, 1, 3, 4} and its first literal, 2, is not true. The search for
// a new watch skips 3, which is false, and takes 4, giving {2, 4, 3, 1}. The two clauses with 6
// are satisfied and stay under 1.
TEST_F(trail, clause_moves_to_the_vector_of_its_replacement_watch) {
  const SAT_clause_id k = watched({1, 2, 3, 4});
  const SAT_clause_id swapped = watched({1, 6});  // true literal second
  const SAT_clause_id in_place = watched({6, 1}); // true literal first
  // Occupies the vector of 4 beforehand, so the test can see that a moved clause is added at its
  // end.
  const SAT_clause_id m = watched({4, 5});
  assign(6);
  // False before -1 is walked, so that the replacement search has a literal to pass over.
  assign(-3);
  assign(-1);
  EXPECT_EQ(propagate(), CLAUSE_UNDEF);

  // The false literal takes the replacement's former position.
  EXPECT_EQ(clause_lits(k), (std::vector<int>{2, 4, 3, 1}));
  EXPECT_EQ(watch_ids(1), (ids{swapped, in_place}));
  EXPECT_EQ(watch_ids(4), (ids{m, k}));
  EXPECT_EQ(watch_ids(2), ids{k});
  // The blocker is stored only where the first literal was found true.
  EXPECT_EQ(record(k).blocker, 0u);
  EXPECT_EQ(record(swapped).blocker, lit_of(6));
  EXPECT_EQ(record(in_place).blocker, lit_of(6));
  EXPECT_EQ(clause_lits(swapped), (std::vector<int>{6, 1}));
  EXPECT_EQ(clause_lits(in_place), (std::vector<int>{6, 1}));
  EXPECT_EQ(trail_lits(), (std::vector<int>{6, -3, -1}));
  check_watches();
}

// The clause "moves" leaves the vector of 1 and opens a gap, then "conflicting" stops the walk.
// The entries not yet visited must still be shifted down over the gap, or watches would be lost or
// doubled.
TEST_F(trail, conflict_leaves_the_rest_of_the_walked_vector_in_order) {
  const SAT_clause_id moves = watched({1, 2, 3});
  const SAT_clause_id conflicting = watched({1, 2});
  const SAT_clause_id c = watched({1, 4});
  const SAT_clause_id d = watched({1, 5});
  // Taken before the walk, to show that removing an entry shortens the vector without shrinking
  // its storage.
  const uint32_t capacity = watch_size(solver.watch[lit_of(1)]);
  assign(-1);
  assign(-2);
  assign(-6);
  EXPECT_EQ(propagate(), conflicting);

  EXPECT_EQ(watch_ids(1), (ids{conflicting, c, d}));
  EXPECT_EQ(watch_size(solver.watch[lit_of(1)]), capacity);
  EXPECT_EQ(watch_ids(3), ids{moves});
  EXPECT_EQ(watch_ids(2), (ids{moves, conflicting}));
  EXPECT_EQ(clause_lits(moves), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(clause_lits(conflicting), (std::vector<int>{2, 1}));
  // Neither this clause nor the next was examined: the literals keep their order, and 4 and 5 stay
  // unassigned although -1 alone would force them.
  EXPECT_EQ(clause_lits(c), (std::vector<int>{1, 4}));
  EXPECT_EQ(clause_lits(d), (std::vector<int>{1, 5}));
  EXPECT_EQ(record(conflicting).blocker, 0u);
  // The queue stops one past -1; -2 and -6 stay to be propagated.
  EXPECT_EQ(solver.stack_lit_to_propagate, 1u);
  EXPECT_EQ(trail_lits(), (std::vector<int>{-1, -2, -6}));
  EXPECT_EQ(SAT_var_value(4), VAL_UNDEF);
  EXPECT_EQ(SAT_var_value(5), VAL_UNDEF);
  check_watches();
}

TEST_F(trail, literal_forced_during_a_walk_is_true_for_later_entries) {
  // Creation order is the order in the vector of 1, so this clause forces 2 before the walk
  // reaches the next one.
  const SAT_clause_id unit = watched({1, 2});
  const SAT_clause_id later = watched({1, 2, 3});
  const SAT_clause_id chained = watched({-2, 7});
  decide(-1);
  EXPECT_EQ(propagate(), CLAUSE_UNDEF);

  EXPECT_EQ(watch_ids(1), (ids{unit, later}));
  // With 2 already true, the longer clause is satisfied and needs no new watch, so nothing arrives
  // under 3.
  EXPECT_TRUE(watch_ids(3).empty());
  EXPECT_EQ(clause_lits(later), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(record(later).blocker, lit_of(2));
  // Forced literals join the queue and are walked in trail order.
  EXPECT_EQ(trail_lits(), (std::vector<int>{-1, 2, 7}));
  EXPECT_EQ(SAT_var_reason(2), unit);
  // Walking the forced 2 visits the clauses watched under -2, and this one then forces 7 at the
  // same level.
  EXPECT_EQ(SAT_var_reason(7), chained);
  EXPECT_EQ(clause_lits(chained), (std::vector<int>{7, -2}));
  EXPECT_EQ(SAT_var_level(7), 1u);
  EXPECT_EQ(solver.stack_lit_to_propagate, solver.stack_lit_n);
  check_watches();
}

TEST_F(trail, backtrack_to_a_level_not_below_the_current_changes_nothing) {
  three_levels();
  const std::vector<int> before = trail_lits();
  // Covers the current level, the one above it and the largest value, for which adding one to the
  // level would wrap to 0.
  for (uint32_t level : {3u, 4u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(level);
    backtrack(level);
    EXPECT_EQ(solver.SAT_level, 3u);
    EXPECT_EQ(trail_lits(), before);
    EXPECT_EQ(solver.stack_lit_to_propagate, solver.stack_lit_n);
    EXPECT_EQ(SAT_var_value(4), VAL_FALSE);
    EXPECT_TRUE(heap_var_empty());
  }
}

TEST_F(trail, backtrack_to_the_root_keeps_exactly_the_root_literals) {
  const SAT_clause_id forcing = three_levels();
  backtrack(ROOT_LEVEL);
  EXPECT_EQ(solver.SAT_level, ROOT_LEVEL);
  EXPECT_EQ(trail_lits(), (std::vector<int>{5}));
  EXPECT_EQ(solver.stack_lit_n, solver.stack_level[0]);
  EXPECT_EQ(solver.stack_lit_to_propagate, solver.stack_level[0]);

  // Entry 0 is a filler, since variables count from 1. The rest is the polarity each variable had
  // when it was undone: -1, 2, 3 and -4 give 0, 1, 1, 0.
  const uint8_t phases[] = {0, 0, 1, 1, 0}; // by variable, from 1
  for (SAT_var v = 1; v <= 4; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(SAT_var_value(v), VAL_UNDEF);
    // Level and reason must be cleared as well as the value; lit_assign asserts that no old reason
    // is left.
    EXPECT_EQ(var(v).level, 0u);
    EXPECT_EQ(var(v).reason, CLAUSE_UNDEF);
    EXPECT_EQ(var(v).phase, phases[v]);
    EXPECT_EQ(solver.var_activity[v], 2.5);
    EXPECT_EQ(var(v).seen, 0);
  }
  EXPECT_EQ(SAT_var_value(5), VAL_TRUE);
  EXPECT_EQ(var(5).seen, 1);
  // Undone from the top of the trail down; the blocked variable 4 stays out.
  EXPECT_EQ(heap_slots(), (std::vector<SAT_var>{3, 2, 1}));
  check_heap();
  // Backtracking leaves the watches as propagation left them.
  EXPECT_EQ(clause_lits(forcing), (std::vector<int>{2, 1}));
  EXPECT_EQ(watch_ids(1), ids{forcing});
  check_watches();
}

TEST_F(trail, decision_marks_the_trail_length_before_its_literal) {
  three_levels();
  // The root holds one literal before the first decision, level 1 adds -1 and 2, and level 2 adds
  // 3, so the marks are 1, 3 and 4.
  EXPECT_EQ(solver.stack_level[0], 1u);
  EXPECT_EQ(solver.stack_level[1], 3u);
  EXPECT_EQ(solver.stack_level[2], 4u);
  // Capacities, not counts: doubling from 2, three marks need 4 places and five literals need 8.
  EXPECT_EQ(solver.stack_level_size, 4u);
  EXPECT_EQ(solver.stack_lit_size, 8u);
  struct step {
    uint32_t level;
    std::vector<int> trail_after;
  };
  // Returning to a level cuts the trail at the mark of the level above it: level 2 keeps 4
  // literals, level 1 keeps 3 and the root keeps 1.
  const step steps[] = {{2, {5, -1, 2, 3}}, {1, {5, -1, 2}}, {0, {5}}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.level);
    backtrack(s.level);
    EXPECT_EQ(solver.SAT_level, s.level);
    EXPECT_EQ(trail_lits(), s.trail_after);
    EXPECT_EQ(solver.stack_lit_to_propagate, solver.stack_lit_n);
  }
}

TEST_F(trail, only_root_level_assignments_carry_the_seen_mark) {
  // A genuine reason for 3: with 1 true, -1 is false, and the forced literal stands first.
  const SAT_clause_id reason = watched({3, -1});
  assign(1);
  decide(2);
  assign(3, reason);
  EXPECT_EQ(SAT_var_seen(1), 1);
  EXPECT_EQ(SAT_var_seen(2), 0);
  EXPECT_EQ(SAT_var_seen(3), 0);
  EXPECT_EQ(SAT_var_level(1), 0u);
  EXPECT_EQ(SAT_var_level(2), 1u);
  EXPECT_EQ(SAT_var_level(3), 1u);
  EXPECT_EQ(SAT_var_reason(2), CLAUSE_UNDEF);
  EXPECT_EQ(SAT_var_reason(3), reason);
  EXPECT_EQ(SAT_var_phase(1), 1);
  // Empties the queue, because backtrack would otherwise fail its assertion: the head would be 0
  // while the root literal is kept.
  EXPECT_EQ(propagate(), CLAUSE_UNDEF);
  backtrack(ROOT_LEVEL);
  EXPECT_EQ(SAT_var_seen(1), 1);
}

TEST_F(trail, misuse_fails_the_trail_assertions) {
  struct misuse_case {
    const char *what;
    std::function<void()> call;
    const char *assertion;
  };
  const misuse_case cases[] = {
      {"assigning an assigned variable",
       [] {
         assign(1);
         assign(-1);
       },
       "assign\\[var\\] == VAL_UNDEF"},
      {"assigning a variable that still has a reason",
       [] {
         // Imitates a variable that was unassigned without its reason being cleared.
         solver.SAT_stack_var[1].reason = reason_code{5};
         assign(1);
       },
       "SAT_stack_var\\[var\\]\\.reason == CLAUSE_UNDEF"},
      {"unassigning an unassigned variable", [] { var_unassign(1); },
       "assign\\[var\\] != VAL_UNDEF"},
      {"backtracking past unpropagated literals",
       [] {
         // Neither decision is propagated, so the queue head is 0. Going back to level 1 keeps one
         // literal, and 0 is below 1.
         decide(-1);
         decide(2);
         backtrack(1);
       },
       "stack_lit_to_propagate >= stack_lit_bt"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The call runs in a child process, so its changes to the solver do not reach the next case.
    EXPECT_DEATH(c.call(), c.assertion);
  }
}

} // namespace

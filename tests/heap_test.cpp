// Tests of the decision heap and the variable activities.
#include "fixture.h"

#include <functional>
#include <vector>

namespace {

// Tests reach into the global solver through these helpers. activity() hands out a reference to
// the stored value, so writing through it moves nothing in the heap; the order holds again once
// the variable is inserted or bumped.
class heap : public fresh_solver {
protected:
  static double &activity(SAT_var v) { return solver.var_activity[v]; }
  static std::vector<SAT_var> heap_slots() {
    return std::vector<SAT_var>(solver.heap_var,
                                solver.heap_var + solver.heap_var_n);
  }
  static void heap_take_all() {
    while (!heap_var_empty())
      heap_var_remove_max();
  }
  // Empties the heap, gives the variables their activities, and inserts
  // them again in the listed order.
  static void heap_build(const std::vector<std::pair<SAT_var, double>> &vars) {
    // The heap must be empty before activities are overwritten, as a member whose activity changes
    // in place could break the order. Variables not listed keep their activity and stay out.
    heap_take_all();
    for (const auto &[v, a] : vars) {
      activity(v) = a;
      heap_var_insert(v);
    }
    check_heap();
  }
};

// With all activities equal nothing moves past anything, so each removal just puts the last slot
// at the root. For n = 4 the slots go 1 2 3 4, then 4 2 3, then 3 2, then 2, which gives the order
// 1, 4, 3, 2.
TEST_F(heap, equal_activities_come_out_first_then_last_to_second) {
  for (SAT_var n : {4u, 9u}) {
    SCOPED_TRACE(n);
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(n);
    std::vector<SAT_var> expected{1};
    for (SAT_var v = n; v >= 2; --v)
      expected.push_back(v);
    std::vector<SAT_var> removed;
    while (!heap_var_empty()) {
      EXPECT_EQ(heap_var_get_max(), heap_slots()[0]);
      removed.push_back(heap_var_remove_max());
      check_heap();
    }
    EXPECT_EQ(removed, expected);
    for (SAT_var v = 1; v <= n; ++v)
      EXPECT_FALSE(heap_var_in(v));
  }
}

TEST_F(heap, bump_to_the_parents_activity_stays_and_above_it_rises) {
  SAT_var_new_id(3);
  heap_build({{1, 2.0}, {2, 1.0}, {3, 0.0}});
  var_activity_bump(2); // 2.0, equal to its parent
  EXPECT_EQ((std::vector<SAT_var>{1, 2, 3}), heap_slots());
  // Positions count from 0, so slot 1 is the root's left child.
  EXPECT_EQ(solver.heap_var_pos[2], 1);
  var_activity_bump(2); // 3.0
  EXPECT_EQ((std::vector<SAT_var>{2, 1, 3}), heap_slots());
  EXPECT_EQ(solver.heap_var_pos[1], 1);
  EXPECT_EQ(solver.heap_var_pos[2], 0);
  check_heap();
}

TEST_F(heap, sinking_variable_passes_only_strictly_greater_children) {
  struct sink_case {
    const char *what;
    double left, right, last;
    std::vector<SAT_var> after;
  };
  // Removing variable 1 moves variable 4 (last slot) to the root.
  const sink_case cases[] = {
      {"equal children: the left one rises", 5.0, 5.0, 1.0, {2, 4, 3}},
      {"greater right child rises", 5.0, 6.0, 1.0, {3, 2, 4}},
      {"children equal to the sinking variable stay", 5.0, 5.0, 5.0, {4, 2, 3}},
  };
  SAT_var_new_id(4);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Inserted in this order no variable exceeds its parent, so variable 4 lands in the last slot.
    // In the second case it then sinks from the root with 1.0 against 5.0 and 6.0: variable 3
    // rises and 4 takes slot 2.
    heap_build({{1, 10.0}, {2, c.left}, {3, c.right}, {4, c.last}});
    EXPECT_EQ(heap_var_remove_max(), 1u);
    EXPECT_EQ(heap_slots(), c.after);
    check_heap();
  }
}

TEST_F(heap, activity_above_the_limit_rescales_every_variable_and_the_inc) {
  struct rescale_case {
    const char *what;
    double start, inc;
    bool rescales;
  };
  // The test for rescaling is strict and made on the rounded sum. 1e100 + 1.0 rounds back to 1e100
  // and stays, while 1e100 + 1e90 is large enough to change the double and triggers it.
  const rescale_case cases[] = {{"exactly at the limit", 0.0, 1e100, false},
                                {"a bump lost in rounding", 1e100, 1.0, false},
                                {"past the limit", 1e100, 1e90, true}};
  SAT_var_new_id(4);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    heap_build({{1, 3.0}, {2, 1e90}, {3, 7.5}, {4, c.start}});
    solver.var_activity_inc = c.inc;
    const double bumped = c.start + c.inc;
    var_activity_bump(4);
    const double factor = c.rescales ? 1e-100 : 1.0;
    EXPECT_EQ(activity(1), 3.0 * factor);
    EXPECT_EQ(activity(2), 1e90 * factor);
    EXPECT_EQ(activity(3), 7.5 * factor);
    EXPECT_EQ(activity(4), bumped * factor);
    EXPECT_EQ(solver.var_activity_inc, c.inc * factor);
    // Scaling everything by one factor keeps the order, so the bumped variable is at the root with
    // or without a rescale.
    EXPECT_EQ(heap_var_get_max(), 4u);
    check_heap();
  }
}

TEST_F(heap, rescale_reaches_variables_outside_the_heap) {
  SAT_var_new_id(2);
  heap_build({{1, 1e100}});
  // Variable 2 was taken out by heap_build and not put back. It must shrink with the others, or
  // its old value would outweigh theirs once it is inserted again.
  activity(2) = 4.0;
  solver.var_activity_inc = 1e90;
  var_activity_bump(1);
  EXPECT_EQ(activity(2), 4.0 * 1e-100);
  EXPECT_FALSE(heap_var_in(2));
}

TEST_F(heap, bump_outside_the_heap_changes_only_the_activity) {
  SAT_var_new_id(3);
  EXPECT_EQ(heap_var_remove_max(), 1u);
  const std::vector<SAT_var> before = heap_slots();
  var_activity_bump(1);
  EXPECT_EQ(activity(1), 1.0);
  EXPECT_EQ(heap_slots(), before);
  EXPECT_FALSE(heap_var_in(1));
  check_heap();
  heap_var_insert(1); // it takes its place on the way back in
  EXPECT_EQ(heap_var_get_max(), 1u);
  check_heap();
}

TEST_F(heap, removing_the_only_variable_leaves_it_out_of_the_heap) {
  SAT_var_new_id(1);
  EXPECT_EQ(heap_var_remove_max(), 1u);
  EXPECT_TRUE(heap_var_empty());
  // Here the root is also the last slot, so moving the last variable to the root must not leave
  // the removed one with position 0.
  EXPECT_FALSE(heap_var_in(1));
  EXPECT_EQ(solver.heap_var_pos[1], -1);
  check_heap();
}

TEST_F(heap, positions_follow_the_variable_capacity_after_a_free) {
  SAT_var_new_id(5);
  ASSERT_EQ(solver.SAT_stack_var_size, 8u);
  heap_var_free();
  EXPECT_EQ(solver.heap_var_pos_size, 0u);
  // With no positions allocated, membership has to be answered from the size before any entry is
  // read.
  for (SAT_var v : {1u, 5u, 7u, 100u})
    EXPECT_FALSE(heap_var_in(v)) << v;

  heap_var_insert(3);
  EXPECT_EQ(solver.heap_var_size, 2u);
  EXPECT_EQ(solver.heap_var_pos_size, solver.SAT_stack_var_size);
  for (SAT_var v = 0; v <= solver.SAT_stack_var_n; ++v)
    EXPECT_EQ(solver.heap_var_pos[v], v == 3 ? 0 : -1) << v;
  // Variable 8 lies one past the 8 positions, so this also checks the bound.
  for (SAT_var v = 1; v < 9; ++v)
    EXPECT_EQ(heap_var_in(v), v == 3) << v;

  struct insert_step {
    SAT_var v;
    uint32_t capacity;
  };
  // Variable 1 fills the second of two slots; variable 5 needs a third, which doubles the capacity
  // to 4.
  for (const auto &step : {insert_step{1, 2}, insert_step{5, 4}}) {
    heap_var_insert(step.v);
    EXPECT_EQ(solver.heap_var_size, step.capacity) << step.v;
  }
  check_heap();
}

TEST_F(heap, growing_variable_arrays_extend_the_positions_with_absent) {
  SAT_var_new_id(3);
  // Index 0 is unused by variables, so three of them already fill four positions.
  ASSERT_EQ(solver.heap_var_pos_size, 4u);
  EXPECT_FALSE(heap_var_in(4));
  SAT_var_new(); // variable 4 doubles the capacity to 8
  EXPECT_EQ(solver.heap_var_pos_size, 8u);
  EXPECT_EQ(solver.heap_var_pos[4], 3);
  for (SAT_var v = 5; v < 8; ++v)
    EXPECT_FALSE(heap_var_in(v)) << v;
  SAT_var_new();
  EXPECT_EQ(solver.heap_var_pos[5], 4);
}

TEST_F(heap, decay_step_divides_the_increment_and_leaves_activities) {
  SAT_var_new_id(1);
  activity(1) = 2.0;
  solver.var_activity_inc = 3.0;
  solver.var_activity_decay = 0.5;
  // 3.0 / 0.5 = 6.0: later bumps weigh more, which ages the old activities without touching them
  // or the heap order.
  var_activity_decay_step();
  EXPECT_EQ(solver.var_activity_inc, 6.0);
  EXPECT_EQ(activity(1), 2.0);
}

TEST_F(heap, misuse_fails_the_heap_assertions) {
  SAT_var_new_id(2);
  // This leaves variable 2 as the member and variable 1 as the non-member that the cases below
  // rely on.
  EXPECT_EQ(heap_var_remove_max(), 1u);
  struct misuse_case {
    const char *what;
    std::function<void()> call;
    const char *assertion;
  };
  const misuse_case cases[] = {
      {"membership of variable 0", [] { heap_var_in(VAR_UNDEF); },
       "var != VAR_UNDEF"},
      {"insertion of variable 0", [] { heap_var_insert(VAR_UNDEF); },
       "var!=VAR_UNDEF"},
      {"insertion of a member", [] { heap_var_insert(2); },
       "!heap_var_in\\(var\\)"},
      {"update of a non-member", [] { heap_var_update(1); },
       "[^!]heap_var_in\\(var\\)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each call dies in a child process, so the heap here stays as it was for the next case. The
    // pattern is a regular expression: [^!] tells the update's assertion from the negated one of
    // insertion.
    EXPECT_DEATH(c.call(), c.assertion);
  }
}

} // namespace

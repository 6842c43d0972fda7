// Tests of setting up and releasing the problem, variable creation and
// decision blocking.
#include "fixture.h"
#include "oracle.h"
#include "stats.h"

#include <functional>
#include <iterator>

namespace {

// The two fixtures differ in the starting point: tests on lifecycle create variables at once
// because a problem is already set up, while those on lifecycle_at_load start with none and call
// SAT_init themselves.
class lifecycle : public fresh_solver {};
class lifecycle_at_load : public loaded_module {};

// The members that are values rather than storage, in two groups: those
// that survive a release, and the counts and capacities of the storage.
#define SOLVER_CARRIED_SCALARS(X)                                              \
  X(restart_countdown)                                                         \
  X(restart_n)                                                                 \
  X(learnts_max)                                                               \
  X(learnts_adjust_countdown)                                                  \
  X(learnts_adjust_interval)                                                   \
  X(simplify_pending)                                                          \
  X(clause_activity_inc)                                                       \
  X(clause_activity_decay)                                                     \
  X(SAT_status)                                                                \
  X(stack_lit_to_propagate)                                                    \
  X(var_activity_inc)                                                          \
  X(var_activity_decay)
// The list a member stands in decides what the test of SAT_done demands of it: a member above must
// equal its value before the release, one here its value in a fresh solver_state. A new scalar
// member has to be entered in one of them, or these tests do not look at it.
#define SOLVER_STORAGE_SCALARS(X)                                              \
  X(SAT_level)                                                                 \
  X(SAT_stack_var_n)                                                           \
  X(SAT_stack_var_size)                                                        \
  X(stack_lit_n)                                                               \
  X(stack_lit_size)                                                            \
  X(stack_level_size)                                                          \
  X(heap_var_n)                                                                \
  X(heap_var_size)                                                             \
  X(heap_var_pos_n)                                                            \
  X(heap_var_pos_size)                                                         \
  X(stack_clause_n)                                                            \
  X(stack_clause_size)                                                         \
  X(stack_clause_free)                                                         \
  X(learnts_n)                                                                 \
  X(learnts_size)                                                              \
  X(simplify_trail_n)                                                          \
  X(misc_stack_n)                                                              \
  X(misc_stack_size)
#define SOLVER_SCALARS(X) SOLVER_CARRIED_SCALARS(X) SOLVER_STORAGE_SCALARS(X)

// X is defined just for the expansion and undefined after it, since other tests expand the same
// lists with another X. The streamed #member names the field that differs.
void expect_same_scalars(const solver_state &a, const solver_state &b) {
#define X(member) EXPECT_EQ(a.member, b.member) << #member;
  SOLVER_SCALARS(X)
#undef X
}

// Slot 0 belongs to VAR_UNDEF, and no created variable uses it. Variable v has the literals 2v and
// 2v+1, so literals 0 and 1 are those of slot 0 and their watch vectors must stay empty without a
// buffer. The check is made after set-up and after growth, which must carry the slot over.
void expect_slot_zero_intact() {
  EXPECT_EQ(solver.assign[0], VAL_UNDEF);
  const SAT_var_record &record = solver.SAT_stack_var[0];
  EXPECT_EQ(record.phase, 0);
  EXPECT_EQ(record.seen, 0);
  EXPECT_EQ(record.decide, 0);
  EXPECT_EQ(record.level, 0u);
  EXPECT_EQ(record.reason, CLAUSE_UNDEF);
  EXPECT_EQ(solver.var_activity[0], 0.0);
  for (SAT_lit l : {0u, 1u}) {
    EXPECT_EQ(solver.watch[l].n, 0u);
    EXPECT_EQ(watch_size(solver.watch[l]), 0u);
    EXPECT_FALSE(watch_has_buffer(solver.watch[l]));
  }
}

// A problem with clauses (one deleted), decisions, analysis scratch, and a
// search schedule and activity increments far from their load values.
void build_problem_and_schedule() {
  SAT_var_new_id(6);
  clause_new(2, lits_buffer({1, 2}), 0, 1, 0);
  clause_new(3, lits_buffer({-1, 3, 4}), 1, 1, 0);
  clause_delete(clause_new(2, lits_buffer({-3, 5}), 1, 1, 0));
  // Deciding -1 leaves the root level, and propagating moves the queue head off zero. The test of
  // SAT_done asserts both before it releases, as a reset or a carried value could not be told
  // apart from zero otherwise.
  lit_decide(lit_of(-1));
  propagate();
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size, 3);
  solver.misc_stack_n = 1;
  // Values set by hand so that a carried member can be told from a reset one: after a new set-up
  // 17, 5, 42, 7, 225.0 and 3.5 must still be there, while 9.0, 0.5 and the UNSAT status must have
  // given way to 1.0, 0.95 and SAT.
  solver.restart_countdown = 17;
  solver.restart_n = 5;
  solver.learnts_max = 42;
  solver.learnts_adjust_countdown = 7;
  solver.learnts_adjust_interval = 225.0;
  solver.simplify_pending = 1;
  solver.clause_activity_inc = 3.5;
  solver.var_activity_inc = 9.0;
  solver.var_activity_decay = 0.5;
  solver.SAT_status = SAT_STATUS_UNSAT;
}

TEST_F(lifecycle_at_load, init_sets_up_the_empty_problem) {
  SAT_init();
  EXPECT_EQ(solver.SAT_stack_var_n, 0u);
  // The capacity counts slot 0, so it is 1 with no variable created.
  EXPECT_EQ(solver.SAT_stack_var_size, 1u);
  // With no clause to violate, the empty problem counts as satisfied before any solve.
  EXPECT_EQ(solver.SAT_status, SAT_STATUS_SAT);
  EXPECT_EQ(solver.SAT_level, ROOT_LEVEL);
  EXPECT_EQ(SAT_var_value(VAR_UNDEF), VAL_UNDEF);
  EXPECT_EQ(solver.stack_clause_n, 0u);
  EXPECT_EQ(solver.stack_lit_n, 0u);
  EXPECT_TRUE(heap_var_empty());
  expect_slot_zero_intact();
}

TEST_F(lifecycle, variable_arrays_grow_when_the_new_id_reaches_the_capacity) {
  struct growth_step {
    SAT_var created;
    uint32_t capacity;
  };
  // A variable's id is its slot, so the capacity must be larger than the id. It starts at 1 and
  // doubles: id 1 meets capacity 1 and gives 2, id 2 meets 2 and gives 4, id 3 still fits, id 4
  // gives 8.
  const growth_step steps[] = {{1, 2}, {2, 4}, {3, 4}, {4, 8}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.created);
    // The push comes just before the growth from 2 to 4, so the entry has to move with its vector.
    // 77 is a mark to recognise, not the offset of a clause made here.
    if (step.created == 2) // a registered id must survive the growth
      watch_push(lit_of(1), clause_ref{77});
    EXPECT_EQ(SAT_var_new(), step.created);
    EXPECT_EQ(solver.SAT_stack_var_size, step.capacity);
    // The vectors of the existing variables; those of the spare capacity
    // are set up only when their variables are created.
    for (SAT_lit l = 2; l < 2 * step.created + 2; ++l) {
      SCOPED_TRACE(l);
      const SAT_watch &vector = solver.watch[l];
      if (l == lit_of(1) && step.created >= 2) {
        ASSERT_EQ(vector.n, 1u);
        const uint32_t first = vector.Pclause[0].offset;
        EXPECT_EQ(first, 77u);
      } else {
        EXPECT_EQ(vector.n, 0u);
        EXPECT_EQ(watch_size(vector), 0u);
        EXPECT_FALSE(watch_has_buffer(vector));
      }
    }
  }
  expect_slot_zero_intact();
}

TEST_F(lifecycle, new_variable_is_unassigned_decidable_and_in_the_heap) {
  SAT_var_new_id(3);
  for (SAT_var v = 1; v <= 3; ++v) {
    SCOPED_TRACE(v);
    const SAT_var_record &record = solver.SAT_stack_var[v];
    EXPECT_EQ(SAT_var_value(v), VAL_UNDEF);
    EXPECT_EQ(record.phase, 0);
    EXPECT_EQ(record.seen, 0);
    EXPECT_EQ(record.decide, 1);
    EXPECT_EQ(record.level, 0u);
    EXPECT_EQ(record.reason, CLAUSE_UNDEF);
    EXPECT_EQ(solver.var_activity[0], 0.0);
    EXPECT_TRUE(heap_var_in(v));
    // With equal activities the heap keeps the order of creation, so variable v sits at index v -
    // 1.
    EXPECT_EQ(solver.heap_var[v - 1], v);
  }
  check_heap();
}

TEST_F(lifecycle, var_new_id_creates_only_missing_variables) {
  SAT_var_new_id(5);
  EXPECT_EQ(solver.SAT_stack_var_n, 5u);
  EXPECT_EQ(solver.heap_var_n, 5u);
  // Creating the five variables has left the status undecided, so SAT is set by hand. The calls
  // with 3 and 0 name ids already covered by the count of 5 and must leave it alone.
  solver.SAT_status = SAT_STATUS_SAT;
  SAT_var_new_id(3);
  SAT_var_new_id(0);
  EXPECT_EQ(solver.SAT_stack_var_n, 5u);
  EXPECT_EQ(solver.heap_var_n, 5u);
  EXPECT_EQ(solver.SAT_status, SAT_STATUS_SAT); // no variable was created
}

// Many variables at once have their slots set up in parts on several
// threads: in the calling thread's current instance, as one SAT_var_new
// each leaves them, whichever instance that is.
TEST_F(lifecycle, many_variables_at_once_leave_the_state_of_one_by_one) {
  constexpr SAT_var n = 100001;
  // Each variable's slots, watch vectors by count and buffer, and the heap.
  const auto variables = [] {
    // One row for each variable, then a last row with the capacity followed by the heap in array
    // order. Doubles hold 32-bit integers exactly, so mixing counts, flags and activities in one
    // row loses nothing in the comparison.
    std::vector<std::vector<double>> state;
    for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v) {
      const SAT_var_record &record = solver.SAT_stack_var[v];
      const SAT_watch &negative = solver.watch[2 * v];
      const SAT_watch &positive = solver.watch[2 * v + 1];
      state.push_back(
          {double(solver.assign[v]), solver.var_activity[v],
           double(record.phase), double(record.seen), double(record.decide),
           double(record.level), double(record.reason.code), double(negative.n),
           double(positive.n), double(watch_has_buffer(negative)),
           double(watch_has_buffer(positive)), double(solver.heap_var_pos[v])});
    }
    state.push_back({double(solver.SAT_stack_var_size)});
    for (uint32_t i = 0; i < solver.heap_var_n; ++i)
      state.back().push_back(solver.heap_var[i]);
    return state;
  };
  SAT_instance *const other = SAT_instance_new();
  ASSERT_NE(other, nullptr);
  // A null pointer stands for the module's instance, which is current already and needs no select.
  // The second round repeats the work with the other instance current, where slots written to the
  // wrong instance would show as a difference.
  for (SAT_instance *instance : {static_cast<SAT_instance *>(nullptr), other}) {
    SCOPED_TRACE(instance == nullptr ? "the module's instance" : "another");
    if (instance != nullptr)
      SAT_instance_select(instance);
    SAT_init();
    SAT_var_new();
    for (SAT_var v = 2; v <= n; ++v)
      SAT_var_new();
    const auto one_by_one = variables();
    // Setting up again drops the variables of the first way. Variable 1 is made singly here too,
    // so the call with n starts from a problem that is not empty and creates the remaining 100000
    // in one go.
    SAT_init();
    SAT_var_new();
    SAT_var_new_id(n);
    EXPECT_TRUE(variables() == one_by_one);
    SAT_done();
  }
  // The module's instance is made current again before the other is released, so that the current
  // instance is never one already freed.
  SAT_instance_select(nullptr);
  SAT_instance_release(other);
}

TEST_F(lifecycle, new_variable_makes_the_status_undecided_unless_unsat) {
  struct status_case {
    int32_t before, after;
  };
  // A new variable cannot repair contradictory clauses, so UNSAT stands. A SAT answer falls back
  // to undecided, because its model gives the new variable no value.
  const status_case cases[] = {{SAT_STATUS_UNSAT, SAT_STATUS_UNSAT},
                               {SAT_STATUS_SAT, SAT_STATUS_UNDEF},
                               {SAT_STATUS_UNDEF, SAT_STATUS_UNDEF}};
  // The cases share one problem, which gains a variable each round; only the status set by hand
  // matters to the outcome.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.before);
    solver.SAT_status = c.before;
    SAT_var_new();
    EXPECT_EQ(solver.SAT_status, c.after);
  }
}

// Releasing and setting up again, resetting, and setting up over a live
// problem must all end in the same empty problem, with the search schedule
// and the clause-activity increment carried over.
TEST_F(lifecycle_at_load, every_way_to_a_new_problem_gives_the_same_state) {
  struct route {
    const char *what;
    std::function<void()> run;
  };
  const route routes[] = {{"done, then init",
                           [] {
                             SAT_done();
                             SAT_init();
                           }},
                          {"reset", [] { SAT_reset(); }},
                          {"init over a live problem", [] { SAT_init(); }}};
  // Holds the scalars the first route ends with, as the measure for the other two. Its pointers go
  // stale when that problem is released, so nothing but scalars may be compared through it.
  solver_state first{};
  for (size_t i = 0; i < std::size(routes); ++i) {
    SCOPED_TRACE(routes[i].what);
    // Each route starts from the load state, so what one route carried over cannot pass for the
    // work of the next.
    reset_to_load_state();
    SAT_init();
    build_problem_and_schedule();
    routes[i].run();

    EXPECT_EQ(solver.restart_countdown, 17);
    EXPECT_EQ(solver.restart_n, 5u);
    EXPECT_EQ(solver.learnts_max, 42u);
    EXPECT_EQ(solver.learnts_adjust_countdown, 7);
    EXPECT_EQ(solver.learnts_adjust_interval, 225.0);
    EXPECT_EQ(solver.simplify_pending, 1);
    EXPECT_EQ(solver.clause_activity_inc, 3.5);
    // The variable activity increment and decay start afresh, unlike the clause increment above.
    // SAT_done alone leaves both as they were, so it is the set-up that resets them.
    EXPECT_EQ(solver.var_activity_inc, 1.0);
    EXPECT_EQ(solver.var_activity_decay, 0.95);
    EXPECT_EQ(solver.SAT_status, SAT_STATUS_SAT);
    EXPECT_EQ(solver.SAT_level, ROOT_LEVEL);
    EXPECT_EQ(solver.stack_lit_to_propagate, 0u);
    EXPECT_EQ(solver.SAT_stack_var_n, 0u);
    EXPECT_EQ(solver.SAT_stack_var_size, 1u);
    EXPECT_EQ(solver.stack_clause_n, 0u);
    EXPECT_EQ(solver.stack_clause_free, 0u);
    EXPECT_EQ(solver.learnts_n, 0u);
    EXPECT_EQ(solver.stack_lit_n, 0u);
    EXPECT_TRUE(heap_var_empty());
    // The heap's position array has no entry for slot 0 yet, although the variable arrays already
    // have their one slot.
    EXPECT_EQ(solver.heap_var_pos_size, 0u);
    expect_slot_zero_intact();
    if (i == 0)
      first = solver;
    else
      expect_same_scalars(solver, first);

    // The new problem must be usable, and clause numbering must begin at 1 again, although the old
    // problem had made three clauses and deleted one.
    SAT_var_new_id(2);
    EXPECT_EQ(clause_new(2, lits_buffer({1, -2}), 0, 1, 0), 1u);
  }
}

TEST_F(lifecycle, done_frees_everything_but_keeps_status_and_queue_head) {
  build_problem_and_schedule();
  // Guards for the comparisons below: a queue head of zero could not show that it was kept, nor a
  // level already at the root that it was reset.
  ASSERT_NE(solver.stack_lit_to_propagate, 0u);
  ASSERT_NE(solver.SAT_level, ROOT_LEVEL);
  // A copy of the members, not of the storage they point to. After SAT_done its pointers must not
  // be followed; just its scalars are read.
  const solver_state before = solver;
  SAT_done();
  EXPECT_FALSE(SAT_initialised());
#define X(member) EXPECT_EQ(solver.member, before.member) << #member;
  // The status is still UNSAT and the queue head still nonzero here, though the trail is gone.
  // Code that runs between SAT_done and the next SAT_init must not take them for facts about a
  // problem.
  SOLVER_CARRIED_SCALARS(X)
#undef X
  const solver_state load{};
#define X(member) EXPECT_EQ(solver.member, load.member) << #member;
  SOLVER_STORAGE_SCALARS(X)
#undef X
  EXPECT_EQ(solver.SAT_stack_var, nullptr);
  EXPECT_EQ(solver.assign, nullptr);
  EXPECT_EQ(solver.var_activity, nullptr);
  EXPECT_EQ(solver.watch, nullptr);
  EXPECT_EQ(solver.stack_lit, nullptr);
  EXPECT_EQ(solver.stack_level, nullptr);
  EXPECT_EQ(solver.heap_var, nullptr);
  EXPECT_EQ(solver.heap_var_pos, nullptr);
  EXPECT_EQ(solver.stack_clause, nullptr);
  EXPECT_EQ(solver.clause_activity, nullptr);
  EXPECT_EQ(solver.learnts, nullptr);
  EXPECT_EQ(solver.misc_stack, nullptr);
}

// Under the address sanitizer a second release would be reported as a
// double free, and a set-up over a live problem as a leak.
TEST_F(lifecycle_at_load, release_is_harmless_when_nothing_is_held) {
  EXPECT_FALSE(SAT_initialised());
  // Releasing before any set-up must change nothing, the undecided load status included.
  SAT_done();
  EXPECT_FALSE(SAT_initialised());
  EXPECT_EQ(solver.SAT_status, SAT_STATUS_UNDEF);
  SAT_init();
  EXPECT_TRUE(SAT_initialised());
  build_problem_and_schedule();
  SAT_init();
  EXPECT_TRUE(SAT_initialised());
  SAT_done();
  EXPECT_FALSE(SAT_initialised());
  SAT_done();
  EXPECT_FALSE(SAT_initialised());
  EXPECT_EQ(solver.SAT_stack_var_n, 0u);
}

TEST_F(lifecycle, blocking_keeps_the_variable_in_the_heap) {
  SAT_var_new_id(3);
  SAT_var_block_decide(2);
  // Blocking clears the decide flag and leaves the heap alone, so whoever takes variables from the
  // heap has to check the flag.
  EXPECT_EQ(SAT_var_decide(2), 0);
  EXPECT_TRUE(heap_var_in(2));
  EXPECT_EQ(solver.heap_var_n, 3u);
  check_heap();
}

TEST_F(lifecycle, unblocking_offers_the_variable_to_the_heap_once) {
  SAT_var_new_id(3);
  SAT_var_block_decide(1);
  // Variable 1 comes out first because activities are equal. Blocking had left it in the heap, so
  // it must be removed here for the unblocking to have something to put back.
  EXPECT_EQ(heap_var_remove_max(), 1u);
  SAT_var_unblock_decide(1);
  EXPECT_EQ(SAT_var_decide(1), 1);
  EXPECT_TRUE(heap_var_in(1));
  // Variable 1 is in the heap by now; a second entry would make the count 4 and break the position
  // array, which has one place per variable.
  SAT_var_unblock_decide(1);
  EXPECT_EQ(solver.heap_var_n, 3u);
  check_heap();

  // An assigned variable enters as well: the decision picker discards it.
  lit_assign(lit_of(3), CLAUSE_UNDEF);
  // Emptying the heap makes sure that variable 3 is found there because of the unblocking and not
  // as a leftover.
  while (!heap_var_empty())
    heap_var_remove_max();
  SAT_var_unblock_decide(3);
  EXPECT_TRUE(heap_var_in(3));
  EXPECT_EQ(solver.heap_var_n, 1u);
}

// A solve with every variable blocked answers SAT with them open; once they
// may be decided again, the answer must come from a new search. Repeating
// the old one would call this unsatisfiable formula satisfiable.
TEST_F(lifecycle, unblocking_an_open_variable_after_sat_asks_for_a_search) {
  SAT_var_new_id(2);
  SAT_var_block_decide(1);
  SAT_var_block_decide(2);
  // The four clauses exclude all four assignments of two variables; both true, for example,
  // falsifies {-1, -2}. None is a unit clause, so propagation at the root assigns nothing and both
  // blocked variables stay open.
  for (const auto &clause : {std::vector<int>{1, 2}, std::vector<int>{1, -2},
                             std::vector<int>{-1, 2}, std::vector<int>{-1, -2}})
    add_clause(clause);
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  ASSERT_EQ(SAT_var_value(1), VAL_UNDEF);
  // Unblocking one open variable is enough to withdraw the answer, even while variable 2 is still
  // blocked.
  SAT_var_unblock_decide(1);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
  SAT_var_unblock_decide(2);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
}

// An assigned variable keeps the model valid: the answer stands.
TEST_F(lifecycle, unblocking_an_assigned_variable_keeps_a_sat_answer) {
  // The unit clause makes variable 1 true without a decision, since blocking stops decisions and
  // not propagation. Variable 2 stays blocked and is not touched after the solve.
  add_clause({1});
  SAT_var_new_id(2);
  SAT_var_block_decide(1);
  SAT_var_block_decide(2);
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  ASSERT_EQ(SAT_var_value(1), VAL_TRUE);
  SAT_var_unblock_decide(1);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_SAT);
}

TEST_F(lifecycle, blocking_away_from_the_root_is_fatal_without_newline) {
  SAT_var_new_id(2);
  lit_decide(lit_of(1));
  // The statement runs in a child process, so the exit ends the child and the parent is still at
  // the decision level for the second check. The pattern ends right after the text, whereas that
  // for too many variables demands a newline.
  EXPECT_EXIT(SAT_var_block_decide(2), ::testing::ExitedWithCode(1),
              "^error : SAT_var_block_decide call not at root level$");
  EXPECT_EXIT(SAT_var_unblock_decide(2), ::testing::ExitedWithCode(1),
              "^error : SAT_var_unblock_decide call not at root level$");
}

// The count is raised by hand to 0x3FFFFFFF without arrays to match, so the refusal must come
// before any slot is touched. The change is made in the child process and does not reach the
// fixture's teardown.
TEST_F(lifecycle, variable_beyond_the_largest_id_is_refused_before_growth) {
  EXPECT_EXIT(
      {
        solver.SAT_stack_var_n = 0x3FFFFFFF;
        SAT_var_new();
      },
      ::testing::ExitedWithCode(1), "^error : too many variables\n$");
}

// SAT_var_new_id makes in one pass exactly what SAT_var_new makes one by
// one: the same capacities, the same heap, and the same search after it,
// also when the earlier variables have activities, blocks and a model.
TEST_F(lifecycle, many_variables_at_once_are_those_made_one_by_one) {
  // What must agree between the two ways: the heap, positions and capacities right after the
  // creation, and the outcome of a search made on top of it.
  struct build {
    std::vector<SAT_var> heap;
    std::vector<int32_t> positions;
    uint32_t var_size, heap_size;
    int answer;
    uint64_t conflicts, decisions;
  };
  const auto built = [](bool at_once) {
    // Each build has an instance of its own, so the second does not inherit activities, a schedule
    // or statistics from the first.
    SAT_instance *const inst = SAT_instance_new();
    SAT_instance_select(inst);
    SAT_init();
    // The fixed seed gives both builds the same two formulas. The stream is used again for the
    // second one, so nothing between may draw from it in one build and not in the other.
    random_stream rng(11);
    add_clauses(random_3sat(rng, 40, 170));
    SAT_var_block_decide(3);
    SAT_solve();
    SAT_restart();
    // The ids cover small and large steps: 45 and 46 fit the capacity of 64 that 40 variables
    // need, 300 takes it through 128 and 256 to 512, 1000 to 1024, and 1025 to 2048. One pass must
    // land on the same powers of two as repeated doubling.
    for (SAT_var id : {45u, 46u, 300u, 1000u, 1025u}) {
      if (at_once)
        SAT_var_new_id(id);
      else
        while (SAT_var_n_get() < id)
          SAT_var_new();
    }
    // Copied before the second formula is added, since the search reorders the heap, and into
    // vectors, since the instance is released before the comparison. The three zeros are filled in
    // after the solve.
    build b{{solver.heap_var, solver.heap_var + solver.heap_var_n},
            {solver.heap_var_pos, solver.heap_var_pos + solver.heap_var_pos_n},
            solver.SAT_stack_var_size,
            solver.heap_var_size,
            0,
            0,
            0};
    add_clauses(random_3sat(rng, 1025, 3000));
    b.answer = SAT_solve();
    // The statistics are read while inst is still current, before the switch back and the release.
    b.conflicts = SAT_stats_get()->conflicts;
    b.decisions = SAT_stats_get()->decisions;
    SAT_instance_select(nullptr);
    SAT_instance_release(inst);
    return b;
  };
  const build one_by_one = built(false);
  const build at_once = built(true);
  EXPECT_EQ(at_once.heap, one_by_one.heap);
  EXPECT_EQ(at_once.positions, one_by_one.positions);
  EXPECT_EQ(at_once.var_size, one_by_one.var_size);
  EXPECT_EQ(at_once.heap_size, one_by_one.heap_size);
  EXPECT_EQ(at_once.answer, one_by_one.answer);
  // Two different searches can reach the same answer; equal numbers of conflicts and decisions are
  // much stronger evidence that both took the same path.
  EXPECT_EQ(at_once.conflicts, one_by_one.conflicts);
  EXPECT_EQ(at_once.decisions, one_by_one.decisions);
}

// An id beyond the limit is refused before any variable is made: making a
// billion variables first would exhaust the memory before the error.
TEST_F(lifecycle, an_id_beyond_the_limit_is_refused_before_any_variable) {
  // 0x40000000 is one more than 0x3FFFFFFF, the count at which SAT_var_new refuses, so this is the
  // smallest id that must fail.
  EXPECT_EXIT(SAT_var_new_id(0x40000000), ::testing::ExitedWithCode(1),
              "^error : too many variables\n$");
}

} // namespace

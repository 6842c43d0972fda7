// Clause-database maintenance: root-level simplification, halving of the
// learnt clauses and the purge of the watch vectors.
#include <algorithm>

#include "oracle.h"

namespace {

class clause_database : public fresh_solver {};

// At the root after propagation: x3, x4, x8, x11 and x13 are facts; x1 is
// implied by an input clause and x2 by a learnt one.
class simplification : public clause_database {
protected:
  void SetUp() override {
    clause_database::SetUp();
    SAT_var_new_id(14);
    input_locked = add_clause({1, -3});
    learnt_locked = learnt_clause({2, -3});
    learnt_satisfied = learnt_clause({4, 5, 6});
    input_satisfied = add_clause({4, 7, -8});
    input_stripped = add_clause({9, 10, -11, 12, -13, 14});
    input_plain = add_clause({10, 12, 14});
    for (int fact : {3, 4, 8, 11, 13})
      add_clause({fact});
    ASSERT_EQ(propagate(), CLAUSE_UNDEF);
    ASSERT_EQ(SAT_lit_reason(lit_of(1)), input_locked);
    ASSERT_EQ(SAT_lit_reason(lit_of(2)), learnt_locked);
  }
  SAT_clause_id input_locked = 0, learnt_locked = 0, learnt_satisfied = 0,
                input_satisfied = 0, input_stripped = 0, input_plain = 0;
};

TEST_F(simplification, reasons_of_root_facts_are_left_untouched) {
  simplify();
  // Both are satisfied at the root, but locked: tested before satisfaction.
  EXPECT_EQ(clause_lits(input_locked), (std::vector<int>{1, -3}));
  EXPECT_EQ(clause_get(input_locked).watched, 1u);
  EXPECT_EQ(clause_lits(learnt_locked), (std::vector<int>{2, -3}));
  EXPECT_EQ(clause_deleted(learnt_locked), false);
  EXPECT_EQ(clause_get(learnt_locked).watched, 1u);
  EXPECT_EQ(learnt_ids(), std::vector<SAT_clause_id>{learnt_locked});
  check_watches();
}

TEST_F(simplification, satisfied_learnt_clause_is_deleted_everywhere) {
  simplify();
  EXPECT_EQ(clause_deleted(learnt_satisfied), true);
  EXPECT_EQ(solver.stack_clause_free, learnt_satisfied);
  const auto learnts = learnt_ids();
  EXPECT_EQ(std::count(learnts.begin(), learnts.end(), learnt_satisfied), 0);
  EXPECT_FALSE(watched_anywhere(learnt_satisfied));
  check_watches();
}

TEST_F(simplification, satisfied_input_clause_is_unwatched_but_kept_whole) {
  simplify();
  ASSERT_FALSE(clause_deleted(input_satisfied));
  EXPECT_EQ(clause_get(input_satisfied).watched, 0u);
  EXPECT_EQ(clause_lits(input_satisfied), (std::vector<int>{4, 7, -8}));
  EXPECT_FALSE(watched_anywhere(input_satisfied));
  check_watches();
}

TEST_F(simplification, root_false_literals_are_removed_in_order) {
  simplify();
  EXPECT_EQ(clause_lits(input_stripped), (std::vector<int>{9, 10, 12, 14}));
  EXPECT_EQ(clause_get(input_stripped).watched, 1u);
  EXPECT_EQ(clause_lits(input_plain), (std::vector<int>{10, 12, 14}));
  EXPECT_EQ(watch_ids(9), std::vector<SAT_clause_id>{input_stripped});
  EXPECT_EQ(watch_ids(10),
            (std::vector<SAT_clause_id>{input_stripped, input_plain}));
  check_watches();
}

// A pass with no new root fact and no new input clause has nothing to do and
// may be skipped; one after a new fact must still see it. A learnt clause
// (stored without telling the pass) that a later fact satisfies is retired.
TEST_F(simplification, pass_after_a_new_root_fact_applies_it) {
  simplify();
  const uint64_t passes = solver.stats.simplifications;
  const SAT_clause_id learnt = learnt_clause({12, 5, 6});
  simplify();
  EXPECT_EQ(solver.stats.simplifications, passes + 1);
  EXPECT_EQ(clause_deleted(learnt), false);
  lit_assign(lit_of(12), CLAUSE_UNDEF);
  ASSERT_EQ(propagate(), CLAUSE_UNDEF);
  simplify();
  EXPECT_EQ(clause_deleted(learnt), true);
  EXPECT_EQ(clause_get(input_plain).watched, 0u);
  EXPECT_FALSE(watched_anywhere(input_plain));
  check_watches();
}

// A learnt clause of n literals over fresh variables, first literal
// unassigned; locked ones have their first literal forced by the clause.
struct learnt_shape {
  int n;
  double activity;
  bool locked;
};

// Creates the clauses at the root, in order, and returns their ids.
std::vector<SAT_clause_id>
make_learnts(const std::vector<learnt_shape> &shapes) {
  std::vector<SAT_clause_id> ids;
  int next = 1;
  for (const auto &s : shapes) {
    std::vector<int> lits;
    for (int i = 0; i < s.n; ++i)
      lits.push_back(next + i);
    next += s.n;
    SAT_var_new_id(static_cast<SAT_var>(next));
    if (s.locked)
      for (size_t i = 1; i < lits.size(); ++i) {
        lits[i] = -lits[i];
        add_clause({-lits[i]});
      }
    ids.push_back(learnt_clause(lits, s.activity));
  }
  EXPECT_EQ(propagate(), CLAUSE_UNDEF);
  for (size_t i = 0; i < shapes.size(); ++i)
    EXPECT_EQ(clause_locked(ids[i]), shapes[i].locked ? 1 : 0)
        << "clause " << i;
  return ids;
}

struct reduce_case {
  const char *what;
  double clause_activity_inc;
  std::vector<learnt_shape> learnts;
  std::vector<size_t> survivors; // indices into learnts, in learnts order
};

TEST_F(clause_database, reduction_deletes_the_less_active_half_and_the_idle) {
  const reduce_case cases[] = {
      {"a single long clause goes", 1.0, {{3, 5.0, false}}, {}},
      {"a single binary clause stays", 1.0, {{2, 0.0, false}}, {0}},
      {"a single locked clause stays", 1.0, {{3, 0.0, true}}, {0}},
      // With five clauses the two most active form the first half.
      {"five clauses: two kept, three gone",
       5.0,
       {{3, 0.5, false},
        {3, 3.0, false},
        {3, 1.5, false},
        {3, 2.0, false},
        {3, 0.25, false}},
       {1, 3}},
      // Threshold 5 / 5 = 1: equal stays, below goes unless short or locked.
      {"idle clauses of the first half go, at the threshold they stay",
       5.0,
       {{3, 0.2, false},
        {3, 1.0, false},
        {2, 0.4, false},
        {3, 0.5, false},
        {3, 0.3, true}},
       {1, 2, 4}},
      {"binary and locked clauses survive in both halves",
       5.0,
       {{2, 0.1, false}, {3, 0.2, true}, {2, 0.05, false}, {3, 0.01, true}},
       {1, 0, 2, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    solver.clause_activity_inc = c.clause_activity_inc;
    const auto ids = make_learnts(c.learnts);
    reduce_learnts();
    std::vector<SAT_clause_id> expected;
    for (size_t i : c.survivors)
      expected.push_back(ids[i]);
    EXPECT_EQ(learnt_ids(), expected);
    for (size_t i = 0; i < ids.size(); ++i) {
      const bool kept = std::count(c.survivors.begin(), c.survivors.end(), i);
      EXPECT_EQ(clause_deleted(ids[i]), !kept) << "clause " << i;
      EXPECT_EQ(watched_anywhere(ids[i]), kept && c.learnts[i].n >= 2)
          << "clause " << i;
    }
    check_watches();
  }
}

TEST_F(clause_database, learnt_cmp_puts_greater_activity_first_and_never_ties) {
  SAT_var_new_id(6);
  const SAT_clause_id low = learnt_clause({1, 2}, 1.0);
  const SAT_clause_id high = learnt_clause({3, 4}, 2.0);
  const SAT_clause_id same = learnt_clause({5, 6}, 1.0);
  EXPECT_EQ(learnt_cmp(&low, &high), 1);
  EXPECT_EQ(learnt_cmp(&high, &low), -1);
  EXPECT_EQ(learnt_cmp(&low, &same), -1);
  EXPECT_EQ(learnt_cmp(&same, &low), -1);
  EXPECT_EQ(learnt_cmp(&low, &low), -1);
}

TEST_F(clause_database, reduction_leaves_survivors_in_the_sorts_order) {
  // Binary clauses all survive; ties in activity keep the order that
  // Tovra_qsort with learnt_cmp gives them.
  random_stream rng(11);
  SAT_var_new_id(80);
  for (int i = 0; i < 40; ++i)
    learnt_clause({2 * i + 1, 2 * i + 2}, rng.below(6));
  std::vector<SAT_clause_id> expected = learnt_ids();
  Tovra_qsort(expected.data(), static_cast<uint32_t>(expected.size()),
              sizeof(SAT_clause_id), learnt_cmp);
  reduce_learnts();
  const auto survivors = learnt_ids();
  EXPECT_EQ(survivors, expected);
  for (size_t i = 1; i < survivors.size(); ++i)
    EXPECT_GE(solver.clause_activity[survivors[i - 1]],
              solver.clause_activity[survivors[i]]);
}

TEST_F(clause_database, watch_purge_drops_dead_ids_and_keeps_the_order) {
  SAT_var_new_id(7);
  std::vector<SAT_clause_id> ids;
  for (int v = 3; v <= 7; ++v)
    ids.push_back(learnt_clause({1, 2, v}));
  const uint32_t capacity = watch_size(solver.watch[lit_of(1)]);
  clause_delete(ids[1]);
  clause_get(ids[3]).watched = 0;
  watch_purge();
  const std::vector<SAT_clause_id> kept = {ids[0], ids[2], ids[4]};
  EXPECT_EQ(watch_ids(1), kept);
  EXPECT_EQ(watch_ids(2), kept);
  EXPECT_EQ(watch_size(solver.watch[lit_of(1)]), capacity);
  for (int v = 3; v <= 7; ++v)
    EXPECT_TRUE(watch_ids(v).empty());
}

} // namespace

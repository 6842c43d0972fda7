// Clause addition: normalisation against the root-level assignment, the fit
// of a clause at whatever level the solver stands, the two literal orders,
// and lazy explanations.
#include <algorithm>

#include "oracle.h"

namespace {

// Adds clauses to small problems and checks what gets stored, which literals become assigned and
// what status is left. The tests for clauses at the root and above it rebuild one fixed assignment
// per table row, add a single clause, then compare stored order, trail, level and reason with the
// row. The rest check conflict analysis started by an addition, the two comparators behind the
// stored orders, and explanations supplied after their literal was assigned. Expected ids and
// levels follow from the set-up: clauses are numbered from 1 and decisions open levels in the
// order given, so reordering the set-up changes the expected values.
class clause_addition : public fresh_solver {};

// A literal buffer with raw solver literals, for the literals of VAR_UNDEF.
SAT_lit *raw_buffer(const std::vector<SAT_lit> &lits) {
  // Takes the encodings as they are, since a signed integer has only one zero and could not tell
  // literal 0 from literal 1.
  SAT_lit *const buffer =
      static_cast<SAT_lit *>(std::malloc(lits.size() * sizeof(SAT_lit)));
  std::copy(lits.begin(), lits.end(), buffer);
  return buffer;
}

TEST_F(clause_addition, empty_clause_is_stored_and_refuses_every_later_clause) {
  SAT_var_new_id(2);
  const SAT_clause_id empty = add_clause({});
  ASSERT_NE(empty, CLAUSE_UNDEF);
  EXPECT_EQ(clause_get(empty).n, 0u);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNSAT);

  EXPECT_EQ(add_clause({1, 2}), CLAUSE_UNDEF);
  EXPECT_EQ(add_clause({}), CLAUSE_UNDEF);
  // Neither the binary clause nor the second empty one took an id: the first empty clause is still
  // the only one stored.
  EXPECT_EQ(solver.stack_clause_n, 1u);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNSAT);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
}

// Every case starts at the root with the facts x5 true and x6 false, added
// as unit clauses and not yet propagated.
struct root_case {
  const char *what;
  std::vector<int> clause;
  bool stored;             // a clause id is returned
  std::vector<int> result; // the stored literals, in stored order
  // A nonzero entry also means that the stored clause is the reason of that literal.
  int fact;                // literal that becomes a root fact, or 0
  int status;
};

// For example, {-5, 3, 6, 4} loses -5 because x5 is true and 6 because x6 is false, which leaves
// {3, 4}. With {-5, 3} only 3 is left, so the clause is stored as a unit and 3 joins the trail
// after 5 and -6.
TEST_F(clause_addition, clause_is_normalised_against_the_root_facts) {
  // clang-format off
  const root_case cases[] = {
      {"a duplicate is merged",
       {3, 4, 3},       true,  {3, 4},     0, SAT_STATUS_UNDEF},
      {"duplicates apart are merged",
       {4, 3, 4, 3, 4}, true,  {3, 4},     0, SAT_STATUS_UNDEF},
      {"unassigned literals are stored by variable",
       {9, -7, 8},      true,  {-7, 8, 9}, 0, SAT_STATUS_UNDEF},
      {"a tautology is dropped",
       {3, 4, -3},      false, {},         0, SAT_STATUS_UNDEF},
      {"a first literal true at the root satisfies it",
       {-6, 7},         false, {},         0, SAT_STATUS_UNDEF},
      {"a later literal true at the root satisfies it",
       {3, 5},          false, {},         0, SAT_STATUS_UNDEF},
      {"literals false at the root are removed",
       {-5, 3, 6, 4},   true,  {3, 4},     0, SAT_STATUS_UNDEF},
      {"one literal left becomes a root fact",
       {-5, 3},         true,  {3},        3, SAT_STATUS_UNDEF},
      {"a root-false literal and its duplicates go",
       {6, 3, 6},       true,  {3},        3, SAT_STATUS_UNDEF},
      {"no literal left is the empty clause",
       {-5, 6, -5},     true,  {},         0, SAT_STATUS_UNSAT},
  };
  // clang-format on
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A new problem per row keeps one row's root facts and clause ids out of the next.
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(9);
    add_clause({5});
    add_clause({-6});
    const uint32_t clauses_before = solver.stack_clause_n;
    const SAT_clause_id k = add_clause(c.clause);
    EXPECT_EQ(SAT_status_get(), c.status);
    EXPECT_EQ(SAT_level_get(), ROOT_LEVEL);
    if (!c.stored) {
      EXPECT_EQ(k, CLAUSE_UNDEF);
      EXPECT_EQ(solver.stack_clause_n, clauses_before);
      // A dropped clause must leave no trace: no id, no new fact, and the two unit facts still in
      // the order they were added.
      EXPECT_EQ(trail_lits(), (std::vector<int>{5, -6}));
      continue;
    }
    // The two facts are stored as clauses 1 and 2, so the clause under test gets id 3. This holds
    // because nothing has been deleted whose id could be reused.
    ASSERT_EQ(k, clauses_before + 1);
    EXPECT_EQ(clause_lits(k), c.result);
    // Watching takes two literals, so the unit and the empty clause stay unwatched. A longer
    // clause is watched by its first two literals, and their lists hold only k because both
    // earlier clauses are units.
    const bool watched = c.result.size() >= 2;
    EXPECT_EQ(clause_get(k).watched, watched ? 1u : 0u);
    if (watched) {
      EXPECT_EQ(watch_ids(c.result[0]), std::vector<SAT_clause_id>{k});
      EXPECT_EQ(watch_ids(c.result[1]), std::vector<SAT_clause_id>{k});
    }
    if (c.fact != 0) {
      EXPECT_EQ(trail_lits(), (std::vector<int>{5, -6, c.fact}));
      EXPECT_EQ(SAT_lit_reason(lit_of(c.fact)), k);
      EXPECT_EQ(SAT_lit_seen(lit_of(c.fact)), 1u);
    } else {
      EXPECT_EQ(trail_lits(), (std::vector<int>{5, -6}));
    }
    check_watches();
  }
}

TEST_F(clause_addition,
       dropped_clause_still_turns_a_satisfiable_answer_undecided) {
  SAT_var_new_id(3);
  add_clause({1});
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(add_clause({2, -2, 3}), CLAUSE_UNDEF);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);

  // Solving again brings the status back to satisfiable, so that the second dropped clause,
  // satisfied by the root fact x1 instead of being a tautology, is also seen to withdraw an
  // answer.
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(add_clause({3, 1}), CLAUSE_UNDEF);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
  EXPECT_EQ(solver.stack_clause_n, 1u);
}

// Above the root: x9 is a root fact and x1 to x6 are the decisions of the
// levels 1 to 6.
struct above_root_case {
  const char *what;
  std::vector<int> clause;
  std::vector<int> result; // stored literals, in stored order
  uint32_t level;          // SAT_level afterwards
  int forced;              // literal assigned with the new clause, or 0
  int status;
};

// In {-2, -5, 7} the false literals stand at levels 2 and 5, so the solver goes back to 5 and
// assigns 7 there. In {-3, -6} both are false, at 3 and 6; going back to 3 frees x6, and -6 is
// assigned with the new clause as its reason.
TEST_F(clause_addition, clause_above_the_root_is_fitted_in_at_its_level) {
  // clang-format off
  const above_root_case cases[] = {
      {"unit at the level of its highest false literal",
       {-2, -5, 7}, {7, -5, -2}, 5,  7, SAT_STATUS_UNDEF},
      {"a true literal above its false ones is assigned again lower",
       {6, -3, -1}, {6, -3, -1}, 3,  6, SAT_STATUS_UNDEF},
      {"a literal falsified above the others is flipped at their level",
       {-3, -6},    {-6, -3},    3, -6, SAT_STATUS_UNDEF},
      {"a true literal not above the false ones changes nothing",
       {2, -5},     {2, -5},     6,  0, SAT_STATUS_UNDEF},
      {"two unassigned literals change nothing",
       {-5, 8, 7},  {7, 8, -5},  6,  0, SAT_STATUS_UNDEF},
      {"a true literal is watched before an unassigned one",
       {7, 4},      {4, 7},      6,  0, SAT_STATUS_UNDEF},
      {"one literal left after root-false removal is a root fact",
       {-9, 7},     {7},         0,  7, SAT_STATUS_UNDEF},
      {"no literal left after root-false removal is unsatisfiable",
       {-9},        {},          0,  0, SAT_STATUS_UNSAT},
  };
  // clang-format on
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(9);
    add_clause({9});
    ASSERT_EQ(propagate(), CLAUSE_UNDEF);
    decide_levels({1, 2, 3, 4, 5, 6});

    const SAT_clause_id k = add_clause(c.clause);
    ASSERT_NE(k, CLAUSE_UNDEF);
    EXPECT_EQ(clause_lits(k), c.result);
    EXPECT_EQ(SAT_status_get(), c.status);
    EXPECT_EQ(SAT_level_get(), c.level);
    // Decisions up to the resulting level keep their values and higher ones lose them, except for
    // a forced variable. In the second row the level falls to 3: x1, x2 and x3 stay, x4 and x5 are
    // freed, and x6 is assigned again at level 3.
    for (int v = 1; v <= 6; ++v)
      EXPECT_EQ(SAT_var_value(static_cast<SAT_var>(v)) != VAL_UNDEF,
                static_cast<uint32_t>(v) <= c.level ||
                    (std::abs(c.forced) == v && c.level > 0))
          << "variable " << v;
    if (c.forced != 0) {
      const SAT_lit forced = lit_of(c.forced);
      EXPECT_TRUE(SAT_lit_true(forced));
      EXPECT_EQ(SAT_lit_level(forced), c.level);
      EXPECT_EQ(SAT_lit_reason(forced), k);
      EXPECT_EQ(trail_lits().back(), c.forced);
    }
    EXPECT_TRUE(only_root_variables_marked());
    check_watches();
  }
}

TEST_F(clause_addition,
       all_false_clause_with_two_literals_at_the_top_is_analysed) {
  SAT_var_new_id(8);
  add_clause({-4, 8});
  decide_levels({1, 2, 3, 4, 5}); // x8 follows from x4 at level 4
  const double var_activity_inc = solver.var_activity_inc;
  const double clause_activity_inc = solver.clause_activity_inc;

  // All three literals are false, at levels 1, 4 and 4. With two of them at the top level, going
  // back cannot leave just one to flip, so a conflict is analysed: resolving with {-4, 8} on x8
  // leaves {-4, -1}.
  const SAT_clause_id k = add_clause({-1, -4, -8});
  ASSERT_NE(k, CLAUSE_UNDEF);
  EXPECT_EQ(clause_lits(k).back(), -1); // the level-1 literal watched last
  // The first UIP at level 4 is x4: the analysis learns -4 | -1, jumps to
  // level 1 and asserts -4 there.
  ASSERT_EQ(SAT_learnts_n_get(), 1u);
  const SAT_clause_id learnt = solver.learnts[0];
  EXPECT_EQ(clause_lits(learnt), (std::vector<int>{-4, -1}));
  EXPECT_EQ(SAT_level_get(), 1u);
  // With x4 now false, {-4, 8} is satisfied, so x8 is not implied again and the trail ends at -4.
  EXPECT_EQ(trail_lits(), (std::vector<int>{1, -4}));
  EXPECT_EQ(SAT_lit_reason(lit_of(-4)), learnt);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
  // A conflict met by clause addition is not one of the search's: no decay.
  EXPECT_EQ(solver.var_activity_inc, var_activity_inc);
  EXPECT_EQ(solver.clause_activity_inc, clause_activity_inc);
  EXPECT_EQ(SAT_stats_get()->conflicts, 0u);
  EXPECT_TRUE(only_root_variables_marked());
  check_watches();
}

struct order_case {
  const char *what;
  int a, b;
  int sign; // of lit_cmp(a, b)
};

// A comparator promises only the sign of its result, so the size is reduced to -1, 0 or 1 before
// comparing.
int sign_of(int x) { return (x > 0) - (x < 0); }

TEST_F(clause_addition, lit_cmp_orders_by_variable_and_negative_first) {
  // The far apart rows set the largest literal, 0x7FFFFFFF for variable 0x3FFFFFFF, against 2 for
  // -1, to show that the sign holds across almost the whole positive int range.
  const order_case cases[] = {
      {"negative before positive", -3, 3, -1},
      {"positive after negative", 3, -3, 1},
      {"the same literal", 3, 3, 0},
      {"the same negative literal", -3, -3, 0},
      {"a smaller variable first", 2, -3, -1},
      {"a greater variable last", -3, 2, 1},
      {"far apart variables", 0x3FFFFFFF, -1, 1},
      {"far apart variables reversed", -1, 0x3FFFFFFF, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const SAT_lit a = lit_of(c.a), b = lit_of(c.b);
    EXPECT_EQ(sign_of(lit_cmp(&a, &b)), c.sign);
  }
  std::vector<SAT_lit> lits = {lit_of(3), lit_of(-2), lit_of(-3), lit_of(2)};
  Tovra_qsort(lits.data(), 4, sizeof(SAT_lit), lit_cmp);
  EXPECT_EQ(lits, (std::vector<SAT_lit>{lit_of(-2), lit_of(2), lit_of(-3),
                                        lit_of(3)}));
}

// True literals come by rising level, unassigned ones by variable, and false ones by falling
// level. Deciding x10 in fourth place keeps x4 unassigned while x5 to x7 still get the levels
// matching their numbers.
TEST_F(clause_addition, lit_cmp_watch_puts_true_then_unassigned_then_false) {
  SAT_var_new_id(12);
  // Levels 1 to 7 decide x1, x2, x3, x10, x5, x6, x7.
  decide_levels({1, 2, 3, 10, 5, 6, 7});
  // True at 2, true at 5, unassigned x4 and x9 (the negative one reads 3),
  // false at 7, false at 1.
  const std::vector<SAT_lit> expected = {lit_of(2),  lit_of(5),  lit_of(4),
                                         lit_of(-9), lit_of(-7), lit_of(-1)};
  std::vector<SAT_lit> input = expected;
  // next_permutation stops after the greatest order, so the loop must start from the smallest to
  // visit them all. The six literals are distinct, which makes 6! = 720 orders, and the result
  // must not depend on the order given.
  std::sort(input.begin(), input.end());
  int permutations = 0;
  do {
    std::vector<SAT_lit> lits = input;
    Tovra_qsort(lits.data(), static_cast<uint32_t>(lits.size()),
                sizeof(SAT_lit), lit_cmp_watch);
    ASSERT_EQ(lits, expected) << "permutation " << permutations;
    ++permutations;
  } while (std::next_permutation(input.begin(), input.end()));
  EXPECT_EQ(permutations, 720);
}

TEST_F(clause_addition, lazy_explanation_becomes_the_reason_of_its_literal) {
  SAT_var_new_id(5);
  add_clause({1});
  decide_levels({2, 3});
  // Marks x4 as implied by a reason still to be supplied; the explanation below may only be given
  // for a literal in this state.
  lit_assign(lit_of(4), CLAUSE_LAZY);
  const int32_t status = SAT_status_get();

  // Sorted true first, then false by falling level; the root-false -1 goes
  // and the duplicate stays.
  const SAT_clause_id k =
      SAT_clause_new_lazy(5, lits_buffer({-2, -1, 4, -3, -3}));
  EXPECT_EQ(clause_lits(k), (std::vector<int>{4, -3, -3, -2}));
  EXPECT_EQ(SAT_lit_reason(lit_of(4)), k);
  const SAT_clause &clause = clause_get(k);
  EXPECT_EQ(clause.lemma, 1u);
  EXPECT_EQ(clause.learnt, 0u);
  EXPECT_EQ(clause.watched, 1u);
  EXPECT_EQ(watch_ids(4), std::vector<SAT_clause_id>{k});
  // Only the first two places are watched, here 4 and the first -3, so the duplicate in third
  // place adds no second entry.
  EXPECT_EQ(watch_ids(-3), std::vector<SAT_clause_id>{k});
  // An explanation only justifies an assignment already made, so unlike an ordinary clause it must
  // leave the status alone.
  EXPECT_EQ(SAT_status_get(), status);
  EXPECT_EQ(SAT_learnts_n_get(), 0u);
  check_watches();
}

TEST_F(clause_addition,
       lazy_explanation_of_a_literal_without_lazy_reason_dies) {
  SAT_var_new_id(3);
  decide_levels({2, 3});
  // x3 is true but was decided, so its reason is not CLAUSE_LAZY. The expected text is a regular
  // expression, hence the escaped brackets and dot.
  EXPECT_DEATH(SAT_clause_new_lazy(2, lits_buffer({3, -2})),
               "SAT_stack_var\\[var\\]\\.reason == CLAUSE_LAZY");
}

TEST_F(clause_addition, lazy_explanation_without_literals_dies) {
  SAT_var_new_id(1);
  // The count of 0 is what gets refused. The buffer still holds one word, because malloc of zero
  // bytes may return null.
  EXPECT_DEATH(SAT_clause_new_lazy(0, raw_buffer({0})),
               "an explanation holds the literal it explains");
}

TEST_F(clause_addition, literals_of_var_undef_are_refused_in_every_clause) {
  SAT_var_new_id(3);
  decide_levels({3});
  // Gives x2 the lazy reason that the last call requires, so that only the undefined literal can
  // make it fail.
  lit_assign(lit_of(2), CLAUSE_LAZY);
  // Literals 0 and 1 are the two polarities of variable 0. They are tried in first and in last
  // place, and as each death test runs its statement in a child process, the state here serves all
  // the calls.
  for (const SAT_lit undef : {0u, 1u}) {
    SCOPED_TRACE(undef);
    EXPECT_DEATH(SAT_clause_new(2, raw_buffer({lit_of(2), undef})),
                 "literals 0 and 1 are not in clauses");
    EXPECT_DEATH(SAT_clause_new_lemma(2, raw_buffer({undef, lit_of(-1)})),
                 "literals 0 and 1 are not in clauses");
    EXPECT_DEATH(
        SAT_clause_new_lazy(3, raw_buffer({lit_of(2), lit_of(-3), undef})),
        "literals 0 and 1 are not in clauses");
  }
}

} // namespace

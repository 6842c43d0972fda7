// Conflict analysis: first-UIP learning, minimisation, the backjump and
// assertion, and what the analysis leaves marked and bumped.
#include "oracle.h"

namespace {

class conflict_analysis : public fresh_solver {};

// A conflict set up by hand: clauses added at the root, facts added after
// them and propagated at the root, then one decision per level. The
// conflict clause is created unwatched, or, when none is given, is the one
// that propagation finds after the last decision.
struct analysis_case {
  const char *what;
  int var_n;
  clause_list clauses;
  std::vector<int> facts;
  std::vector<int> decisions;
  std::vector<int> conflict;
  std::vector<int> learnt; // in stored order
  uint32_t backjump;
};

SAT_clause_id set_up(const analysis_case &c) {
  SAT_var_new_id(static_cast<SAT_var>(c.var_n));
  add_clauses(c.clauses);
  for (int x : c.facts)
    add_clause({x});
  EXPECT_EQ(propagate(), CLAUSE_UNDEF);
  const std::vector<int> levels(c.decisions.begin(), c.decisions.end() - 1);
  decide_levels(levels);
  lit_decide(lit_of(c.decisions.back()));
  const SAT_clause_id found = propagate();
  if (c.conflict.empty())
    return found;
  EXPECT_EQ(found, CLAUSE_UNDEF);
  return unwatched_clause(c.conflict);
}

TEST_F(conflict_analysis,
       learnt_clause_asserts_its_first_uip_after_the_backjump) {
  // clang-format off
  const analysis_case cases[] = {
      // variables, clauses, facts, decisions, conflict, learnt, backjump
      {"a single current-level literal is the first UIP at once",
       3, {{-2, 3}}, {}, {1, 2},
       {-2, -1}, {-2, -1}, 1},
      {"current-level literals are resolved back to the first UIP",
       5, {{-1, 2, -5}, {-1, 3}, {-2, -3, -5}}, {5}, {4, 1},
       {}, {-1}, 0},
      {"the first literal of the highest level moves to position 1",
       6, {{-2, 5}, {-2, 6}}, {}, {1, 2, 4},
       {-1, -5, -6, -4}, {-4, -5, -1, -6}, 2},
      {"a literal implied by literals of the clause is dropped",
       4, {{-1, -2, 3}}, {}, {1, 2, 4},
       {-1, -2, -3, -4}, {-4, -2, -1}, 2},
      {"a chain of implied literals is dropped",
       6, {{-2, 3}, {-3, 6}}, {}, {1, 2, 4},
       {-1, -2, -6, -4}, {-4, -2, -1}, 2},
      {"root-level literals count as explained and are left out",
       5, {{-2, 3, -5}}, {5}, {1, 2, 4},
       {-1, -5, -2, -3, -4}, {-4, -2, -1}, 2},
      {"a literal implied by a decision outside the clause stays",
       4, {{-1, 3}}, {}, {1, 2, 4},
       {-3, -2, -4}, {-4, -2, -3}, 2},
      // -5 comes from x3 (queued, then forgotten) and the decision x1.
      {"a literal implied through a decision outside the clause stays",
       6, {{-2, 3}, {-3, -1, 5}}, {}, {1, 2, 4},
       {-5, -2, -4}, {-4, -5, -2}, 2},
  };
  // clang-format on
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    const SAT_clause_id conflict = set_up(c);
    ASSERT_NE(conflict, CLAUSE_UNDEF);

    analyze_conflict(conflict);
    ASSERT_EQ(SAT_learnts_n_get(), 1u);
    const SAT_clause_id learnt = solver.learnts[0];
    EXPECT_EQ(clause_lits(learnt), c.learnt);
    EXPECT_EQ(SAT_level_get(), c.backjump);
    const SAT_lit asserted = lit_of(c.learnt[0]);
    EXPECT_TRUE(SAT_lit_true(asserted));
    EXPECT_EQ(SAT_lit_level(asserted), c.backjump);
    EXPECT_EQ(SAT_lit_reason(asserted), learnt);
    EXPECT_EQ(trail_lits().back(), c.learnt[0]);
    EXPECT_EQ(solver.stack_lit_to_propagate, solver.stack_lit_n - 1)
        << "the asserted literal waits for propagation";
    EXPECT_EQ(clause_get(learnt).watched, c.learnt.size() >= 2 ? 1u : 0u);
    EXPECT_TRUE(only_root_variables_marked());
    check_watches();
  }
}

TEST_F(conflict_analysis,
       only_the_conflict_clause_is_bumped_when_nothing_is_resolved) {
  SAT_var_new_id(3);
  const SAT_clause_id reason = add_clause({-2, 3});
  decide_levels({1, 2}); // x3 follows from x2 at level 2
  const SAT_clause_id conflict = unwatched_clause({-2, -1});

  analyze_conflict(conflict);
  EXPECT_GT(solver.clause_activity[conflict], 0.0);
  EXPECT_EQ(solver.clause_activity[reason], 0.0);
  EXPECT_EQ(solver.clause_activity[solver.learnts[0]], 0.0);
  EXPECT_GT(solver.var_activity[1], 0.0);
  EXPECT_GT(solver.var_activity[2], 0.0);
  EXPECT_EQ(solver.var_activity[3], 0.0);
}

TEST_F(conflict_analysis, learnt_unit_is_a_root_fact_that_stays_marked) {
  SAT_var_new_id(5);
  const clause_list cnf = {{-1, 2, -5}, {-1, 3}, {-2, -3, -5}, {4, 5, 1}, {5}};
  add_clauses(cnf);
  ASSERT_EQ(propagate(), CLAUSE_UNDEF);
  decide_levels({4});
  lit_decide(lit_of(1));
  const SAT_clause_id conflict = propagate();
  ASSERT_EQ(conflict, 3u);

  analyze_conflict(conflict);
  ASSERT_EQ(SAT_learnts_n_get(), 1u);
  const SAT_clause_id learnt = solver.learnts[0];
  EXPECT_EQ(trail_lits(), (std::vector<int>{5, -1}));
  EXPECT_EQ(SAT_lit_reason(lit_of(-1)), learnt);
  EXPECT_EQ(SAT_var_seen(1), 1u);
  EXPECT_EQ(clause_get(learnt).watched, 0u);
  // The conflict clause and both reasons were resolved on; the satisfied
  // clause was not. The root fact x5 and the unrelated x4 were not bumped.
  for (SAT_clause_id k : {1u, 2u, 3u})
    EXPECT_GT(solver.clause_activity[k], 0.0) << "clause " << k;
  EXPECT_EQ(solver.clause_activity[4], 0.0);
  EXPECT_EQ(solver.var_activity[5], 0.0);
  EXPECT_EQ(solver.var_activity[4], 0.0);

  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_TRUE(model_satisfies(cnf));
  EXPECT_EQ(SAT_var_value(1), VAL_FALSE);
  EXPECT_EQ(SAT_var_level(1), ROOT_LEVEL);
  EXPECT_EQ(SAT_var_seen(1), 1u);
}

// Levels 1 to 40 decide x1 to x40; x42 follows from x35 and x41 from x40
// and x42; level 41 decides x43. Levels 3 and 35 share bit 3 of the level
// mask, 40 has bit 8.
class forty_levels : public conflict_analysis {
protected:
  void SetUp() override {
    conflict_analysis::SetUp();
    SAT_var_new_id(43);
    add_clause({42, -35});
    add_clause({41, -40, -42});
    std::vector<int> decisions;
    for (int v = 1; v <= 40; ++v)
      decisions.push_back(v);
    decisions.push_back(43);
    decide_levels(decisions);
    ASSERT_EQ(SAT_lit_level(lit_of(42)), 35u);
    ASSERT_EQ(SAT_lit_level(lit_of(41)), 40u);
  }
  static constexpr uint32_t levels_3_and_40 = (1u << 3) | (1u << 8);
};

TEST_F(forty_levels, shared_level_bit_lets_the_test_expand_a_foreign_level) {
  // The clause -3 | -40 | -41 as minimisation finds it: its literals marked.
  for (SAT_var v : {3u, 40u, 41u})
    SAT_var_set_seen(v);
  ARRAY_GROW(solver.misc_stack, solver.misc_stack_size, 1);
  solver.misc_stack_n = 1;

  // -42 (level 35) passes the quick test through bit 3 and is queued.
  EXPECT_EQ(lit_essential_step(lit_of(-41), levels_3_and_40), 0);
  ASSERT_EQ(solver.misc_stack_n, 2u);
  EXPECT_EQ(solver.misc_stack[1], lit_of(-42));
  EXPECT_EQ(SAT_var_seen(42), 1u);
  SAT_var_clear_seen(42);
  solver.misc_stack_n = 1;

  // Without bit 3 it blocks at once and nothing is queued.
  EXPECT_EQ(lit_essential_step(lit_of(-41), 1u << 8), 1);
  EXPECT_EQ(solver.misc_stack_n, 1u);
  EXPECT_EQ(SAT_var_seen(42), 0u);

  // The expansion of -42 meets the unmarked decision -35: the test fails,
  // forgets what it queued, and the literal under test keeps its mark.
  EXPECT_EQ(lit_essential(lit_of(-41), levels_3_and_40), 1);
  EXPECT_EQ(solver.misc_stack_n, 1u);
  EXPECT_EQ(SAT_var_seen(42), 0u);
  EXPECT_EQ(SAT_var_seen(41), 1u);
  for (SAT_var v : {3u, 40u, 41u})
    SAT_var_clear_seen(v);
}

TEST_F(forty_levels, analysis_keeps_the_literal_and_leaves_nothing_marked) {
  analyze_conflict(unwatched_clause({-3, -40, -41, -43}));
  ASSERT_EQ(SAT_learnts_n_get(), 1u);
  EXPECT_EQ(clause_lits(solver.learnts[0]),
            (std::vector<int>{-43, -40, -3, -41}));
  EXPECT_EQ(SAT_level_get(), 40u);
  EXPECT_TRUE(only_root_variables_marked());
}

struct rescale_case {
  const char *what;
  bool bump_learnt;
};

TEST_F(conflict_analysis, bump_past_the_limit_rescales_the_bumped_clause_once) {
  // A bumped input clause is not listed with the learnt ones, yet left
  // above the limit it would rescale again at each later bump.
  const rescale_case cases[] = {{"an input clause", false},
                                {"a learnt clause", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(4);
    const SAT_clause_id input = add_clause({1, 2});
    const SAT_clause_id learnt = learnt_clause({3, 4}, 4.0);
    const SAT_clause_id bumped = c.bump_learnt ? learnt : input;
    solver.clause_activity[bumped] = 1e20;
    solver.clause_activity_inc = 1e19;
    clause_activity_bump(bumped);
    EXPECT_DOUBLE_EQ(solver.clause_activity[bumped], 1.1);
    if (!c.bump_learnt) {
      EXPECT_DOUBLE_EQ(solver.clause_activity[learnt], 4e-20);
    }
    EXPECT_DOUBLE_EQ(solver.clause_activity_inc, 0.1);
    clause_activity_bump(bumped);
    EXPECT_DOUBLE_EQ(solver.clause_activity[bumped], 1.2);
    EXPECT_DOUBLE_EQ(solver.clause_activity_inc, 0.1);
  }
}

TEST_F(conflict_analysis, lazy_reason_met_by_resolution_dies) {
  SAT_var_new_id(2);
  decide_levels({1});
  lit_assign(lit_of(2), CLAUSE_LAZY);
  const SAT_clause_id conflict = unwatched_clause({-1, -2});
  EXPECT_DEATH(analyze_conflict(conflict),
               "a lazy reason needs its explanation");
}

TEST_F(conflict_analysis, lazy_reason_met_by_minimisation_dies) {
  SAT_var_new_id(3);
  decide_levels({1});
  lit_assign(lit_of(2), CLAUSE_LAZY);
  decide_levels({3});
  const SAT_clause_id conflict = unwatched_clause({-2, -3});
  EXPECT_DEATH(analyze_conflict(conflict),
               "a lazy reason needs its explanation");
}

} // namespace

// Reduced model extraction: which literals of a complete assignment go, in
// the host's order and under the two flags, and what the call leaves as it
// found it. Every result is checked against the clauses the test gave.
#include <algorithm>

#include "oracle.h"

namespace {

class model_reduction : public fresh_solver {};

// Every literal of the clause set in the result, or, with the lemma pass,
// in the result closed under unit propagation through the lemma clauses.
std::set<int> with_lemma_implications(std::set<int> literals,
                                      const clause_list &lemmas) {
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto &lemma : lemmas) {
      int open = 0, open_n = 0;
      for (int x : lemma)
        if (literals.count(-x) == 0) {
          open = x;
          ++open_n;
        }
      if (open_n == 1 && literals.insert(open).second)
        grew = true;
    }
  }
  return literals;
}

std::vector<int> lits_vector(const SAT_lit *lits, uint32_t n) {
  std::vector<int> out;
  for (uint32_t i = 0; i < n; ++i)
    out.push_back(dimacs_of(lits[i]));
  return out;
}

// Calls SAT_model_reduce with the host order (empty: *n = 0, the trail) and
// checks that the solver is left as it was.
std::vector<int> reduce(const std::vector<int> &order, uint32_t flags) {
  const std::vector<int> trail = trail_lits();
  const std::vector<uint8_t> values(solver.assign,
                                    solver.assign + SAT_var_n_get() + 1);
  const int32_t status = SAT_status_get();
  const uint32_t level = SAT_level_get();

  SAT_lit *lits = order.empty() ? nullptr : lits_buffer(order);
  uint32_t n = static_cast<uint32_t>(order.size());
  SAT_model_reduce(&lits, &n, flags);
  const std::vector<int> result = lits_vector(lits, n);
  std::free(lits);

  EXPECT_EQ(trail_lits(), trail);
  EXPECT_EQ(
      std::vector<uint8_t>(solver.assign, solver.assign + SAT_var_n_get() + 1),
      values)
      << "a mark was left in the values";
  EXPECT_EQ(SAT_status_get(), status);
  EXPECT_EQ(SAT_level_get(), level);
  return result;
}

// x9 is an input fact, x8 a lemma fact and x1 a learnt fact; x3, x2 and x4
// are decisions; x5 follows from a learnt clause, x7 and x6 from lemmas.
class reduction_scenario : public model_reduction {
protected:
  void SetUp() override {
    model_reduction::SetUp();
    SAT_var_new_id(9);
    add_clause({9});
    SAT_clause_new_lemma(1, lits_buffer({8}));
    add_clause({1, 3});
    learnt_clause({5, -3});
    SAT_clause_new_lemma(2, lits_buffer({7, -3}));
    add_clause({2, 4});
    SAT_clause_new_lemma(2, lits_buffer({6, -2}));
    lit_assign(lit_of(1), learnt_clause({1}));
    ASSERT_EQ(propagate(), CLAUSE_UNDEF);
    decide_levels({3, 2, 4});
    ASSERT_EQ(trail_lits(), (std::vector<int>{9, 8, 1, 3, 5, 7, 2, 6, 4}));
  }
  const clause_list lemmas = {{8}, {7, -3}, {6, -2}};
  const clause_list not_learnt = {{9}, {8}, {1, 3}, {7, -3}, {2, 4}, {6, -2}};
};

struct reduce_case {
  const char *what;
  std::vector<int> order; // empty: the trail, with *n = 0
  uint32_t flags;
  std::vector<int> kept;
};

TEST_F(reduction_scenario, literals_go_in_the_order_offered_unless_needed) {
  const reduce_case cases[] = {
      // x1 goes since x3 still satisfies x1 | x3; x5 is only in a learnt
      // clause; x2 goes since x4 still satisfies x2 | x4.
      {"the trail, every literal a candidate", {}, 0, {9, 8, 3, 7, 6, 4}},
      {"the host's order", {4, 6, 2, 7, 5, 3, 1, 8, 9}, 0, {6, 2, 7, 1, 8, 9}},
      {"other flag bits are not looked at",
       {},
       0xFFFFFFFCu,
       {9, 8, 3, 7, 6, 4}},
      // x8 and x7 follow from lemmas whose variables all stayed; x6's lemma
      // holds the removed x2.
      {"the lemma pass", {}, 1, {9, 3, 6, 4}},
      {"decisions only", {}, 2, {9, 8, 1, 5, 7, 6, 4}},
      // x3 went in the first pass, so the lemma of x7 no longer counts.
      {"decisions only, then the lemma pass", {}, 3, {9, 1, 5, 7, 6, 4}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> kept = reduce(c.order, c.flags);
    EXPECT_EQ(kept, c.kept);
    std::set<int> literals(kept.begin(), kept.end());
    if (c.flags & 1)
      literals = with_lemma_implications(literals, lemmas);
    EXPECT_TRUE(literals_satisfy(literals, not_learnt));
  }
}

TEST_F(reduction_scenario, trail_copy_leaves_room_for_the_whole_trail) {
  SAT_lit *lits = nullptr;
  uint32_t n = 0;
  SAT_model_reduce(&lits, &n, 0);
  ASSERT_EQ(n, 6u);
  // The array was sized for the trail: its tail may be written.
  for (uint32_t i = n; i < SAT_trail_n_get(); ++i)
    lits[i] = 0;
  std::free(lits);
}

TEST_F(model_reduction, deleted_clauses_are_ignored) {
  SAT_var_new_id(3);
  add_clause({1, 2});
  // The second deletion links to the first: its count field is not 0.
  const SAT_clause_id first = learnt_clause({3, 1});
  const SAT_clause_id second = learnt_clause({3, 2});
  clause_delete(first);
  clause_delete(second);
  solver.learnts_n = 0;
  watch_purge();
  decide_levels({1, 2, 3});
  EXPECT_EQ(reduce({}, 0), (std::vector<int>{2}));
}

bool tautology(const std::vector<int> &clause) {
  for (int x : clause)
    if (std::count(clause.begin(), clause.end(), -x) != 0)
      return true;
  return false;
}

TEST_F(model_reduction, reduced_random_models_still_satisfy_their_formulas) {
  const uint64_t seed = 0x5EED0001;
  random_stream rng(seed);
  int reduced = 0;
  for (int round = 0; round < 400; ++round) {
    const int var_n = rng.between(1, 12);
    const clause_list cnf =
        random_cnf(rng, var_n, rng.between(0, 4 * var_n), 4);
    const uint32_t flags = rng.below(2) ? 2u : 0u;
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", round " << round
                                      << ", flags " << flags << "\n"
                                      << dimacs_text(cnf));
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(static_cast<SAT_var>(var_n));
    add_clauses(cnf);
    if (SAT_solve() != SAT_STATUS_SAT)
      continue;
    std::vector<int> order = trail_lits();
    for (size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1],
                order[static_cast<size_t>(rng.below(static_cast<int>(i)))]);
    const std::vector<int> kept = reduce(order, flags);
    ++reduced;

    // Kept literals keep the host's order.
    auto next = order.begin();
    for (int x : kept) {
      next = std::find(next, order.end(), x);
      ASSERT_NE(next, order.end()) << "literal " << x << " out of order";
    }
    if (flags & 2) {
      for (int x : order) {
        if (SAT_lit_reason(lit_of(x)) != CLAUSE_UNDEF) {
          EXPECT_NE(std::count(kept.begin(), kept.end(), x), 0)
              << "implied literal " << x << " was dropped";
        }
      }
    }
    clause_list real;
    for (const auto &clause : cnf)
      if (!tautology(clause))
        real.push_back(clause);
    ASSERT_TRUE(
        literals_satisfy(std::set<int>(kept.begin(), kept.end()), real));
  }
  EXPECT_GT(reduced, 100);
}

} // namespace

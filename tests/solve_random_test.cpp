// Randomised differential tests of SAT_solve against brute force: one-shot
// problems, problems that grow between solves, and problems that follow one
// another in the same loaded module. Every satisfiable answer is checked
// against every clause given; every unsatisfiable one by brute force. A
// failure prints the seed and the formula so that it replays.
#include <algorithm>
#include <cstdlib>

#include "oracle.h"

namespace {

class random_solving : public profiled_module {};

// TOVRA_RANDOM_SEED explores other streams; the default keeps runs equal.
uint64_t base_seed(uint64_t fallback) {
  const char *const text = std::getenv("TOVRA_RANDOM_SEED");
  return text != nullptr ? std::strtoull(text, nullptr, 0) : fallback;
}

// Checks one answer for the clauses over variables 1 to var_n.
void check_answer(int status, const clause_list &cnf, int var_n) {
  if (status == SAT_STATUS_SAT) {
    EXPECT_TRUE(model_satisfies(cnf));
    return;
  }
  ASSERT_EQ(status, SAT_STATUS_UNSAT);
  EXPECT_FALSE(brute_force_satisfiable(cnf, var_n))
      << "unsatisfiable answer for a satisfiable formula";
}

struct answer_count {
  int sat = 0, unsat = 0;
  void add(int status) { (status == SAT_STATUS_SAT ? sat : unsat)++; }
};

// Formulas of 1 to 12 variables: half of them with up to 5 clauses per
// variable of 1 to 5 literals, duplicates and tautologies included; the
// other half with clauses of 3 to 5 literals around the threshold, which
// take a search with conflicts.
clause_list one_shot_formula(random_stream &rng, int &var_n) {
  var_n = rng.between(1, 12);
  if (rng.below(2))
    return random_cnf(rng, var_n, rng.between(0, 5 * var_n), 5);
  return random_cnf(rng, var_n, rng.between(3 * var_n, 9 * var_n), 5, 3);
}

TEST_P(random_solving, answers_agree_with_brute_force_from_a_fresh_load) {
  const uint64_t seed = base_seed(0x70A5A7);
  answer_count answers;
  for (uint64_t i = 0; i < 3000; ++i) {
    random_stream rng(seed + i);
    int var_n = 0;
    const clause_list cnf = one_shot_formula(rng, var_n);
    SCOPED_TRACE(::testing::Message() << "seed " << seed + i << "\n"
                                      << dimacs_text(cnf));
    reset_to_profile_load();
    SAT_init();
    SAT_var_new_id(static_cast<SAT_var>(var_n));
    add_clauses(cnf);
    const int status = SAT_solve();
    check_answer(status, cnf, var_n);
    answers.add(status);
    if (HasFailure())
      return;
  }
  EXPECT_GT(answers.sat, 300);
  EXPECT_GT(answers.unsat, 300);
}

TEST_P(random_solving, answers_agree_when_problems_share_the_loaded_module) {
  // One module lifetime: the restart sequence, the learnt limit fixed by
  // the first problem and the clause-activity increment carry over.
  const uint64_t seed = base_seed(0x5A4E);
  answer_count answers;
  uint64_t restarts = 0;
  SAT_init();
  for (uint64_t i = 0; i < 3000; ++i) {
    random_stream rng(seed + i);
    int var_n = 0;
    const clause_list cnf = one_shot_formula(rng, var_n);
    SCOPED_TRACE(::testing::Message()
                 << "seed " << seed << ", problem " << i
                 << " after its predecessors in one module\n"
                 << dimacs_text(cnf));
    SAT_done();
    SAT_init();
    SAT_var_new_id(static_cast<SAT_var>(var_n));
    add_clauses(cnf);
    const int status = SAT_solve();
    check_answer(status, cnf, var_n);
    answers.add(status);
    restarts += SAT_stats_get()->restarts;
    if (HasFailure())
      return;
  }
  EXPECT_GT(answers.sat, 300);
  EXPECT_GT(answers.unsat, 300);
  // The modern profile's averages need more conflicts than these problems
  // have before they call for a restart.
  if (default_profile()) {
    EXPECT_GT(restarts, 0u);
  }
}

// A clause over some variables of the current model, every literal false in
// it: adding it above the root forces a unit or a conflict there.
std::vector<int> clause_against_model(random_stream &rng, int var_n) {
  std::vector<int> clause;
  const int length = rng.between(1, 3);
  for (int i = 0; i < length; ++i) {
    const int var = rng.between(1, var_n);
    clause.push_back(
        SAT_var_value(static_cast<SAT_var>(var)) == VAL_TRUE ? -var : var);
  }
  return clause;
}

TEST_P(random_solving, clauses_added_between_solves_are_answered_correctly) {
  const uint64_t seed = base_seed(0x1AC2);
  answer_count answers;
  uint64_t above_root = 0;
  SAT_init();
  for (uint64_t problem = 0; problem < 600; ++problem) {
    random_stream rng(seed + problem);
    const int var_max = rng.between(2, 12);
    int var_n = rng.between(1, var_max);
    const int rounds = rng.between(2, 8);
    // Every fourth problem starts from a fresh load, the others share it.
    if (problem % 4 == 0)
      reset_to_profile_load();
    else
      SAT_done();
    SAT_init();
    clause_list all;
    for (int round = 0; round < rounds; ++round) {
      var_n = std::min(var_max, var_n + rng.below(3));
      SAT_var_new_id(static_cast<SAT_var>(var_n));
      clause_list batch;
      if (round > 0 && SAT_status_get() == SAT_STATUS_SAT && rng.below(2))
        batch.push_back(clause_against_model(rng, var_n));
      for (const auto &clause :
           random_cnf(rng, var_n, rng.between(0, 2 * var_n), 4))
        batch.push_back(clause);
      SCOPED_TRACE(::testing::Message()
                   << "seed " << seed + problem << ", round " << round
                   << ", clauses so far:\n"
                   << dimacs_text(all) << "and now:\n"
                   << dimacs_text(batch));
      const bool unsat_before = SAT_status_get() == SAT_STATUS_UNSAT;
      for (const auto &clause : batch) {
        above_root += SAT_level_get() != ROOT_LEVEL;
        // Lemma clauses take part in the search like input clauses.
        const SAT_clause_id k =
            rng.below(4) != 0
                ? add_clause(clause)
                : SAT_clause_new_lemma(static_cast<uint32_t>(clause.size()),
                                       lits_buffer(clause));
        if (unsat_before) {
          EXPECT_EQ(k, CLAUSE_UNDEF) << "clause added to an unsatisfiable one";
        }
        all.push_back(clause);
        check_watches();
      }
      if (rng.below(4) == 0)
        SAT_restart();
      const int status = SAT_solve();
      check_answer(status, all, var_n);
      answers.add(status);
      check_watches();
      check_heap();
      EXPECT_TRUE(only_root_variables_marked());
      if (HasFailure())
        return;
    }
  }
  EXPECT_GT(answers.sat, 500);
  EXPECT_GT(answers.unsat, 200);
  EXPECT_GT(above_root, 500u);
}

struct run_result {
  std::vector<uint8_t> model;
  uint64_t conflicts, decisions, propagations;
  uint32_t learnts_n;
};

run_result solve_from_load(const clause_list &cnf, int var_n) {
  reset_to_profile_load();
  SAT_init();
  SAT_var_new_id(static_cast<SAT_var>(var_n));
  add_clauses(cnf);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_TRUE(model_satisfies(cnf));
  const solver_stats &stats = *SAT_stats_get();
  return {std::vector<uint8_t>(solver.assign + 1, solver.assign + var_n + 1),
          stats.conflicts, stats.decisions, stats.propagations,
          SAT_learnts_n_get()};
}

TEST_P(random_solving, same_formula_from_a_fresh_load_is_solved_the_same_way) {
  // The first satisfiable random 3-SAT formula near the threshold that
  // takes a real search.
  const int var_n = 60;
  clause_list cnf;
  bool found = false;
  for (uint64_t seed = 1; seed < 200 && !found; ++seed) {
    random_stream rng(seed);
    cnf.clear();
    for (int i = 0; i < 250; ++i)
      cnf.push_back(random_clause(rng, var_n, 3));
    reset_to_profile_load();
    SAT_init();
    SAT_var_new_id(var_n);
    add_clauses(cnf);
    found = SAT_solve() == SAT_STATUS_SAT && SAT_stats_get()->conflicts >= 50;
  }
  ASSERT_TRUE(found);
  const run_result first = solve_from_load(cnf, var_n);
  const run_result second = solve_from_load(cnf, var_n);
  EXPECT_EQ(first.model, second.model);
  EXPECT_EQ(first.conflicts, second.conflicts);
  EXPECT_EQ(first.decisions, second.decisions);
  EXPECT_EQ(first.propagations, second.propagations);
  EXPECT_EQ(first.learnts_n, second.learnts_n);
}

INSTANTIATE_TEST_SUITE_P(profiles, random_solving, SEARCH_PROFILES);

} // namespace

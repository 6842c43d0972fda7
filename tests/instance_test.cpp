// Tests of solver instances: each is a whole solver of its own, selected per
// thread. Interleaving two instances call by call must change nothing of
// either search, threads must solve their own instances at once, and
// instances may be released in any order.
#include <thread>
#include <vector>

#include "fixture.h"
#include "oracle.h"
#include "stats.h"

namespace {

// What a search leaves that another instance's calls could disturb.
struct search_outcome {
  int status;
  // Compared along with the answer: two searches may agree on the status and still have taken
  // different paths.
  uint64_t conflicts, decisions, propagations;
  std::vector<uint8_t> values;
  bool operator==(const search_outcome &other) const {
    return status == other.status && conflicts == other.conflicts &&
           decisions == other.decisions && propagations == other.propagations &&
           values == other.values;
  }
};

// Reads whichever instance the thread has selected, so it must run before another is selected or
// this one is released. The counters are copied, and the outcome outlives the instance.
search_outcome outcome_of(int status) {
  const solver_stats &stats = *SAT_stats_get();
  search_outcome outcome{
      status, stats.conflicts, stats.decisions, stats.propagations, {}};
  // Variables count from 1, so values[0] belongs to variable 1.
  for (SAT_var v = 1; v <= SAT_var_n_get(); ++v)
    outcome.values.push_back(SAT_var_value(v));
  return outcome;
}

// Solves in steps of a few conflicts, as a host polling its solver would.
int solve_in_steps() {
  int status;
  do {
    // The same step as in the interleaved test. The counters are compared, so both must stop the
    // search at the same points; change the two together.
    SAT_limit_conflicts_set(7);
    status = SAT_solve();
  } while (status == SAT_STATUS_UNDEF);
  return status;
}

// The seed alone decides the formula, so it can be built again elsewhere. 300 clauses over 70
// variables, about 4.3 each, lie near the ratio where random 3-SAT is hardest.
clause_list formula(uint64_t seed) {
  random_stream rng(seed);
  return random_3sat(rng, 70, 300);
}

// Gives the reference that the tests compare with. It leaves the thread on the module's instance,
// whatever was selected before.
search_outcome solved_alone(const clause_list &cnf) {
  SAT_instance *const inst = SAT_instance_new();
  SAT_instance_select(inst);
  SAT_init();
  add_clauses(cnf);
  const search_outcome outcome = outcome_of(solve_in_steps());
  SAT_instance_select(nullptr);
  SAT_instance_release(inst);
  return outcome;
}

class instances : public fresh_solver {};

TEST_F(instances, two_interleaved_call_by_call_search_as_each_alone) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // Seeds 1 to 6 are paired with 101 to 106, so the two instances work on different formulas.
    const clause_list cnf[2] = {formula(seed), formula(seed + 100)};
    const search_outcome alone[2] = {solved_alone(cnf[0]),
                                     solved_alone(cnf[1])};
    SAT_instance *inst[2] = {SAT_instance_new(), SAT_instance_new()};
    for (SAT_instance *i : inst) {
      SAT_instance_select(i);
      SAT_init();
    }
    // One index serves both formulas, which relies on their having the same number of clauses.
    for (size_t c = 0; c < cnf[0].size(); ++c)
      for (int k = 0; k < 2; ++k) {
        SAT_instance_select(inst[k]);
        add_clause(cnf[k][c]);
      }
    int status[2] = {SAT_STATUS_UNDEF, SAT_STATUS_UNDEF};
    while (status[0] == SAT_STATUS_UNDEF || status[1] == SAT_STATUS_UNDEF)
      for (int k = 0; k < 2; ++k) {
        SAT_instance_select(inst[k]);
        // An instance that has its answer is left alone while the other goes on; a further solve
        // could change the counters compared below.
        if (status[k] != SAT_STATUS_UNDEF)
          continue;
        SAT_limit_conflicts_set(7);
        status[k] = SAT_solve();
      }
    for (int k = 0; k < 2; ++k) {
      SAT_instance_select(inst[k]);
      EXPECT_TRUE(outcome_of(status[k]) == alone[k]) << "instance " << k;
    }
    SAT_instance_select(nullptr);
    SAT_instance_release(inst[1]);
    SAT_instance_release(inst[0]);
  }
}

TEST_F(instances, the_module_instance_is_untouched_by_another) {
  // These clauses force variable 2 to be true. The other instance gets the unit -2, so if any
  // clause leaked between them, a solve would turn unsatisfiable.
  add_clauses({{1, 2}, {-1, 2}});
  SAT_instance *const other = SAT_instance_new();
  SAT_instance_select(other);
  EXPECT_EQ(SAT_instance_current(), other);
  EXPECT_FALSE(SAT_initialised());
  SAT_init();
  add_clauses({{-2}});
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
  SAT_instance_select(nullptr);
  EXPECT_EQ(SAT_instance_current(), nullptr);
  EXPECT_EQ(SAT_var_n_get(), 2u);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(SAT_var_value(2), VAL_TRUE);
  SAT_instance_release(other);
}

TEST_F(instances, release_in_any_order_leaves_the_others_working) {
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
  for (const auto &order : orders) {
    SAT_instance *inst[3];
    for (int k = 0; k < 3; ++k) {
      inst[k] = SAT_instance_new();
      SAT_instance_select(inst[k]);
      SAT_init();
      // One pigeon more than there are holes: 3 in 2, 4 in 3 and 5 in 4, all unsatisfiable.
      add_clauses(pigeonhole(k + 3, k + 2));
    }
    bool released[3] = {false, false, false};
    for (int r : order) {
      // Releasing the current instance leaves the thread on the module's.
      SAT_instance_select(inst[r]);
      SAT_instance_release(inst[r]);
      EXPECT_EQ(SAT_instance_current(), nullptr);
      released[r] = true;
      // The survivors are solved after each release, not only at the end, so damage shows at the
      // release that caused it.
      for (int k = 0; k < 3; ++k)
        if (!released[k]) {
          SAT_instance_select(inst[k]);
          EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT) << "instance " << k;
        }
    }
  }
  SAT_instance_select(nullptr);
  EXPECT_TRUE(SAT_initialised());
}

TEST_F(instances, an_interrupt_reaches_only_its_instance) {
  SAT_instance *const target = SAT_instance_new();
  SAT_instance_select(target);
  SAT_init();
  add_clauses(pigeonhole(7, 6));
  SAT_instance_select(nullptr);
  add_clauses(pigeonhole(4, 3));
  // Sent while the module's instance is selected and the target is not solving. The request has to
  // wait in the target and leave the next solve here alone.
  SAT_instance_interrupt(target);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  SAT_instance_select(target);
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNDEF);
  // The interrupt was used up by the solve before, so this one runs to its answer.
  EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  SAT_instance_select(nullptr);
  SAT_instance_release(target);
}

// Each thread solves formulas of its own in instances of its own; the
// answers and counters must be those of the same formulas solved alone.
TEST_F(instances, eight_threads_each_solve_their_own_at_once) {
  constexpr int threads_n = 8;
  constexpr int formulas_per_thread = 6;
  std::vector<search_outcome> expected;
  for (int f = 0; f < threads_n * formulas_per_thread; ++f)
    expected.push_back(solved_alone(formula(1000 + f)));
  // Sized before the threads start: each writes only its own elements, and the vector never grows
  // under them, so no lock is needed.
  std::vector<search_outcome> seen(expected.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < threads_n; ++t)
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < formulas_per_thread; ++i) {
        // Gives each thread a block of its own: thread 2 has formulas 12 to 17.
        const int f = t * formulas_per_thread + i;
        SAT_instance *const inst = SAT_instance_new();
        // The selection belongs to the thread, so each one must select its instance itself.
        SAT_instance_select(inst);
        SAT_init();
        for (const auto &clause : formula(1000 + f))
          add_clause(clause);
        seen[f] = outcome_of(solve_in_steps());
        SAT_instance_release(inst);
      }
    });
  // Joined before seen is read, and before it goes out of scope, since the threads hold a
  // reference to it.
  for (std::thread &thread : threads)
    thread.join();
  for (size_t f = 0; f < expected.size(); ++f)
    EXPECT_TRUE(seen[f] == expected[f]) << "formula " << f;
}

} // namespace

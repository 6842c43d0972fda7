// The whole-structure checker: silent on every state the interface leads
// to, and naming each fault planted into a solved problem. A checker that
// stayed silent on a planted fault would let the fuzz targets pass broken
// solvers.
#include "structure_check.h"

#include <functional>
#include <string>

#include "oracle.h"

namespace {

// Starts from the state at load and not from a ready solver, because both tests reset and
// initialise it themselves for each seed or case.
class structure_check : public loaded_module {};

// 20 variables near the threshold, solved, with a model several levels
// deep and learnt clauses, found by trying seeds in a fixed order.
void solved_problem() {
  // The loop has no bound and ends at the first seed that passes the test below. Since each try
  // starts from the load state, repeated calls stop at the same seed and hand back the same
  // problem.
  for (uint64_t seed = 1;; ++seed) {
    reset_to_load_state();
    SAT_init();
    random_stream rng(seed);
    SAT_var_new_id(20);
    add_clauses(random_cnf(rng, 20, 80, 3, 3));
    // The plants lean on these conditions: a level above the root gives a variable to mark or
    // move, and a learnt clause gives the learnt list an entry to lose.
    if (SAT_solve() == SAT_STATUS_SAT && SAT_level_get() >= 3 &&
        SAT_learnts_n_get() >= 2)
      return;
  }
}

// Root literals lie at the bottom of the trail, so the first hit is the literal that opened level
// 1. Shifting right by one drops the polarity bit and leaves the variable.
SAT_var var_at_level_above_root() {
  for (uint32_t p = 0; p < solver.stack_lit_n; ++p)
    if (SAT_lit_level(solver.stack_lit[p]) > 0)
      return solver.stack_lit[p] >> 1;
  return VAR_UNDEF;
}

// Unit reasons are passed over because one plant swaps the first two literals of the clause found
// here, and decisions because they have no reason.
SAT_clause_id some_reason_of_two_literals() {
  for (uint32_t p = 0; p < solver.stack_lit_n; ++p) {
    const SAT_clause_id k = SAT_lit_reason(solver.stack_lit[p]);
    if (k != CLAUSE_UNDEF && clause_get(k).n >= 2)
      return k;
  }
  return CLAUSE_UNDEF;
}

// Clause ids run from 1 to stack_clause_n inclusive. The deletion test comes first, so the record
// of a deleted clause is not looked at.
SAT_clause_id some_watched_clause() {
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k)
    if (!clause_deleted(k) && clause_get(k).watched)
      return k;
  return CLAUSE_UNDEF;
}

// Compacts the vector in place and keeps the order of the other entries. The entry under the
// clause's other watch stays, which leaves the clause half watched.
void watch_entry_remove(SAT_lit l, SAT_clause_id k) {
  SAT_watch &vector = solver.watch[l];
  uint32_t j = 0;
  for (uint32_t i = 0; i < vector.n; ++i)
    if (vector.Pclause[i] != clause_ref_of(k))
      vector.Pclause[j++] = vector.Pclause[i];
  vector.n = j;
}

// A stored, watched clause of two literals that the model makes false.
void falsified_clause_plant() {
  // Negating two trail literals gives two false ones. The loop does not check the trail's length:
  // it relies on the three or more decisions that solved_problem guarantees.
  std::vector<int> lits;
  for (uint32_t p = 0; lits.size() < 2; ++p)
    lits.push_back(-dimacs_of(solver.stack_lit[p]));
  clause_new(2, lits_buffer(lits), 0, 1, 0);
}

TEST_F(structure_check, holds_after_every_step_of_random_sessions) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    random_stream rng(seed);
    reset_to_load_state();
    SAT_init();
    for (int step = 0; step < 60; ++step) {
      switch (rng.below(6)) {
      case 0:
        // The new id lies one to three past the last, so with 4 variables it is 5, 6 or 7 and one
        // step may add several variables.
        SAT_var_new_id(SAT_var_n_get() + 1 +
                       static_cast<SAT_var>(rng.below(3)));
        break;
      case 1:
      case 2:
        if (SAT_var_n_get() > 0)
          add_clause(random_clause(rng, static_cast<int>(SAT_var_n_get()),
                                   rng.between(0, 4)));
        break;
      case 3:
        SAT_solve();
        break;
      case 4:
        SAT_restart();
        break;
      default:
        // Decisions are blocked or unblocked at the root only. After a solve that left a deeper
        // level this step does nothing, and the state is still checked.
        if (SAT_level_get() == ROOT_LEVEL && SAT_var_n_get() > 0) {
          const SAT_var v = 1 + static_cast<SAT_var>(rng.below(
                                    static_cast<int>(SAT_var_n_get())));
          rng.below(2) ? SAT_var_block_decide(v) : SAT_var_unblock_decide(v);
        }
      }
      // Stops at the first fault, since later steps would work on an already broken state. The
      // trace names the seed and the message the step, which is enough to replay it.
      ASSERT_EQ(structure_fault(), "") << "after step " << step;
    }
  }
}

TEST_F(structure_check, names_each_planted_fault) {
  struct planted {
    const char *what;
    std::function<void()> plant;
    const char *named; // part of the expected fault text
  };
  const planted cases[] = {
      {"a value byte keeps a reduction mark",
       [] { solver.assign[solver.stack_lit[0] >> 1] |= 0x10; }, "value byte"},
      {"a trail literal is false",
       [] { solver.assign[solver.stack_lit[0] >> 1] ^= 1; }, "is not true"},
      {"a variable has the wrong level",
       [] { solver.SAT_stack_var[var_at_level_above_root()].level += 1; },
       "has level"},
      {"a reason does not start with its literal",
       [] {
         SAT_clause &clause = clause_get(some_reason_of_two_literals());
         std::swap(clause.lit()[0], clause.lit()[1]);
       },
       "does not start with it"},
      {"a reason names a place inside its clause, not the clause's start",
       [] {
         // The first literal of a reason is the one it forced, so its variable is the one whose
         // reason code has to be shifted.
         const SAT_lit lit = clause_get(some_reason_of_two_literals()).lit()[0];
         solver.SAT_stack_var[lit >> 1].reason.code += 1;
       },
       "names no live clause"},
      {"the analysis mark is left above the root",
       [] { SAT_var_set_seen(var_at_level_above_root()); },
       "marked above the root"},
      {"a learnt clause is missing from the learnt list",
       [] { --solver.learnts_n; }, "missing from the learnt list"},
      {"a watched clause lost a watch entry",
       [] {
         // Only the entry under the second literal goes, so the clause is found once where two
         // entries are due.
         const SAT_clause_id k = some_watched_clause();
         watch_entry_remove(clause_get(k).lit()[1], k);
       },
       "times under its watches"},
      {"a watched clause is false at a fixpoint", falsified_clause_plant,
       "uncovered at a fixpoint"},
      {"an unassigned decidable variable left the heap",
       [] {
         // The new variable makes sure that something unassigned and not blocked exists, even if
         // the root literals cover all the others, before the heap is drained.
         backtrack(ROOT_LEVEL);
         SAT_var_new();
         while (!heap_var_empty())
           heap_var_remove_max();
       },
       "not in the heap"},
  };
  for (const planted &c : cases) {
    SCOPED_TRACE(c.what);
    solved_problem();
    // Shows that the problem is sound before the plant, so the fault reported afterwards comes
    // from the plant alone.
    ASSERT_EQ(structure_fault(), "");
    c.plant();
    EXPECT_NE(structure_fault().find(c.named), std::string::npos)
        << "reported: '" << structure_fault() << "'";
  }
}

} // namespace

// Random sequences of IPASIR calls over several solvers at once, each call
// checked against a reference of what the solver must hold: the finished
// clauses, the clause being built, the pending assumptions and the state.
// Answers are judged by brute force. A failure prints the seed and the
// step; TOVRA_RANDOM_SEED explores other streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ipasir.h"
#include "ipasir_session.h"
#include "oracle.h"

namespace {

constexpr int VAR_N = 8; // small enough for brute force at every solve

enum class expected_state { input, sat, unsat };

// A terminate function that stops after stop_at questions (never when
// negative), and counts the questions of the current solve.
struct stopper {
  int stop_at = -1;
  int asked = 0;
};
int stopper_asked(void *data) {
  stopper &stop = *static_cast<stopper *>(data);
  ++stop.asked;
  return stop.stop_at >= 0 && stop.asked >= stop.stop_at;
}

void clause_logged(void *data, int32_t *clause) {
  auto &log = *static_cast<clause_list *>(data);
  log.emplace_back();
  for (int32_t i = 0; clause[i] != 0; ++i)
    log.back().push_back(clause[i]);
}

struct reference {
  ipasir_handle handle;
  clause_list cnf;                   // finished clauses
  std::vector<int> open;             // the clause being built
  std::vector<int> assumptions;      // for the next solve
  std::vector<int> last_assumptions; // of the last solve
  int var_n = 0;                     // the largest variable named
  expected_state state = expected_state::input;
  stopper stop;
  bool terminate_set = false;
  clause_list learnt;
  bool learn_set = false;
};

class checker {
public:
  checker(uint64_t seed, int solver_n) : rng_(seed) {
    for (int i = 0; i < solver_n; ++i)
      solvers_.push_back(std::make_unique<reference>());
  }

  void step() {
    reference &ref = *solvers_[static_cast<size_t>(
        rng_.below(static_cast<int>(solvers_.size())))];
    const int choice = rng_.below(100);
    if (choice < 30)
      literal_add(ref);
    else if (choice < 40)
      clause_end(ref);
    else if (choice < 55)
      assume(ref);
    else if (choice < 70)
      solve(ref);
    else if (choice < 82)
      val(ref);
    else if (choice < 94)
      failed(ref);
    else if (choice < 97)
      terminate_toggle(ref);
    else
      learn_toggle(ref);
  }

  std::string last; // the last call, for the failure message

private:
  int random_lit() {
    const int var = rng_.between(1, VAR_N);
    return rng_.below(2) ? var : -var;
  }

  void named(reference &ref, int lit) {
    ref.var_n = std::max(ref.var_n, std::abs(lit));
  }

  void literal_add(reference &ref) {
    const int lit = random_lit();
    last = "add " + std::to_string(lit);
    ipasir_add(ref.handle, lit);
    ref.open.push_back(lit);
    named(ref, lit);
    ref.state = expected_state::input;
  }

  // An empty clause ends every question; it is made rarely.
  void clause_end(reference &ref) {
    if (ref.open.empty() && rng_.below(20) != 0)
      return;
    last = "add 0";
    ipasir_add(ref.handle, 0);
    ref.cnf.push_back(ref.open);
    ref.open.clear();
    ref.state = expected_state::input;
  }

  void assume(reference &ref) {
    const int lit = random_lit();
    last = "assume " + std::to_string(lit);
    ipasir_assume(ref.handle, lit);
    ref.assumptions.push_back(lit);
    named(ref, lit);
    ref.state = expected_state::input;
  }

  void solve(reference &ref) {
    last = "solve";
    ref.stop.asked = 0;
    ref.learnt.clear();
    const int answer = ipasir_solve(ref.handle);
    if (answer == 0) {
      EXPECT_TRUE(ref.terminate_set && ref.stop.stop_at >= 0 &&
                  ref.stop.asked >= ref.stop.stop_at)
          << "0 without a stop";
      ref.state = expected_state::input;
    } else {
      EXPECT_TRUE(answer_right(ref.handle, answer, ref.cnf, ref.assumptions));
      ref.state = answer == 10 ? expected_state::sat : expected_state::unsat;
    }
    for (const auto &clause : ref.learnt) {
      EXPECT_FALSE(satisfiable(with_units(ref.cnf, negated(clause))))
          << "learnt a clause the formula does not imply";
    }
    ref.last_assumptions = ref.assumptions;
    ref.assumptions.clear();
  }

  static std::vector<int> negated(const std::vector<int> &clause) {
    std::vector<int> out;
    for (const int lit : clause)
      out.push_back(-lit);
    return out;
  }

  // Outside SAT 0; in SAT lit or -lit for every variable named, 0 beyond.
  void val(reference &ref) {
    const int lit = random_lit();
    last = "val " + std::to_string(lit);
    const int32_t value = ipasir_val(ref.handle, lit);
    if (ref.state != expected_state::sat)
      EXPECT_EQ(value, 0);
    else if (std::abs(lit) > ref.var_n)
      EXPECT_EQ(value, 0);
    else
      EXPECT_TRUE(value == lit || value == -lit) << value;
  }

  void failed(reference &ref) {
    const int lit = random_lit();
    last = "failed " + std::to_string(lit);
    const int answer = ipasir_failed(ref.handle, lit);
    const auto &assumed = ref.last_assumptions;
    if (ref.state != expected_state::unsat ||
        std::find(assumed.begin(), assumed.end(), lit) == assumed.end())
      EXPECT_EQ(answer, 0);
    else
      EXPECT_TRUE(answer == 0 || answer == 1) << answer;
  }

  void terminate_toggle(reference &ref) {
    ref.terminate_set = !ref.terminate_set;
    ref.stop.stop_at = rng_.below(4) - 1; // never, or at the 1st to 3rd ask
    last = "set_terminate";
    if (ref.terminate_set)
      ipasir_set_terminate(ref.handle, &ref.stop, stopper_asked);
    else
      ipasir_set_terminate(ref.handle, nullptr, nullptr);
  }

  void learn_toggle(reference &ref) {
    ref.learn_set = !ref.learn_set;
    last = "set_learn";
    if (ref.learn_set)
      ipasir_set_learn(ref.handle, &ref.learnt, rng_.between(1, 4),
                       clause_logged);
    else
      ipasir_set_learn(ref.handle, nullptr, 0, nullptr);
  }

  random_stream rng_;
  std::vector<std::unique_ptr<reference>> solvers_;
};

uint64_t base_seed(uint64_t fallback) {
  const char *const text = std::getenv("TOVRA_RANDOM_SEED");
  return text != nullptr ? std::strtoull(text, nullptr, 0) : fallback;
}

TEST(ipasir_state_machine, random_call_sequences_agree_with_brute_force) {
  const uint64_t seed = base_seed(0x1FA51);
  for (uint64_t run = 0; run < 300; ++run) {
    checker check(seed + run, 1 + static_cast<int>(run % 3));
    for (int step = 0; step < 120; ++step) {
      check.step();
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "seed " << seed + run << ", step " << step << ": "
                      << check.last;
        return;
      }
    }
  }
}

} // namespace

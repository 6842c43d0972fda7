// Library errors inside IPASIR calls: the host goes on, the solver goes out
// of order with its message, and nothing else is touched.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ipasir.h"
#include "ipasir_session.h"

// After ipasir.h, whose parameters are named solver: internal.h makes that
// name a macro for the current instance.
#include "checker.h"
#include "oracle.h"

namespace {

// What an out of order solver answers, whatever it is asked.
void expect_out_of_order(void *handle, const std::string &message) {
  ASSERT_NE(tovra_ipasir_error(handle), nullptr);
  EXPECT_EQ(std::string(tovra_ipasir_error(handle)), message);
  ipasir_clause(handle, {1, 2});
  ipasir_assume(handle, 1);
  EXPECT_EQ(ipasir_solve(handle), 0);
  EXPECT_EQ(ipasir_val(handle, 1), 0);
  EXPECT_EQ(ipasir_failed(handle, 1), 0);
  ipasir_set_terminate(handle, nullptr, nullptr);
  ipasir_set_learn(handle, nullptr, 0, nullptr);
  EXPECT_EQ(ipasir_solve(handle), 0);
}

TEST(ipasir_errors,
     a_literal_beyond_the_variables_puts_the_solver_out_of_order) {
  const int32_t beyond = static_cast<int32_t>(SAT_VAR_MAX) + 1;
  struct call_case {
    const char *what;
    void (*call)(void *handle, int32_t lit);
    int32_t lit;
  };
  const call_case cases[] = {
      {"add", [](void *s, int32_t lit) { ipasir_add(s, lit); }, beyond},
      {"add, negative", [](void *s, int32_t lit) { ipasir_add(s, lit); },
       -beyond},
      {"add INT32_MIN", [](void *s, int32_t lit) { ipasir_add(s, lit); },
       INT32_MIN},
      {"assume", [](void *s, int32_t lit) { ipasir_assume(s, lit); },
       INT32_MAX},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ipasir_handle bystander, handle;
    ipasir_formula(bystander, {{1, 2}});
    ipasir_formula(handle, {{1}, {2, 3}});
    ipasir_add(handle, 4);
    testing::internal::CaptureStderr();
    c.call(handle, c.lit);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tovra-sat-ipasir: error : too many variables\n");
    expect_out_of_order(handle, "too many variables");
    ipasir_assume(bystander, -1);
    ASSERT_EQ(ipasir_solve(bystander), 10);
    EXPECT_TRUE(model_satisfies(bystander, {{1, 2}}, {-1}));
  }
}

// One session of every kind of call; its answers must be right or, once
// an allocation failed, the solver out of order.
struct session_outcome {
  bool initialised = false;
  bool out_of_order = false;
  bool answers_right = true;
};

session_outcome session_run() {
  session_outcome outcome;
  void *const handle = ipasir_init();
  if (handle == nullptr)
    return outcome;
  outcome.initialised = true;
  const clause_list cnf = pigeonhole(5, 4);
  int answers[3] = {};
  ipasir_set_learn(handle, nullptr, 3, [](void *, int32_t *) {});
  ipasir_formula(handle, {{1, 2, 3}, {-1, 25}});
  ipasir_formula(handle, cnf);
  ipasir_assumptions(handle, {1, 6});
  answers[0] = ipasir_solve(handle);
  const std::vector<int> failed = failed_of(handle, {1, 6});
  answers[1] = ipasir_solve(handle);
  ipasir_clause(handle, {-30, 31});
  answers[2] = ipasir_solve(handle);
  outcome.out_of_order = tovra_ipasir_error(handle) != nullptr;
  if (!outcome.out_of_order)
    outcome.answers_right = answers[0] == 20 && answers[1] == 20 &&
                            answers[2] == 20 && !failed.empty();
  else
    outcome.answers_right = ipasir_solve(handle) == 0;
  ipasir_release(handle);
  return outcome;
}

TEST(ipasir_errors, every_allocation_failing_in_turn_leaves_a_working_host) {
  // The k-th allocation of the session fails, for every k until the
  // session needs fewer; each failure is survived and then visible.
  long k = 0;
  for (;; ++k) {
    SCOPED_TRACE(k);
    testing::internal::CaptureStderr();
    alloc_fail_countdown = k;
    const session_outcome outcome = session_run();
    const long left = alloc_fail_countdown;
    alloc_fail_countdown = -1;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(outcome.answers_right);
    if (outcome.initialised && !outcome.out_of_order) {
      EXPECT_EQ(said, "");
      if (left > 0)
        break; // the session needed fewer than k allocations
      continue;
    }
    EXPECT_EQ(said.rfind("tovra-sat-ipasir: error : ", 0), 0u) << said;
  }
  EXPECT_GT(k, 10) << "the session allocated too little to test anything";
  // And the next solver works.
  const session_outcome after = session_run();
  EXPECT_TRUE(after.initialised && !after.out_of_order && after.answers_right);
}

TEST(ipasir_errors, a_thread_that_uses_sat_h_keeps_the_default_handler) {
  // After IPASIR calls, a library error in the thread's own problem still
  // prints and exits as sat.h documents.
  EXPECT_EXIT(
      {
        ipasir_handle handle;
        ipasir_clause(handle, {1});
        alloc_fail_countdown = 0;
        SAT_init();
      },
      testing::ExitedWithCode(1), "^error : malloc error");
}

} // namespace

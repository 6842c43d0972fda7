// Solvers in several threads at once. The search is deterministic, so a
// script of calls gives the same transcript (answers, models, failed sets)
// in a thread among seven others as alone; any state the instances shared
// would show as a difference. Built a second time under ThreadSanitizer
// (TOVRA_IPASIR_THREAD_SANITIZER), which also sees races that happen not
// to change an answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ipasir.h"
#include "ipasir_session.h"
#include "oracle.h"

namespace {

constexpr int THREAD_N = 8;

// A satisfiable formula over var_n variables with conflicts to learn
// from: 3-literal clauses, each true under one planted assignment.
clause_list planted_formula(random_stream &rng, int var_n, int clause_n) {
  std::vector<int> planted(static_cast<size_t>(var_n) + 1);
  for (int v = 1; v <= var_n; ++v)
    planted[static_cast<size_t>(v)] = rng.below(2) ? v : -v;
  clause_list cnf = random_3sat(rng, var_n, clause_n);
  for (auto &clause : cnf)
    if (std::none_of(clause.begin(), clause.end(), [&](int x) {
          return planted[static_cast<size_t>(std::abs(x))] == x;
        }))
      clause[0] = -clause[0];
  return cnf;
}

// What a script observed, and whether each answer was right.
struct transcript {
  std::vector<int> events;
  bool right = true;
};

// Answers one question and writes what it saw; a model is checked against
// every clause and assumption.
void question_asked(void *handle, const clause_list &cnf,
                    const std::vector<int> &assumptions, int var_n,
                    transcript &out) {
  ipasir_assumptions(handle, assumptions);
  const int answer = ipasir_solve(handle);
  out.events.push_back(answer);
  if (answer == 10) {
    for (int v = 1; v <= var_n; ++v)
      out.events.push_back(ipasir_val(handle, v));
    out.right = out.right && model_satisfies(handle, cnf, assumptions);
  } else if (answer == 20) {
    const std::vector<int> failed = failed_of(handle, assumptions);
    out.events.insert(out.events.end(), failed.begin(), failed.end());
    out.right = out.right && !failed.empty();
  } else {
    out.right = false;
  }
}

// Two solvers of one seed's formula, driven call by call in turn: each
// gets the formula clause by clause, then twenty questions under five
// assumptions each.
transcript script_run(void *first, void *second, uint64_t seed) {
  random_stream rng(seed);
  const int var_n = 70;
  const clause_list cnf = planted_formula(rng, var_n, 290);
  transcript out;
  for (const auto &clause : cnf)
    for (void *handle : {first, second})
      ipasir_clause(handle, clause);
  for (int question = 0; question < 20; ++question) {
    std::vector<int> assumptions;
    for (int i = 0; i < 5; ++i)
      assumptions.push_back(random_clause(rng, var_n, 1)[0]);
    for (void *handle : {first, second})
      question_asked(handle, cnf, assumptions, var_n, out);
  }
  return out;
}

transcript script_alone(uint64_t seed) {
  ipasir_handle first, second;
  return script_run(first, second, seed);
}

TEST(ipasir_threads, eight_threads_answer_as_each_alone) {
  std::vector<transcript> alone, together(THREAD_N);
  for (int t = 0; t < THREAD_N; ++t)
    alone.push_back(script_alone(static_cast<uint64_t>(t) + 1));
  std::vector<std::thread> threads;
  for (int t = 0; t < THREAD_N; ++t)
    threads.emplace_back([t, &together] {
      together[static_cast<size_t>(t)] =
          script_alone(static_cast<uint64_t>(t) + 1);
    });
  for (auto &thread : threads)
    thread.join();
  for (int t = 0; t < THREAD_N; ++t) {
    SCOPED_TRACE(t);
    const auto &a = alone[static_cast<size_t>(t)];
    EXPECT_TRUE(a.right);
    EXPECT_TRUE(together[static_cast<size_t>(t)].right);
    EXPECT_EQ(together[static_cast<size_t>(t)].events, a.events);
  }
}

TEST(ipasir_threads, solvers_change_threads_and_are_released_in_any_order) {
  // Made on this thread, each pair driven by a worker of its own, released
  // here in an order of their own.
  std::vector<void *> solvers;
  for (int i = 0; i < 2 * THREAD_N; ++i)
    solvers.push_back(ipasir_init());
  std::vector<transcript> results(THREAD_N);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREAD_N; ++t)
    threads.emplace_back([t, &solvers, &results] {
      const size_t i = static_cast<size_t>(t);
      results[i] = script_run(solvers[2 * i], solvers[2 * i + 1],
                              static_cast<uint64_t>(t) + 100);
    });
  for (auto &thread : threads)
    thread.join();
  for (int t = 0; t < THREAD_N; ++t) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(results[static_cast<size_t>(t)].right);
    EXPECT_EQ(results[static_cast<size_t>(t)].events,
              script_alone(static_cast<uint64_t>(t) + 100).events);
  }
  random_stream rng(5);
  for (size_t i = solvers.size(); i > 1; --i)
    std::swap(solvers[i - 1],
              solvers[static_cast<size_t>(rng.below(static_cast<int>(i)))]);
  for (void *handle : solvers)
    ipasir_release(handle);
}

// A terminate function another thread answers: the one shared datum is an
// atomic flag, as IPASIR hosts that stop solvers from outside use.
int flag_raised(void *data) {
  return static_cast<std::atomic<bool> *>(data)->load();
}

TEST(ipasir_threads, a_solve_is_stopped_from_another_thread) {
  ipasir_handle handle;
  std::atomic<bool> stop{false};
  ipasir_set_terminate(handle, &stop, flag_raised);
  ipasir_formula(handle, pigeonhole(11, 10)); // far beyond a test's time
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
  });
  EXPECT_EQ(ipasir_solve(handle), 0);
  stopper.join();
  ipasir_set_terminate(handle, nullptr, nullptr);
  ipasir_assume(handle, 1);
  ipasir_assume(handle, 11);
  EXPECT_EQ(ipasir_solve(handle), 20); // two pigeons in hole 1
}

} // namespace

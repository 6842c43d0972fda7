// Options, limits, Ctrl-C and the third output against the fake host: a
// limit ends the search with r = -1, an interrupt raises the host's own
// and leaves the problem for the next solve, and watching a solve never
// changes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "checker.h"
#include "fake_host.h"
#include "gateway_fixture.h"
#include "sat.h"
#include "stats.h"

using fakemex::cell;
using fakemex::dense;
using fakemex::scalar;
using fakemex::structure;

namespace {

// n + 1 pigeons in n holes: unsatisfiable, with thousands of conflicts
// for n = 7, a fraction of a second.
mxArray *pigeonhole(int n) {
  std::vector<mxArray *> clauses;
  const auto var = [n](int p, int h) { return double((p - 1) * n + h); };
  for (int p = 1; p <= n + 1; ++p) {
    std::vector<double> c;
    for (int h = 1; h <= n; ++h)
      c.push_back(var(p, h));
    clauses.push_back(dense(1, c.size(), c));
  }
  for (int h = 1; h <= n; ++h)
    for (int p = 1; p <= n + 1; ++p)
      for (int q = p + 1; q <= n + 1; ++q)
        clauses.push_back(dense(1, 2, {-var(p, h), -var(q, h)}));
  return cell(clauses);
}

double field(const mxArray *s, const char *name) {
  const mxArray *const f = mxGetField(s, 0, name);
  EXPECT_NE(f, nullptr) << name;
  return f == nullptr ? -1 : mxGetPr(f)[0];
}

TEST_F(gateway, bad_options_are_refused_before_anything_changes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  mxArray *const two = dense(1, 2, {1, 1});
  mxArray *const text = fakemex::typed(mx_class::char_class, 1, 1, {97});
  struct option_case {
    const char *name;
    mxArray *value;
  };
  const option_case cases[] = {
      {"time_limt", scalar(1)},
      {"time_limit", scalar(0)},
      {"time_limit", scalar(-1)},
      {"time_limit", scalar(nan)},
      {"time_limit", text},
      {"time_limit", two},
      {"conflict_limit", scalar(0)},
      {"conflict_limit", scalar(1.5)},
      {"conflict_limit", scalar(-3)},
      {"conflict_limit", scalar(nan)},
      {"quiet", scalar(nan)},
      {"quiet", text},
      {"verbose", two},
      {"verbose", nullptr},
  };
  ASSERT_EQ(solve(dense(1, 2, {1, 1})).r, 1.0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fakemex::printed.clear();
    const outcome o =
        call(1, {scalar(1), dense(1, 1, {-1}), structure({{c.name, c.value}})});
    EXPECT_EQ(o.error_id, "sat_solver:options") << o.error_text;
    EXPECT_EQ(fakemex::printed, "");
    EXPECT_EQ(SAT_var_n_get(), 2u);
  }
  mxArray *const two_structs = structure({});
  two_structs->dims = {1, 2};
  EXPECT_EQ(call(1, {scalar(1), dense(1, 1, {-1}), two_structs}).error_id,
            "sat_solver:options");
  // Nothing was added: {-x1} and {x1, x2} are still satisfiable.
  EXPECT_EQ(solve(cell({})).r, 1.0);
}

TEST_F(gateway, a_conflict_limit_gives_unknown_and_the_next_solve_goes_on) {
  const outcome o = call(3, {scalar(1), pigeonhole(7),
                             structure({{"conflict_limit", scalar(100)}})});
  ASSERT_EQ(o.error_id, "") << o.error_text;
  EXPECT_EQ(mxGetPr(o.outputs[0])[0], -1.0);
  EXPECT_EQ(o.outputs[1]->pr, std::vector<double>(56, 0.0));
  EXPECT_EQ(field(o.outputs[2], "conflicts"), 100.0);
  EXPECT_EQ(fakemex::printed, "unknown\n");
  EXPECT_EQ(SAT_level_get(), 0u);
  // Quiet: the same, printed nothing.
  fakemex::printed.clear();
  const outcome q = call(
      1, {scalar(1), cell({}),
          structure({{"conflict_limit", scalar(50)}, {"quiet", scalar(1)}})});
  EXPECT_EQ(mxGetPr(q.outputs[0])[0], -1.0);
  EXPECT_EQ(fakemex::printed, "");
  // Without a limit the search runs on to the answer.
  EXPECT_EQ(solve(cell({})).r, 0.0);
}

TEST_F(gateway, a_time_limit_ends_a_long_solve) {
  // Pigeonhole 10 takes minutes; the limit ends it after a tenth of one.
  const outcome o = call(
      3, {scalar(1), pigeonhole(10), structure({{"time_limit", scalar(0.1)}})});
  ASSERT_EQ(o.error_id, "") << o.error_text;
  EXPECT_EQ(mxGetPr(o.outputs[0])[0], -1.0);
  const double seconds = field(o.outputs[2], "solve_time");
  EXPECT_GE(seconds, 0.1);
  EXPECT_LT(seconds, 5.0);
}

TEST_F(gateway, watching_a_solve_leaves_its_search_unchanged) {
  // The same formula on a fresh module, plainly and with every option that
  // watches without stopping: the same counters.
  std::vector<std::vector<double>> counters;
  for (const bool watched : {false, true}) {
    reset_to_load_state();
    std::vector<const mxArray *> args = {scalar(1), pigeonhole(6)};
    if (watched)
      args.push_back(structure({{"verbose", scalar(1)},
                                {"time_limit", scalar(1e6)},
                                {"conflict_limit", scalar(1e12)}}));
    const outcome o = call(3, args);
    ASSERT_EQ(o.error_id, "") << o.error_text;
    ASSERT_EQ(mxGetPr(o.outputs[0])[0], 0.0);
    std::vector<double> values;
#define X(name, what) values.push_back(field(o.outputs[2], #name));
    SOLVER_COUNTERS(X)
#undef X
    counters.push_back(values);
  }
  EXPECT_EQ(counters[0], counters[1]);
  EXPECT_GT(counters[0][0], 1000.0);
}

TEST_F(gateway, verbose_prints_flushed_progress_lines) {
  call(1, {scalar(1), pigeonhole(7), structure({{"verbose", scalar(1)}})});
  const std::string &p = fakemex::printed;
  EXPECT_EQ(p.find("sat:             conflicts"), 0u) << p;
  EXPECT_NE(p.find("\nsat: start "), std::string::npos);
  EXPECT_NE(p.find("\nsat: search "), std::string::npos);
  EXPECT_NE(p.find("\nsat: end "), std::string::npos);
  EXPECT_EQ(p.substr(p.size() - 8), "unsatis\n");
  // One flush for every progress line: header and verdict excepted.
  size_t lines = 0;
  for (size_t at = p.find("\nsat: "); at != std::string::npos;
       at = p.find("\nsat: ", at + 1))
    ++lines;
  EXPECT_EQ(fakemex::evaluated.size(), lines * std::string("flush").size());
}

TEST_F(gateway, an_interrupt_raises_the_host_interrupt_and_keeps_the_problem) {
  fakemex::interrupt_after_queries = 500;
  bool raised = false;
  try {
    std::vector<mxArray *> outputs(2, nullptr);
    std::vector<const mxArray *> args = {scalar(1), pigeonhole(8)};
    mexFunction(2, outputs.data(), 2, args.data());
  } catch (const fakemex::host_interrupt &) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(fakemex::printed, "");
  EXPECT_EQ(SAT_level_get(), 0u);
  EXPECT_EQ(SAT_var_n_get(), 72u);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNDEF);
  // Stopped at the first query that saw the interrupt.
  EXPECT_EQ(fakemex::interrupt_queries, 501);
  // The next solve goes on to the answer; the progress function of the
  // interrupted call is gone, so only the new one asks again.
  fakemex::interrupt_after_queries = -1;
  const long queries = fakemex::interrupt_queries;
  const outcome o = call(
      1, {scalar(1), cell({}), structure({{"conflict_limit", scalar(10)}})});
  EXPECT_EQ(mxGetPr(o.outputs[0])[0], -1.0);
  EXPECT_LE(fakemex::interrupt_queries - queries, 20);
  EXPECT_EQ(solve(cell({})).r, 0.0);
}

TEST_F(gateway, stats_has_every_counter_and_the_solve_time) {
  const outcome o = call(3, {scalar(1), dense(1, 2, {1, -1})});
  ASSERT_EQ(o.error_id, "") << o.error_text;
  const mxArray *const s = o.outputs[2];
  std::vector<std::string> names;
  for (int i = 0; i < mxGetNumberOfFields(s); ++i)
    names.push_back(mxGetFieldNameByNumber(s, i));
  std::vector<std::string> expected = {
#define X(name, what) #name,
      SOLVER_COUNTERS(X)
#undef X
          "solve_time"};
  EXPECT_EQ(names, expected);
  EXPECT_GE(field(s, "decisions"), 1.0);
  EXPECT_GE(field(s, "solve_time"), 0.0);
}

} // namespace

// n unit clauses (x1), (x2), ... in a cell array or as a sparse matrix.
mxArray *units(int n, bool as_cell) {
  if (!as_cell) {
    std::vector<mwIndex> jc, ir;
    for (int i = 0; i <= n; ++i)
      jc.push_back(static_cast<mwIndex>(i));
    for (int i = 0; i < n; ++i)
      ir.push_back(static_cast<mwIndex>(i));
    return fakemex::sparse(n, n, jc, ir, std::vector<double>(n, 1.0));
  }
  std::vector<mxArray *> clauses;
  for (int i = 1; i <= n; ++i)
    clauses.push_back(scalar(i));
  return cell(clauses);
}

TEST_F(gateway, a_time_limit_stops_the_clauses_before_the_search) {
  // A limit already over when the first look comes: the call answers as a
  // stopped search does, without handing over the whole input. A cell
  // array stops while it is checked (nothing created), a matrix while its
  // clauses go over (those before the stop kept); a stop ignored would
  // transfer every unit and answer satis.
  constexpr int n = 20000;
  for (const bool as_cell : {true, false}) {
    SCOPED_TRACE(as_cell ? "cell" : "sparse");
    reset_to_load_state();
    fakemex::printed.clear();
    const outcome o = call(3, {scalar(1), units(n, as_cell),
                               structure({{"time_limit", scalar(1e-300)}})});
    ASSERT_EQ(o.error_id, "") << o.error_text;
    EXPECT_EQ(mxGetPr(o.outputs[0])[0], -1.0);
    EXPECT_EQ(fakemex::printed, "unknown\n");
    EXPECT_EQ(field(o.outputs[2], "decisions"), 0.0);
    const uint32_t kept = SAT_root_trail_n_get();
    const size_t model_n = o.outputs[1]->pr.size();
    EXPECT_EQ(o.outputs[1]->pr, std::vector<double>(model_n, 0.0));
    if (as_cell) {
      EXPECT_EQ(kept, 0u);
      EXPECT_EQ(SAT_var_n_get(), 0u);
    } else {
      EXPECT_GT(kept, 0u);
      EXPECT_LT(kept, uint32_t{n});
      EXPECT_EQ(SAT_var_n_get(), uint32_t{n});
    }
    // The problem goes on: the same clauses again, without the limit.
    const answer a = solve(units(n, as_cell));
    EXPECT_EQ(a.r, 1.0);
    EXPECT_EQ(a.x, std::vector<double>(n, 1.0));
    EXPECT_EQ(SAT_root_trail_n_get(), uint32_t{n});
  }
}

TEST_F(gateway, a_time_limit_stops_the_creation_of_many_variables) {
  // One clause naming variable 200000: created in chunks, the stop seen
  // after the first; the next call creates the rest.
  const outcome o = call(1, {scalar(1), cell({scalar(200000)}),
                             structure({{"time_limit", scalar(1e-300)}})});
  ASSERT_EQ(o.error_id, "") << o.error_text;
  EXPECT_EQ(mxGetPr(o.outputs[0])[0], -1.0);
  EXPECT_GT(SAT_var_n_get(), 0u);
  EXPECT_LT(SAT_var_n_get(), 200000u);
  EXPECT_EQ(solver.stack_clause_n, 0u);
  EXPECT_EQ(solve(cell({scalar(200000)})).r, 1.0);
  EXPECT_EQ(SAT_var_n_get(), 200000u);
}

TEST_F(gateway, variables_created_in_chunks_leave_the_state_of_one_creation) {
  // The heap order and the capacities decide later searches: chunks must
  // leave exactly what one SAT_var_new_id for them all leaves, which the
  // order of the decisions on the trail and the capacities show.
  constexpr SAT_var var_n = 200000;
  const auto trail = [] {
    return std::vector<SAT_lit>(solver.stack_lit,
                                solver.stack_lit + solver.stack_lit_n);
  };
  const auto sizes = [] {
    return std::vector<uint32_t>{solver.SAT_stack_var_size,
                                 solver.heap_var_size,
                                 solver.heap_var_pos_size};
  };
  ASSERT_EQ(solve(cell({scalar(-double(var_n)), scalar(3)})).r, 1.0);
  const std::vector<SAT_lit> chunked = trail();
  const std::vector<uint32_t> chunked_sizes = sizes();
  reset_to_load_state();
  SAT_init();
  SAT_var_new_id(var_n);
  // SAT_clause_new takes the malloc'd literals over.
  for (const SAT_lit lit : {SAT_lit{2 * var_n}, SAT_lit{2 * 3 + 1}}) {
    SAT_lit *const lits = static_cast<SAT_lit *>(std::malloc(sizeof lit));
    *lits = lit;
    SAT_clause_new(1, lits);
  }
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  EXPECT_EQ(trail(), chunked);
  EXPECT_EQ(sizes(), chunked_sizes);
}

// The watch lists by literal, as clause ids in order.
std::vector<std::vector<SAT_clause_id>> watch_lists() {
  std::vector<std::vector<SAT_clause_id>> lists;
  for (SAT_lit l = 2; l < 2 * SAT_var_n_get() + 2; ++l) {
    lists.emplace_back();
    const SAT_watch &vector = solver.watch[l];
    for (uint32_t i = 0; i < vector.n; ++i)
      lists.back().push_back(clause_at(vector.Pclause[i]).id);
  }
  return lists;
}

TEST_F(gateway, clauses_left_unattached_by_a_stop_join_the_next_call_in_order) {
  // A stop in the transfer of clauses with watches leaves those handed
  // over unattached; the next call must attach them before its own, as if
  // each clause had been added on its own: the same watch lists, the same
  // answer and model.
  constexpr int var_n = 20000;
  constexpr int clause_n = 40000;
  std::vector<mwIndex> jc = {0};
  std::vector<mwIndex> ir;
  std::vector<double> pr;
  uint64_t seed = 5;
  for (int k = 0; k < clause_n; ++k) {
    for (int t = 0; t < 3; ++t) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      ir.push_back(static_cast<mwIndex>((seed >> 33) % (var_n / 3)) +
                   t * (var_n / 3));
      pr.push_back((seed >> 20) & 1 ? 1.0 : -1.0);
    }
    jc.push_back(static_cast<mwIndex>(ir.size()));
  }
  const mxArray *const M = fakemex::sparse(var_n, clause_n, jc, ir, pr);
  // The transfer asks between rounds, the first of 4096 clauses and each
  // at most four times the one before: the second question comes before
  // the transfer's end.
  fakemex::interrupt_after_queries = 1;
  bool raised = false;
  try {
    std::vector<mxArray *> outputs(1, nullptr);
    std::vector<const mxArray *> args = {scalar(1), M};
    mexFunction(1, outputs.data(), 2, args.data());
  } catch (const fakemex::host_interrupt &) {
    raised = true;
  }
  fakemex::interrupt_after_queries = -1;
  ASSERT_TRUE(raised);
  const uint32_t handed = solver.stack_clause_n;
  ASSERT_GT(handed, 0u);
  ASSERT_LT(handed, uint32_t{clause_n});
  ASSERT_NE(solver.clause_attach_from, CLAUSE_ATTACH_NONE);
  const answer stopped_first = solve(M);
  const auto stopped_lists = watch_lists();

  reset_to_load_state();
  SAT_init();
  SAT_var_new_id(var_n);
  for (uint32_t k = 0; k < handed; ++k) {
    SAT_lit lits[3];
    for (int t = 0; t < 3; ++t)
      lits[t] = static_cast<SAT_lit>(2 * (ir[3 * k + t] + 1) +
                                     (pr[3 * k + t] == 1.0 ? 1 : 0));
    SAT_lit *const copy = static_cast<SAT_lit *>(std::malloc(sizeof lits));
    std::copy(lits, lits + 3, copy);
    SAT_clause_new(3, copy);
  }
  const answer one_by_one_first = solve(M);
  EXPECT_EQ(stopped_first.r, one_by_one_first.r);
  EXPECT_EQ(stopped_first.x, one_by_one_first.x);
  EXPECT_EQ(stopped_lists, watch_lists());
}

TEST_F(gateway, an_interrupt_while_clauses_go_over_keeps_those_before_it) {
  // The polls of the check pass answer no; one of the transfer's says
  // Ctrl-C. The host's interrupt ends the call, the units handed over
  // before it stay, and the next call works. The check asks about every
  // thousand units (594 times for these), the creation of the variables
  // between its chunks of 2^16 (9 times), the transfer between its batches
  // of at most 2^18 clauses (twice or more): the second of these says stop.
  constexpr int n = 600000;
  fakemex::interrupt_after_queries = 604;
  bool raised = false;
  try {
    std::vector<mxArray *> outputs(1, nullptr);
    std::vector<const mxArray *> args = {scalar(1), units(n, true)};
    mexFunction(1, outputs.data(), 2, args.data());
  } catch (const fakemex::host_interrupt &) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(fakemex::printed, "");
  EXPECT_EQ(SAT_var_n_get(), uint32_t{n});
  EXPECT_GT(SAT_root_trail_n_get(), 0u);
  EXPECT_LT(SAT_root_trail_n_get(), uint32_t{n});
  fakemex::interrupt_after_queries = -1;
  EXPECT_EQ(solve(units(n, true)).r, 1.0);
  EXPECT_EQ(SAT_root_trail_n_get(), uint32_t{n});
}

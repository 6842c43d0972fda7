// The gateway against the fake MEX host, for what Octave cannot produce:
// stored zeros in sparse matrices, sizes past the solver's limits without
// their storage, a failed clause allocation, the registered exit handler,
// and the solver's own condition after each call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "checker.h"
#include "fake_host.h"
#include "gateway_fixture.h"
#include "host_memory.h"
#include "sat.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define GATEWAY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GATEWAY_TEST_ASAN 1
#endif
#endif

using fakemex::dense;
using fakemex::dense_rows;
using fakemex::scalar;
using fakemex::shape_only;
using fakemex::sparse;

namespace {

constexpr mwSize VAR_MAX = SAT_VAR_MAX;
constexpr mwSize CLAUSE_MAX = 0x3FFFFFFF;
constexpr mwSize CLAUSE_LIT_MAX = 0x7FFFFFF;

TEST_F(gateway, every_stored_sparse_entry_is_a_literal_negative_unless_one) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A one-entry clause tells all three readings apart: a negative literal
  // gives x = -1, a positive one x = +1, a skipped entry the empty clause.
  struct entry_case {
    const char *what;
    double value;
    double x;
  };
  const entry_case cases[] = {
      {"stored 0.0", 0.0, -1},
      {"stored -0.0", -0.0, -1},
      {"stored NaN", nan, -1},
      {"stored Inf", inf, -1},
      {"stored -1", -1.0, -1},
      {"stored 2", 2.0, -1},
      {"stored 0.5", 0.5, -1},
      {"one ulp above 1", std::nextafter(1.0, 2.0), -1},
      {"exactly 1", 1.0, +1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    const answer a = solve(sparse(1, 1, {0, 1}, {0}, {c.value}));
    EXPECT_EQ(a.r, 1.0);
    EXPECT_EQ(a.x, std::vector<double>{c.x});
  }
}

TEST_F(gateway, stored_zero_against_its_variable_is_unsatisfiable) {
  // Clauses {-x1} (a stored 0.0) and {x1}.
  const answer a = solve(sparse(1, 2, {0, 1, 2}, {0, 0}, {0.0, 1.0}));
  EXPECT_EQ(a.r, 0.0);
  EXPECT_EQ(a.x, std::vector<double>{0.0});
  EXPECT_EQ(fakemex::printed, "unsatis\n");
}

TEST_F(gateway, dense_entries_are_present_when_unequal_to_zero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // -0.0 equals 0.0, so the row is empty; NaN is unequal, so it is there.
  EXPECT_EQ(solve(dense_rows({{-0.0}})).r, 0.0);
  reset_to_load_state();
  const answer a = solve(dense_rows({{nan, -0.0, 1.0}, {0.0, 0.0, -1.0}}));
  EXPECT_EQ(a.r, 1.0);
  EXPECT_EQ(a.x, (std::vector<double>{-1, -1, -1}));
}

TEST_F(gateway, refusals_come_in_order_before_anything_changes) {
  mxArray *const complex_command = scalar(0);
  complex_command->complex = true;
  mxArray *const single_command = scalar(0);
  single_command->element_class = mx_class::single_class;
  mxArray *const char_matrix = scalar(1);
  char_matrix->element_class = mx_class::char_class;
  mxArray *const single_sparse = sparse(1, 1, {0, 1}, {0}, {1});
  single_sparse->element_class = mx_class::single_class;
  mxArray *const single_dense = scalar(1);
  single_dense->element_class = mx_class::single_class;
  mxArray *const complex_sparse = sparse(1, 1, {0, 1}, {0}, {1});
  complex_sparse->complex = true;
  mxArray *const three_d = dense(1, 2, {1, 1});
  three_d->dims = {1, 1, 2};
  const mxArray *const one = scalar(1);
  const mxArray *const M = dense_rows({{1}});

  struct refusal {
    const char *what;
    int nlhs;
    std::vector<const mxArray *> args;
    const char *id;
  };
  const refusal cases[] = {
      {"no argument, three outputs", 3, {}, "sat"},
      {"empty command", 1, {dense(0, 1, {}), M}, "sat:command"},
      {"sparse command", 1, {sparse(1, 1, {0, 1}, {0}, {0}), M}, "sat:command"},
      {"complex 0", 0, {complex_command}, "sat:command"},
      {"single 0, three arguments", 0, {single_command, M, M}, "sat:command"},
      {"solve with one argument", 1, {one}, "sat_solver:rhs"},
      {"three arguments, no output", 0, {one, M, M}, "sat_solver:rhs"},
      {"four outputs", 4, {one, M}, "sat_solver:lhs"},
      {"four outputs, bad matrix", 4, {one, char_matrix}, "sat_solver:lhs"},
      {"options not a struct", 1, {one, M, one}, "sat_solver:rhs"},
      {"char matrix", 1, {one, char_matrix}, "sat_solver:matrix"},
      {"single sparse", 1, {one, single_sparse}, "sat_solver:matrix"},
      {"single dense, no output", 0, {one, single_dense}, "sat_solver:matrix"},
      {"complex sparse", 2, {one, complex_sparse}, "sat_solver:matrix"},
      {"three dimensions", 1, {one, three_d}, "sat_solver:matrix"},
      {"dense, too many variables",
       2,
       {one, shape_only(0, VAR_MAX + 1, false)},
       "sat_solver:size"},
      {"sparse, too many variables",
       2,
       {one, shape_only(VAR_MAX + 1, 0, true)},
       "sat_solver:size"},
      {"dense, too many clauses",
       2,
       {one, shape_only(CLAUSE_MAX + 1, 0, false)},
       "sat_solver:size"},
      // No column starts behind it: the count must be refused unread.
      {"sparse, too many clauses",
       2,
       {one, shape_only(1, CLAUSE_MAX + 1, true)},
       "sat_solver:size"},
      {"sparse, too many variables and clauses",
       1,
       {one, shape_only(VAR_MAX + 1, CLAUSE_MAX + 1, true)},
       "sat_solver:size"},
      // The row indices and values behind the long column are never read.
      {"sparse column past the literal limit",
       1,
       {one, sparse(CLAUSE_LIT_MAX + 1, 1, {0, CLAUSE_LIT_MAX + 1}, {}, {})},
       "sat_solver:size"},
      {"second sparse column past the literal limit",
       1,
       {one,
        sparse(CLAUSE_LIT_MAX + 1, 2, {0, 1, CLAUSE_LIT_MAX + 2}, {0}, {1})},
       "sat_solver:size"},
  };
  // Once with the solver as loaded, once with a live problem {x1, x2}.
  for (const bool live : {false, true}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (live ? ", live problem" : ""));
      reset_to_load_state();
      if (live) {
        ASSERT_EQ(solve(dense_rows({{1, 1}})).r, 1.0);
      }
      fakemex::printed.clear();
      const outcome o = call(c.nlhs, c.args);
      EXPECT_EQ(o.error_id, c.id) << o.error_text;
      for (const mxArray *slot : o.outputs)
        EXPECT_EQ(slot, nullptr);
      EXPECT_EQ(fakemex::printed, "");
      EXPECT_EQ(SAT_initialised(), live ? 1 : 0);
      if (live) {
        EXPECT_EQ(SAT_var_n_get(), 2u);
        EXPECT_EQ(SAT_status_get(), SAT_STATUS_SAT);
      }
    }
  }
}

TEST_F(gateway, errors_carry_their_exact_text) {
  struct text_case {
    int nlhs;
    std::vector<const mxArray *> args;
    const char *text;
  };
  const mxArray *const one = scalar(1);
  const text_case cases[] = {
      {1, {}, "\n\r no function to call\n"},
      {1, {one}, "\n\r wrong number of arguments : one expected"},
      {4, {one, one}, "\n\r wrong number of outputs : one to three expected"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(call(c.nlhs, c.args).error_text, c.text);
  }
}

TEST_F(gateway, dense_row_past_the_literal_limit_is_refused) {
  // 1 GiB of ones: a dense row can only be too long when it is this wide.
  const mwSize width = CLAUSE_LIT_MAX + 1;
  const outcome o =
      call(1, {scalar(1), dense(1, width, std::vector<double>(width, 1.0))});
  EXPECT_EQ(o.error_id, "sat_solver:size");
  EXPECT_EQ(SAT_initialised(), 0);
}

TEST_F(gateway, solve_without_a_live_problem_starts_one) {
  // As loaded, then after sat(2) of an unsatisfiable problem, whose status
  // outlives the release: each solve starts a fresh problem.
  EXPECT_EQ(SAT_initialised(), 0);
  EXPECT_EQ(solve(dense_rows({{1}})).x, std::vector<double>{1});
  EXPECT_EQ(SAT_initialised(), 1);
  ASSERT_EQ(solve(dense_rows({{-1}})).r, 0.0);
  ASSERT_EQ(call(0, {scalar(2)}).error_id, "");
  ASSERT_EQ(call(0, {scalar(2)}).error_id, "");
  EXPECT_EQ(SAT_initialised(), 0);
  const answer a = solve(dense_rows({{-1}}));
  EXPECT_EQ(a.r, 1.0);
  EXPECT_EQ(a.x, std::vector<double>{-1});
  EXPECT_EQ(SAT_var_n_get(), 1u);
}

TEST_F(gateway, exit_handler_releases_the_problem) {
  call(1, {}); // registered even by a call that is refused
  ASSERT_NE(fakemex::at_exit_handler, nullptr);
  ASSERT_EQ(solve(dense_rows({{1, -1}, {0, 1}})).r, 1.0);
  fakemex::at_exit_handler();
  EXPECT_EQ(SAT_initialised(), 0);
  fakemex::at_exit_handler(); // a second release does nothing
  EXPECT_EQ(SAT_initialised(), 0);
  EXPECT_EQ(solve(dense_rows({{-1}})).r, 1.0);
}

#if defined(__GLIBC__) && !defined(GATEWAY_TEST_ASAN)
size_t address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#endif

TEST_F(gateway, clause_buffer_that_cannot_be_allocated_raises_an_error) {
#if defined(GATEWAY_TEST_ASAN)
  GTEST_SKIP() << "AddressSanitizer reserves the address space this test "
                  "must limit; the release build runs it";
#elif !defined(__GLIBC__)
  GTEST_SKIP() << "needs glibc's malloc and /proc/self/statm";
#else
  // One column of 4M entries, all on variable 1: no host builds such an
  // array, but it asks for a 16 MiB buffer while creating one variable.
  const mwIndex lit_n = mwIndex{1} << 22;
  const mxArray *const M =
      sparse(1, 1, {0, lit_n}, std::vector<mwIndex>(lit_n, 0),
             std::vector<double>(lit_n, 1.0));
  ASSERT_EQ(call(0, {scalar(0)}).error_id, "");
  // Large blocks come from mmap, which the limit refuses; small ones still
  // fit in the heap's headroom.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  rlimit tight = before;
  tight.rlim_cur = address_space_in_use() + (size_t{4} << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const outcome o = call(1, {scalar(1), M});
  ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
  EXPECT_EQ(o.error_id, "sat_solver:memory") << o.error_text;
  EXPECT_EQ(fakemex::printed, "");
  EXPECT_EQ(SAT_var_n_get(), 1u);
#endif
}

// After the allocation test: a by-hand run of the binary keeps the heap
// these grow, which would leave that test room to allocate.
TEST_F(gateway, variables_beyond_the_free_memory_are_refused_unmade) {
#if defined(GATEWAY_TEST_ASAN)
  GTEST_SKIP() << "AddressSanitizer reserves the address space this test "
                  "must limit; the release build runs it";
#elif !defined(__GLIBC__)
  GTEST_SKIP() << "needs /proc/self/statm";
#else
  // Under a limit of 64 MiB more, the guard must refuse what cannot fit
  // before the first variable is made, and let through what it says fits
  // without the solver running out while it creates and solves: a figure
  // too low, or a probe that missed the limit, ends this process.
  ASSERT_EQ(solve(dense_rows({{1, 1}})).r, 1.0);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  rlimit tight = before;
  tight.rlim_cur = address_space_in_use() + (size_t{64} << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const double fit_n = static_cast<double>(host_memory_allocatable_bytes()) /
                       static_cast<double>(SAT_var_bytes_peak());
  const mwSize beyond_n = static_cast<mwSize>(1.5 * fit_n);
  const mwSize half_n = static_cast<mwSize>(0.5 * fit_n);
  const outcome dense_wide =
      call(1, {scalar(1), shape_only(0, 100000000, false)});
  const outcome sparse_tall =
      call(1, {scalar(1), sparse(1000000000, 0, {0}, {}, {})});
  const outcome beyond = call(1, {scalar(1), shape_only(0, beyond_n, false)});
  const outcome half = call(1, {scalar(1), shape_only(0, half_n, false)});
  ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
  EXPECT_EQ(dense_wide.error_id, "sat_solver:memory") << dense_wide.error_text;
  EXPECT_EQ(sparse_tall.error_id, "sat_solver:memory");
  EXPECT_EQ(beyond.error_id, "sat_solver:memory") << beyond_n;
  EXPECT_EQ(half.error_id, "") << half.error_text;
  EXPECT_EQ(SAT_var_n_get(), half_n);
  EXPECT_EQ(fakemex::printed, "satis\nsatis\n");
#endif
}

} // namespace

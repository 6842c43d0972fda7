// Tests of the encodings, the accessors, the growth rule and the one exit
// path for fatal conditions.
#include "fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <set>
#include <string>

namespace {

class state : public fresh_solver {};
class state_at_load : public loaded_module {};

// Reads a pipe to its end.
std::string read_all(int fd) {
  std::string text;
  char chunk[256];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<size_t>(got));
  close(fd);
  return text;
}

struct child_result {
  int exit_code; // -1 when the child did not exit normally
  std::string out, err;
};

// Runs body in a child process with its standard output and error captured,
// for checks that a death test's single regex cannot make: comparing two
// runs, or what reached standard output. The outputs are small, so reading
// one pipe after the other cannot block the child.
child_result run_in_child(const std::function<void()> &body) {
  std::fflush(stdout);
  std::fflush(stderr);
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
    return {-2, "", "pipe failed"};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    body();
    std::fflush(nullptr);
    _exit(99);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  child_result result{-1, read_all(out_pipe[0]), read_all(err_pipe[0])};
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  return result;
}

TEST_F(state, literal_values_follow_the_variable_byte_and_polarity) {
  SAT_var_new_id(1);
  struct value_case {
    const char *what;
    uint8_t assigned;
    int literal;
    uint8_t value, is_true, is_undef;
  };
  // clang-format off
  const value_case cases[] = {
      {"false, positive",      VAL_FALSE,  1, 0, 0, 0},
      {"false, negative",      VAL_FALSE, -1, 1, 1, 0},
      {"true, positive",       VAL_TRUE,   1, 1, 1, 0},
      {"true, negative",       VAL_TRUE,  -1, 0, 0, 0},
      {"unassigned, positive", VAL_UNDEF,  1, 2, 0, 1},
      {"unassigned, negative", VAL_UNDEF, -1, 3, 0, 1},
  };
  // clang-format on
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    solver.assign[1] = c.assigned;
    EXPECT_EQ(SAT_var_value(1), c.assigned);
    EXPECT_EQ(SAT_lit_value(lit_of(c.literal)), c.value);
    EXPECT_EQ(SAT_lit_true(lit_of(c.literal)), c.is_true);
    EXPECT_EQ(SAT_lit_value_undef(lit_of(c.literal)), c.is_undef);
  }
}

TEST_F(state, slot_zero_is_never_true_nor_false) {
  EXPECT_EQ(SAT_var_value(VAR_UNDEF), VAL_UNDEF);
  EXPECT_EQ(SAT_lit_true(0), 0);
  EXPECT_EQ(SAT_lit_true(1), 0);
  EXPECT_EQ(SAT_lit_value(0), 3);
  EXPECT_EQ(SAT_lit_value(1), 2);
  EXPECT_EQ(SAT_lit_value_undef(0), 1);
  EXPECT_EQ(SAT_lit_value_undef(1), 1);
}

TEST_F(state, seen_mark_is_set_and_cleared_through_either_accessor) {
  SAT_var_new_id(2);
  SAT_lit_set_seen(lit_of(-2));
  EXPECT_EQ(SAT_var_seen(2), 1);
  EXPECT_EQ(SAT_lit_seen(lit_of(2)), 1);
  EXPECT_EQ(SAT_var_seen(1), 0);
  SAT_var_clear_seen(2);
  EXPECT_EQ(SAT_lit_seen(lit_of(-2)), 0);
}

TEST_F(state, accessors_reject_a_variable_beyond_the_last) {
  SAT_var_new_id(3);
  EXPECT_EQ(SAT_var_value(3), VAL_UNDEF);
  EXPECT_DEATH(SAT_var_value(4), "var <= SAT_stack_var_n");
  EXPECT_DEATH(SAT_lit_value(lit_of(4)), "var <= SAT_stack_var_n");
  EXPECT_DEATH(SAT_var_set_seen(4), "var <= SAT_stack_var_n");
}

TEST_F(state, reason_of_an_unassigned_variable_fails_its_assertion) {
  SAT_var_new_id(2);
  EXPECT_DEATH(SAT_var_reason(2), "assign\\[var\\] != VAL_UNDEF");
  EXPECT_DEATH(SAT_lit_reason(lit_of(-2)), "assign\\[var\\] != VAL_UNDEF");
}

// Runs in every build: the release build must not compile assertions out.
TEST_F(state, assertions_fire_in_every_build) {
  EXPECT_DEATH(heap_var_in(VAR_UNDEF), "var != VAR_UNDEF");
  EXPECT_DEATH(SAT_var_value(1), "var <= SAT_stack_var_n");
}

TEST(growth_rule, capacity_starts_at_two_and_doubles_until_the_need_fits) {
  struct growth_case {
    uint32_t capacity, needed, grown;
  };
  const growth_case cases[] = {{0, 1, 2}, {0, 5, 8},   {2, 3, 4}, {1, 2, 2},
                               {4, 4, 4}, {16, 3, 16}, {0, 0, 0}, {3, 7, 12}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " for " << c.needed);
    EXPECT_EQ(capacity_grown(c.capacity, c.needed), c.grown);
  }
}

TEST(fatal_error, prints_the_message_after_the_prefix_and_exits_with_one) {
  EXPECT_EXIT(fatal_error("%s on line %d\n", "stop", 12),
              ::testing::ExitedWithCode(1), "^error : stop on line 12\n$");
}

TEST(fatal_error, appends_no_newline_and_flushes_standard_output) {
  const child_result run = run_in_child([] {
    std::fputs("pending output", stdout);
    fatal_error("no newline");
  });
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "error : no newline");
  EXPECT_EQ(run.out, "pending output");
}

// The message names the solver's own file and the line of the failing call.
const char malloc_in_lifecycle[] =
    "^error : malloc error on line [1-9][0-9]* in file ([^\n]*/)?"
    "lifecycle\\.cpp\n$";
const char realloc_in_lifecycle[] =
    "^error : realloc error on line [1-9][0-9]* in file ([^\n]*/)?"
    "lifecycle\\.cpp\n$";

TEST_F(state_at_load, failed_allocation_in_init_is_fatal_with_its_line) {
  EXPECT_EXIT(
      {
        alloc_fail_countdown = 0;
        SAT_init();
      },
      ::testing::ExitedWithCode(1), malloc_in_lifecycle);
}

TEST_F(state_at_load, each_allocation_of_init_reports_its_own_line) {
  std::set<std::string> lines;
  for (long countdown = 0; countdown < 3; ++countdown) {
    SCOPED_TRACE(countdown);
    const child_result run = run_in_child([countdown] {
      alloc_fail_countdown = countdown;
      SAT_init();
    });
    EXPECT_EQ(run.exit_code, 1);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        run.err, match,
        std::regex("error : malloc error on line ([0-9]+) in file .*\n")))
        << run.err;
    lines.insert(match[1]);
  }
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(state, failed_growth_of_the_variable_arrays_is_fatal) {
  SAT_var_new_id(1);
  // Variable 2 doubles the arrays: records, values, activities and watch
  // vectors are resized, in that order; the first and the last may fail.
  EXPECT_EXIT(
      {
        alloc_fail_countdown = 0;
        SAT_var_new();
      },
      ::testing::ExitedWithCode(1), realloc_in_lifecycle);
  EXPECT_EXIT(
      {
        alloc_fail_countdown = 3;
        SAT_var_new();
      },
      ::testing::ExitedWithCode(1), realloc_in_lifecycle);
}

TEST_F(state, failed_growth_of_the_trail_is_fatal_in_its_own_file) {
  SAT_var_new_id(1);
  EXPECT_EXIT(
      {
        alloc_fail_countdown = 0;
        lit_assign(lit_of(1), CLAUSE_UNDEF);
      },
      ::testing::ExitedWithCode(1),
      "^error : realloc error on line [1-9][0-9]* in file ([^\n]*/)?"
      "trail\\.cpp\n$");
}

} // namespace

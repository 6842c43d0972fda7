// The passes that run on several threads: every part once, however the
// passes follow one another, which callers run them and in which process.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include "parallel.h"

using namespace tovra;

namespace {

// Counts, for each part, the runs of it, and whether its thread blocked
// SIGINT.
struct pass_record {
  std::atomic<uint32_t> runs[PARALLEL_PARTS_MAX] = {};
  std::atomic<bool> sigint_blocked[PARALLEL_PARTS_MAX] = {};
  std::atomic<bool> parts_right{true};
  uint32_t parts = 0;
};

void part_record(void *data, uint32_t part, uint32_t parts) {
  pass_record &record = *static_cast<pass_record *>(data);
  if (parts != record.parts || part >= parts)
    record.parts_right = false;
  else
    ++record.runs[part];
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  if (part < PARALLEL_PARTS_MAX)
    record.sigint_blocked[part] = sigismember(&mask, SIGINT) == 1;
}

// Runs passes of 1 to PARALLEL_PARTS_MAX parts in turn: whether each ran
// every one of its parts exactly once.
bool passes_run_right(uint32_t passes) {
  for (uint32_t i = 0; i < passes; ++i) {
    pass_record record;
    record.parts = 1 + i % PARALLEL_PARTS_MAX;
    parallel_run(record.parts, part_record, &record);
    if (!record.parts_right)
      return false;
    for (uint32_t p = 0; p < PARALLEL_PARTS_MAX; ++p)
      if (record.runs[p] != (p < record.parts ? 1u : 0u))
        return false;
  }
  return true;
}

TEST(parallel, every_part_runs_once_in_each_of_many_passes) {
  EXPECT_TRUE(passes_run_right(2000));
}

TEST(parallel, callers_on_two_threads_each_get_their_parts) {
  std::atomic<bool> right_on_other{false};
  std::thread other([&] { right_on_other = passes_run_right(500); });
  EXPECT_TRUE(passes_run_right(500));
  other.join();
  EXPECT_TRUE(right_on_other);
}

// Signals sent to the process stay with the host's threads: the threads
// that run the parts block them, and the caller's mask is as it was.
TEST(parallel, the_parts_threads_leave_signals_to_the_host) {
  pass_record record;
  record.parts = PARALLEL_PARTS_MAX;
  parallel_run(record.parts, part_record, &record);
  EXPECT_FALSE(record.sigint_blocked[0]);
  for (uint32_t p = 1; p < PARALLEL_PARTS_MAX; ++p)
    EXPECT_TRUE(record.sigint_blocked[p]) << "part " << p;
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0);
}

// A child of fork has none of its parent's threads: its passes must still
// end, and so must the child, which runs the module's destructors on exit.
// ThreadSanitizer refuses new threads after such a fork.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOVRA_THREAD_SANITIZER 1
#endif
#endif
#if !defined(__SANITIZE_THREAD__) && !defined(TOVRA_THREAD_SANITIZER)
TEST(parallel, a_child_of_fork_runs_its_passes_and_exits) {
  ASSERT_TRUE(passes_run_right(8)); // the parent's threads exist
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    alarm(20); // a pass waiting for the parent's threads would hang
    std::exit(passes_run_right(8) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status))
      << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(passes_run_right(8)) << "and the parent's passes go on";
}
#endif

} // namespace

// The probe of the host's memory against file trees that stand for the
// systems it meets (both cgroup hierarchies, containers, swap), and against
// this process under limits set for the test.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host_memory.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t MIB = uint64_t{1} << 20;

// The text is written exactly as given, so each case supplies the newlines that the real files
// would have.
struct file {
  std::string path; // below the root, from "/"
  std::string text;
};

// A directory that stands for /, holding the files a case gives.
class fake_root {
public:
  explicit fake_root(const std::vector<file> &files) {
    // mkdtemp replaces the X's in place, so the name must sit in a writable string, whose data()
    // ends in a null byte.
    std::string name = (fs::temp_directory_path() / "tovra-host-XXXXXX");
    if (mkdtemp(name.data()) == nullptr)
      std::abort();
    dir_ = name;
    for (const file &f : files) {
      // Joined as strings on purpose: f.path starts with "/", and the path operator / would let
      // such an absolute path replace dir_, so that the write would go to the real /proc or /sys.
      const fs::path path = dir_ + f.path;
      fs::create_directories(path.parent_path());
      // The stream is a temporary, closed at the end of this statement, so the text is on file
      // before a probe reads it.
      std::ofstream(path) << f.text;
    }
  }
  ~fake_root() { fs::remove_all(dir_); }
  // The pointer is good only while this object lives, and the directory goes with it.
  const char *path() const { return dir_.c_str(); }

private:
  std::string dir_;
};

// A figure of this process's /proc/self/status, in bytes.
uint64_t own_status_bytes(const std::string &name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  uint64_t kib = 0;
  // Reads word by word, so numbers and units pass through key as words that match nothing. The
  // name must carry its colon, as in "VmSize:". The kB of /proc are units of 1024 bytes, and a
  // name that is not found gives 0.
  while (status >> key)
    if (key == name && status >> kib)
      return kib * 1024;
  return 0;
}

// About 97 GB available, far above the figures the group cases expect, so the machine never binds
// in them. With no swap, a group's room is its memory alone.
const char *const MEMINFO_PLENTY = "MemTotal:       99000000 kB\n"
                                   "MemFree:        90000000 kB\n"
                                   "MemAvailable:   95000000 kB\n"
                                   "SwapTotal:             0 kB\n"
                                   "SwapFree:              0 kB\n";

// MemAvailable plus SwapFree is 5000000 kB, or 5120000000 bytes. MemFree and SwapTotal hold other
// values, so a probe that read the wrong line would give a different sum.
const char *const MEMINFO_WITH_SWAP = "MemTotal:       16000000 kB\n"
                                      "MemFree:          500000 kB\n"
                                      "MemAvailable:    4000000 kB\n"
                                      "Cached:          3000000 kB\n"
                                      "SwapTotal:       2000000 kB\n"
                                      "SwapFree:        1000000 kB\n";

// The process's own limits must not cap the figures the cases expect:
// their soft values go to the hard ones for each test and come back after.
class host_memory : public ::testing::Test {
protected:
  void SetUp() override {
#if !defined(__linux__)
    GTEST_SKIP() << "the probe reads /proc and /sys on Linux only";
#endif
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(getrlimit(RESOURCES[i], &saved_[i]), 0);
      if (saved_[i].rlim_max != RLIM_INFINITY)
        GTEST_SKIP() << "a hard memory limit caps what the cases expect";
      rlimit open = saved_[i];
      // Only the soft value changes. The hard one stays unlimited, so a test can lower the soft
      // limit and raise it again without privileges.
      open.rlim_cur = RLIM_INFINITY;
      ASSERT_EQ(setrlimit(RESOURCES[i], &open), 0);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i)
      setrlimit(RESOURCES[i], &saved_[i]);
  }

  static constexpr int RESOURCES[2] = {RLIMIT_AS, RLIMIT_DATA};
  rlimit saved_[2] = {};
};

struct system_case {
  const char *what;
  std::vector<file> files;
  // In bytes; UINT64_MAX stands for no limit found.
  uint64_t expected;
};

// Each case builds a tree and compares the probe's figure exactly. Files a case leaves out are
// missing from the tree too, which is how it shows a kernel or container that does not offer them.
TEST_F(host_memory, the_tightest_of_what_the_system_says_is_allocatable) {
  // Page cache counts as room. In the first v2 case the group holds 60000000 - 20000000 = 40000000
  // beyond it, which leaves 60000000 of 100000000. In v1 total_cache counts, not cache: 80000000 -
  // (50000000 - 10000000) = 40000000. With memory and swap bounded together, 60000000 - (50000000
  // - 10000000) = 20000000 is tighter than that. A full v2 group has no memory left, only swap:
  // 30000000 - 10000000 = 20000000.
  const system_case cases[] = {
      {"a system that says nothing limits nothing", {}, UINT64_MAX},
      {"available memory and free swap, not the total",
       {{"/proc/meminfo", MEMINFO_WITH_SWAP}},
       (4000000 + 1000000) * uint64_t{1024}},
      {"a kernel without MemAvailable gives no figure",
       {{"/proc/meminfo", "MemTotal: 16000000 kB\nMemFree: 500000 kB\n"}},
       UINT64_MAX},
      {"v2: the group's limit less what it holds beyond page cache",
       {{"/proc/meminfo", MEMINFO_PLENTY},
        {"/proc/self/cgroup", "0::/box/job\n"},
        {"/sys/fs/cgroup/box/job/memory.max", "100000000\n"},
        {"/sys/fs/cgroup/box/job/memory.current", "60000000\n"},
        {"/sys/fs/cgroup/box/job/memory.stat",
         "anon 40000000\nfile 20000000\nfile_mapped 5000000\n"}},
       60000000},
      {"v2: a parent's limit binds where the group has none",
       {{"/proc/meminfo", MEMINFO_PLENTY},
        {"/proc/self/cgroup", "0::/box/job\n"},
        {"/sys/fs/cgroup/box/job/memory.max", "max\n"},
        {"/sys/fs/cgroup/box/job/memory.current", "1000000\n"},
        {"/sys/fs/cgroup/box/memory.max", "50000000\n"},
        {"/sys/fs/cgroup/box/memory.current", "30000000\n"},
        {"/sys/fs/cgroup/box/memory.stat", "anon 30000000\nfile 0\n"}},
       20000000},
      {"v2: a full group may still swap, up to its swap limit",
       {{"/proc/meminfo", MEMINFO_WITH_SWAP},
        {"/proc/self/cgroup", "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", "100000000\n"},
        {"/sys/fs/cgroup/job/memory.current", "100000000\n"},
        {"/sys/fs/cgroup/job/memory.swap.max", "30000000\n"},
        {"/sys/fs/cgroup/job/memory.swap.current", "10000000\n"}},
       20000000},
      {"v2: without a swap limit, up to the machine's free swap",
       {{"/proc/meminfo", MEMINFO_WITH_SWAP},
        {"/proc/self/cgroup", "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", "100000000\n"},
        {"/sys/fs/cgroup/job/memory.current", "100000000\n"},
        {"/sys/fs/cgroup/job/memory.swap.max", "max\n"}},
       1000000 * uint64_t{1024}},
      {"v1: the memory controller's group, its whole subtree's cache",
       {{"/proc/meminfo", MEMINFO_PLENTY},
        {"/proc/self/cgroup", "5:cpu,memory:/job\n4:pids:/\n0::/\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "80000000\n"},
        {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", "50000000\n"},
        {"/sys/fs/cgroup/memory/job/memory.stat",
         "cache 1\nrss 40000000\ntotal_cache 10000000\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes",
         "9223372036854771712\n"}},
       40000000},
      {"v1: memory and swap together bound a group that may swap",
       {{"/proc/meminfo", MEMINFO_WITH_SWAP},
        {"/proc/self/cgroup", "4:memory:/job\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "80000000\n"},
        {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", "50000000\n"},
        {"/sys/fs/cgroup/memory/job/memory.stat", "total_cache 10000000\n"},
        {"/sys/fs/cgroup/memory/job/memory.memsw.limit_in_bytes", "60000000\n"},
        {"/sys/fs/cgroup/memory/job/memory.memsw.usage_in_bytes",
         "50000000\n"}},
       20000000},
      {"v1: a container that sees only its own group at the mount's root",
       {{"/proc/meminfo", MEMINFO_PLENTY},
        {"/proc/self/cgroup", "4:memory:/docker/abc\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "30000000\n"},
        {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "10000000\n"}},
       20000000},
      {"the machine binds where it has less than the group allows",
       {{"/proc/meminfo", MEMINFO_WITH_SWAP},
        {"/proc/self/cgroup", "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", "90000000000\n"}},
       (4000000 + 1000000) * uint64_t{1024}},
  };
  for (const system_case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each case, removed at the end of the pass, so no file of one case is seen by
    // the next.
    const fake_root root(c.files);
    EXPECT_EQ(host_memory_allocatable_bytes_under(root.path()), c.expected);
  }
}

TEST_F(host_memory, a_process_limit_leaves_itself_less_what_the_process_uses) {
  // The limits set here lie 1 GiB above what the process really uses, so
  // that it can go on; the probe reads the use from the fake tree, which
  // gives no free memory that could bind first.
  const std::vector<file> files = {{"/proc/self/status",
                                    "Name:\tprobe\n"
                                    "VmSize:\t  102400 kB\n"
                                    "VmRSS:\t   10240 kB\n"
                                    "VmData:\t   51200 kB\n"}};
  const fake_root root(files);
  struct limit_case {
    const char *what;
    int resource;
    const char *real_use;
    // Must agree with the line of the fake status file for this resource: 102400 kB is 100 MiB and
    // 51200 kB is 50 MiB.
    uint64_t fake_use;
  };
  const limit_case cases[] = {
      {"address space, ulimit -v", RLIMIT_AS, "VmSize:", 100 * MIB},
      {"data, ulimit -d", RLIMIT_DATA, "VmData:", 50 * MIB},
  };
  for (const limit_case &c : cases) {
    SCOPED_TRACE(c.what);
    rlimit limit{};
    ASSERT_EQ(getrlimit(c.resource, &limit), 0);
    // Kept to undo the limit before the next case, so that only one of the two resources is
    // limited at a time.
    const rlimit open = limit;
    // The kernel holds the process to its real use, so the limit is built on the real figure and
    // not on the fake one.
    const uint64_t set = own_status_bytes(c.real_use) + 1024 * MIB;
    limit.rlim_cur = set;
    ASSERT_EQ(setrlimit(c.resource, &limit), 0);
    const uint64_t allocatable =
        host_memory_allocatable_bytes_under(root.path());
    // Lifted before the comparison, so that the check and any failure message run without the
    // limit.
    ASSERT_EQ(setrlimit(c.resource, &open), 0);
    // The fake use is subtracted, not the real one: for the address space the result is the real
    // use plus 1024 MiB, less 100 MiB. This shows that the probe takes the use from the tree but
    // the limit from the process.
    EXPECT_EQ(allocatable, set - c.fake_use);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. That test is nested
// because a compiler without __has_feature could not parse its call in the same condition.
#define HOST_MEMORY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_MEMORY_TEST_ASAN 1
#endif
#endif

TEST_F(host_memory, this_process_under_an_address_space_limit) {
#if defined(HOST_MEMORY_TEST_ASAN)
  GTEST_SKIP() << "AddressSanitizer maps memory of its own at any time; "
                  "the release build runs this test";
#endif
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
  const rlimit open = limit;
  // VmSize is what RLIMIT_AS is measured against, so this leaves about 256 MiB of address space to
  // the real probe, which runs here without a fake root.
  limit.rlim_cur = own_status_bytes("VmSize:") + 256 * MIB;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  const uint64_t allocatable = host_memory_allocatable_bytes();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &open), 0);
  EXPECT_LE(allocatable, 256 * MIB);
  // The 64 MiB of slack cover address space mapped between reading VmSize and the probe's own
  // reading. The machine itself must have more than 192 MiB to give, or it would bind first.
  EXPECT_GT(allocatable, 192 * MIB);
}

TEST_F(host_memory, resident_memory_grows_with_the_pages_the_process_touches) {
  const uint64_t before = host_memory_resident_bytes();
  // new without parentheses leaves the array uninitialised, so its fresh pages need not be
  // resident until memset writes to them. Zeroing here would touch them already.
  const std::unique_ptr<char[]> block(new char[64 * MIB]);
  std::memset(block.get(), 1, 64 * MIB);
  const uint64_t after = host_memory_resident_bytes();
  EXPECT_GT(before, 0u);
  // 4 MiB less than was written, as other pages of the process may leave memory between the two
  // readings.
  EXPECT_GE(after, before + 60 * MIB);
  EXPECT_EQ(block[64 * MIB - 1], 1); // keeps the writes
}

} // namespace

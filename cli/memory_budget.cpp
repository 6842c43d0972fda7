#include "memory_budget.h"

#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// A declared variable holds at least its value, level, reason, activity, a
// decision-heap slot and two watch lists: 32 bytes in the leanest layout,
// well below what the solver takes today.
constexpr uint64_t DECLARED_VAR_BYTES_MIN = 32;

// The text of a small system file, read without stdio (which would
// allocate); empty when it cannot be read.
void small_file_read(const char *path, char *text, size_t size) {
  text[0] = '\0';
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  const ssize_t got = read(fd, text, size - 1);
  close(fd);
  text[got > 0 ? got : 0] = '\0';
}

// The first number in a system file, or UINT64_MAX when there is none
// (cgroup v2 writes "max" for no limit).
uint64_t file_number(const char *path) {
  char text[64];
  small_file_read(path, text, sizeof text);
  char *end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return end == text ? UINT64_MAX : value;
}

// Field k (from 0) of /proc/self/statm, in bytes.
uint64_t statm_bytes(int k) {
  char text[256];
  small_file_read("/proc/self/statm", text, sizeof text);
  const char *field = text;
  for (int i = 0; i < k && field != nullptr; ++i) {
    field = std::strchr(field, ' ');
    if (field != nullptr)
      ++field;
  }
  if (field == nullptr || *field == '\0')
    return 0;
  const long page = sysconf(_SC_PAGESIZE);
  return std::strtoull(field, nullptr, 10) *
         static_cast<uint64_t>(page > 0 ? page : 4096);
}

uint64_t limit_left(int resource, uint64_t used) {
  struct rlimit limit {};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return UINT64_MAX;
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

uint64_t least(uint64_t a, uint64_t b) { return a < b ? a : b; }

} // namespace

uint64_t memory_needed_for_variables(uint32_t var_n) {
  return uint64_t{var_n} * DECLARED_VAR_BYTES_MIN;
}

uint64_t memory_budget_bytes() {
  uint64_t budget = UINT64_MAX;
  struct sysinfo system {};
  if (sysinfo(&system) == 0)
    budget = (uint64_t{system.totalram} + system.totalswap) * system.mem_unit;
  // A cgroup's page cache can be reclaimed, so its usage is not deducted.
  budget = least(budget, file_number("/sys/fs/cgroup/memory.max"));
  budget =
      least(budget, file_number("/sys/fs/cgroup/memory/memory.limit_in_bytes"));
  budget = least(budget, limit_left(RLIMIT_AS, statm_bytes(0)));
  budget = least(budget, limit_left(RLIMIT_DATA, statm_bytes(5)));
  return budget;
}

uint64_t memory_resident_bytes() { return statm_bytes(1); }

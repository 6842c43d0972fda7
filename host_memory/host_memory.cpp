// Each reading errs high: page cache counts as free, since the kernel drops
// it on demand, and so does swap wherever the process may still use it. A
// reading the system does not offer limits nothing. Files are read with
// open and read into buffers on the stack, because the probe runs when
// memory may be short and stdio would allocate.
#include "host_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#define TOVRA_HOST_MEMORY_POSIX 1
#endif

namespace {

constexpr uint64_t UNLIMITED = UINT64_MAX;

#if defined(TOVRA_HOST_MEMORY_POSIX)
uint64_t least(uint64_t a, uint64_t b) { return a < b ? a : b; }

// a - b, or 0 where b is the larger.
uint64_t left_over(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

uint64_t rlimit_left(int resource, uint64_t used) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return UNLIMITED;
  return left_over(limit.rlim_cur, used);
}
#endif

#if defined(__linux__)
constexpr uint64_t KIB = 1024;

uint64_t sum_or_unlimited(uint64_t a, uint64_t b) {
  return a > UNLIMITED - b ? UNLIMITED : a + b;
}

// Long enough for any path below /sys/fs/cgroup and for the files read:
// /proc/meminfo, /proc/self/status and a cgroup's memory.stat take a few
// kilobytes; what lies beyond the buffer is never needed.
constexpr size_t PATH_SIZE = 4096;
constexpr size_t TEXT_SIZE = 8192;

// The text of a system file, empty when it cannot be read.
void file_read(const char *path, char *text, size_t size) {
  size_t length = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t got = 0;
    while (length < size - 1 &&
           (got = read(fd, text + length, size - 1 - length)) > 0)
      length += static_cast<size_t>(got);
    close(fd);
  }
  text[length] = '\0';
}

// A file holding one number, as cgroups write their limits and usage; false
// when it cannot be read or holds a word ("max": no limit).
bool file_number(const char *path, uint64_t *value) {
  char text[64];
  file_read(path, text, sizeof text);
  char *end = nullptr;
  const unsigned long long number = std::strtoull(text, &end, 10);
  if (end == text)
    return false;
  *value = number;
  return true;
}

// The number after name on the line that starts with it, as in
// "MemAvailable:  812 kB" or "file 4096"; false when no line does.
bool line_number(const char *text, const char *name, uint64_t *value) {
  const size_t length = std::strlen(name);
  for (const char *line = text; *line != '\0';) {
    if (std::strncmp(line, name, length) == 0 &&
        (line[length] == ' ' || line[length] == '\t')) {
      char *end = nullptr;
      const unsigned long long number = std::strtoull(line + length, &end, 10);
      if (end == line + length)
        return false;
      *value = number;
      return true;
    }
    const char *const next = std::strchr(line, '\n');
    if (next == nullptr)
      break;
    line = next + 1;
  }
  return false;
}

// One of the machine-wide or per-process figures, in kB where the file
// says kB; 0 when missing.
uint64_t kib_line(const char *text, const char *name) {
  uint64_t kib = 0;
  return line_number(text, name, &kib) ? kib * KIB : 0;
}

// a, b and c one after the other; false, and an empty path that names no
// file, when they do not fit.
bool path_join(char *path, const char *a, const char *b, const char *c) {
  const int length = std::snprintf(path, PATH_SIZE, "%s%s%s", a, b, c);
  if (length >= 0 && static_cast<size_t>(length) < PATH_SIZE)
    return true;
  path[0] = '\0';
  return false;
}

// What the kernel could hand out without killing anything: MemAvailable
// counts the page cache it can drop.
uint64_t machine_available(const char *meminfo) {
  uint64_t available_kib = 0;
  if (!line_number(meminfo, "MemAvailable:", &available_kib))
    return UNLIMITED;
  return available_kib * KIB + kib_line(meminfo, "SwapFree:");
}

// What one group holds beyond the page cache it can give back.
uint64_t group_held(const char *group, const char *usage_file,
                    const char *cache_name) {
  char path[PATH_SIZE];
  uint64_t usage = 0, cache = 0;
  path_join(path, group, "/", usage_file);
  file_number(path, &usage);
  char stat[TEXT_SIZE];
  path_join(path, group, "/", "memory.stat");
  file_read(path, stat, sizeof stat);
  line_number(stat, cache_name, &cache);
  return left_over(usage, cache);
}

// A group of the unified hierarchy: memory.max bounds its memory, and past
// it the group swaps up to memory.swap.max.
uint64_t cgroup2_left(const char *group, uint64_t swap_free) {
  char path[PATH_SIZE];
  uint64_t limit = 0, swap_limit = 0, swap_used = 0;
  path_join(path, group, "/", "memory.max");
  if (!file_number(path, &limit))
    return UNLIMITED;
  const uint64_t held = group_held(group, "memory.current", "file");
  path_join(path, group, "/", "memory.swap.max");
  if (file_number(path, &swap_limit)) {
    path_join(path, group, "/", "memory.swap.current");
    file_number(path, &swap_used);
    swap_free = least(swap_free, left_over(swap_limit, swap_used));
  }
  return sum_or_unlimited(left_over(limit, held), swap_free);
}

// A group of the version 1 memory controller: memory.limit_in_bytes bounds
// its memory, and past it the group swaps, up to memory.memsw.limit_in_bytes
// for memory and swap together where the kernel accounts swap.
uint64_t cgroup1_left(const char *group, uint64_t swap_free) {
  char path[PATH_SIZE];
  uint64_t limit = 0, both_limit = 0;
  path_join(path, group, "/", "memory.limit_in_bytes");
  if (!file_number(path, &limit))
    return UNLIMITED;
  const uint64_t held =
      group_held(group, "memory.usage_in_bytes", "total_cache");
  uint64_t left = sum_or_unlimited(left_over(limit, held), swap_free);
  path_join(path, group, "/", "memory.memsw.limit_in_bytes");
  if (file_number(path, &both_limit))
    left =
        least(left, left_over(both_limit,
                              group_held(group, "memory.memsw.usage_in_bytes",
                                         "total_cache")));
  return left;
}

// The first c in [begin, end), or null.
const char *char_find(const char *begin, const char *end, char c) {
  return static_cast<const char *>(
      std::memchr(begin, c, static_cast<size_t>(end - begin)));
}

// Whether a controller list such as "cpu,memory" names the memory one.
bool controllers_name_memory(const char *begin, const char *end) {
  for (const char *name = begin; name < end;) {
    const char *comma = char_find(name, end, ',');
    if (comma == nullptr)
      comma = end;
    if (comma - name == 6 && std::strncmp(name, "memory", 6) == 0)
      return true;
    name = comma + 1;
  }
  return false;
}

// The process's group in one hierarchy of /proc/self/cgroup, whose lines
// read "id:controllers:/path": the unified hierarchy has id 0 and no
// controllers, a version 1 hierarchy names its own.
bool cgroup_path(const char *groups, bool unified, char *path) {
  for (const char *line = groups; *line != '\0';) {
    const char *end = std::strchr(line, '\n');
    if (end == nullptr)
      end = line + std::strlen(line);
    const char *const first = char_find(line, end, ':');
    const char *const second =
        first != nullptr ? char_find(first + 1, end, ':') : nullptr;
    if (second != nullptr) {
      const bool match =
          unified ? first == line + 1 && line[0] == '0' && second == first + 1
                  : controllers_name_memory(first + 1, second);
      const size_t length = static_cast<size_t>(end - second - 1);
      if (match && length < PATH_SIZE) {
        std::memcpy(path, second + 1, length);
        path[length] = '\0';
        return true;
      }
    }
    line = *end == '\0' ? end : end + 1;
  }
  return false;
}

// The least that the groups from the process's own up to the mount's root
// leave; each limits its members together. A group the mount does not show
// (a container that sees only its own part of the hierarchy) limits
// nothing, while the root of the mount is then the container's group.
uint64_t cgroup_hierarchy_left(const char *root, const char *mount,
                               const char *group,
                               uint64_t (*left)(const char *, uint64_t),
                               uint64_t swap_free) {
  char dir[PATH_SIZE];
  if (!path_join(dir, root, mount, std::strcmp(group, "/") == 0 ? "" : group))
    return UNLIMITED;
  const size_t base = std::strlen(root) + std::strlen(mount);
  uint64_t least_left = UNLIMITED;
  for (;;) {
    least_left = least(least_left, left(dir, swap_free));
    char *const slash = std::strrchr(dir + base, '/');
    if (slash == nullptr)
      break;
    *slash = '\0';
  }
  return least_left;
}

uint64_t cgroups_left(const char *root, uint64_t swap_free) {
  char path[PATH_SIZE], groups[TEXT_SIZE], group[PATH_SIZE];
  path_join(path, root, "/proc/self/cgroup", "");
  file_read(path, groups, sizeof groups);
  uint64_t left = UNLIMITED;
  if (cgroup_path(groups, true, group))
    left = least(left, cgroup_hierarchy_left(root, "/sys/fs/cgroup", group,
                                             cgroup2_left, swap_free));
  if (cgroup_path(groups, false, group))
    left = least(left, cgroup_hierarchy_left(root, "/sys/fs/cgroup/memory",
                                             group, cgroup1_left, swap_free));
  return left;
}

#endif

} // namespace

uint64_t host_memory_allocatable_bytes_under(const char *root) {
#if defined(__linux__)
  char path[PATH_SIZE], meminfo[TEXT_SIZE], status[TEXT_SIZE];
  path_join(path, root, "/proc/meminfo", "");
  file_read(path, meminfo, sizeof meminfo);
  path_join(path, root, "/proc/self/status", "");
  file_read(path, status, sizeof status);
  uint64_t left = machine_available(meminfo);
  left = least(left, cgroups_left(root, kib_line(meminfo, "SwapFree:")));
  left = least(left, rlimit_left(RLIMIT_AS, kib_line(status, "VmSize:")));
  return least(left, rlimit_left(RLIMIT_DATA, kib_line(status, "VmData:")));
#elif defined(TOVRA_HOST_MEMORY_POSIX)
  // No count of free memory or of the process's use: the physical memory
  // and the whole limits are the most that could be had.
  (void)root;
  uint64_t left = UNLIMITED;
#if defined(_SC_PHYS_PAGES)
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0)
    left = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
#endif
  left = least(left, rlimit_left(RLIMIT_AS, 0));
  return least(left, rlimit_left(RLIMIT_DATA, 0));
#else
  (void)root;
  return UNLIMITED;
#endif
}

uint64_t host_memory_allocatable_bytes() {
  return host_memory_allocatable_bytes_under("");
}

uint64_t host_memory_resident_bytes() {
#if defined(__linux__)
  char status[TEXT_SIZE];
  file_read("/proc/self/status", status, sizeof status);
  return kib_line(status, "VmRSS:");
#else
  return 0;
#endif
}

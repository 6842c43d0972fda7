/* What the process can still get: the free memory of the machine (Linux:
 * MemAvailable plus free swap; other POSIX systems: the physical memory),
 * bounded by the address-space limit (ulimit -v) less what is mapped. */
#include "memory_check.h"

#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <unistd.h>
#define TOVRA_MEMORY_POSIX 1
#endif

namespace {

constexpr double UNKNOWN = std::numeric_limits<double>::infinity();

#if defined(__linux__)
// MemAvailable counts page cache the kernel can drop; swap serves too.
double machine_free_bytes() {
  std::FILE *const meminfo = std::fopen("/proc/meminfo", "r");
  if (meminfo == nullptr)
    return UNKNOWN;
  char line[256];
  double available_kb = -1, swap_free_kb = 0;
  while (std::fgets(line, sizeof line, meminfo) != nullptr) {
    double kb = 0;
    if (std::sscanf(line, "MemAvailable: %lf kB", &kb) == 1)
      available_kb = kb;
    else if (std::sscanf(line, "SwapFree: %lf kB", &kb) == 1)
      swap_free_kb = kb;
  }
  std::fclose(meminfo);
  return available_kb < 0 ? UNKNOWN : (available_kb + swap_free_kb) * 1024.0;
}

double address_space_mapped_bytes() {
  std::FILE *const statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr)
    return 0;
  double pages = 0;
  if (std::fscanf(statm, "%lf", &pages) != 1)
    pages = 0;
  std::fclose(statm);
  return pages * static_cast<double>(sysconf(_SC_PAGESIZE));
}
#elif defined(TOVRA_MEMORY_POSIX) && defined(_SC_PHYS_PAGES)
double machine_free_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0)
    return UNKNOWN;
  return static_cast<double>(pages) * static_cast<double>(size);
}
double address_space_mapped_bytes() { return 0; }
#else
double machine_free_bytes() { return UNKNOWN; }
#endif

double process_free_bytes() {
  double free_bytes = machine_free_bytes();
#if defined(TOVRA_MEMORY_POSIX)
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const double headroom =
        static_cast<double>(limit.rlim_cur) - address_space_mapped_bytes();
    if (headroom < free_bytes)
      free_bytes = headroom < 0 ? 0 : headroom;
  }
#endif
  return free_bytes;
}

} // namespace

bool variables_fit_memory(mwSize var_n) {
  if (var_n == 0)
    return true;
  const double needed = static_cast<double>(var_n) * VAR_BYTES_MIN;
  const double free_bytes = process_free_bytes();
  if (needed <= free_bytes)
    return true;
  mexErrMsgIdAndTxt("sat_solver:memory",
                    "\n\r not enough memory for %.0f new variables : at "
                    "least %.0f MB needed, %.0f MB free",
                    static_cast<double>(var_n), needed / 1e6, free_bytes / 1e6);
  return false;
}

#include "memory_limit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

bool limit_fail() {
  std::fprintf(stderr, "tovra-sat: cannot set the memory limit: %s\n",
               std::strerror(errno));
  return false;
}

} // namespace

bool memory_limit_apply(uint64_t megabytes) {
  constexpr uint64_t MEGABYTE = 1000 * 1000;
  if (megabytes > RLIM_INFINITY / MEGABYTE)
    return true;
  const auto bytes = static_cast<rlim_t>(megabytes * MEGABYTE);
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0)
    return limit_fail();
  // The soft limit never exceeds the hard one, so this also keeps within
  // a hard limit below the request.
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= bytes)
    return true;
  limit.rlim_cur = bytes;
  return setrlimit(RLIMIT_AS, &limit) == 0 || limit_fail();
}

/*
 * Both wrappers ask alloc_allowed before they reach the C allocator; in a fault-injection build it
 * works from one shared countdown, otherwise it always agrees.
 */
#include "alloc.h"

#include <cstdlib>

#ifdef TOVRA_CLI_FAULT_INJECTION
long cli_alloc_fail_countdown = -1;

static bool alloc_allowed() {
  if (cli_alloc_fail_countdown < 0)
    return true;
  if (cli_alloc_fail_countdown == 0)
    return false;
  // Armed with 2, two calls pass and the third is refused. Zero is never decremented, since a
  // negative count means unlimited.
  --cli_alloc_fail_countdown;
  return true;
}

void cli_alloc_fail_arm() {
  const char *const count = std::getenv("TOVRA_CLI_ALLOC_FAIL");
  if (count != nullptr)
    cli_alloc_fail_countdown = std::strtol(count, nullptr, 10);
}
#else
static bool alloc_allowed() { return true; }

void cli_alloc_fail_arm() {}
#endif

void *cli_malloc(size_t bytes) {
  if (bytes == 0)
    return std::malloc(0);
  return alloc_allowed() ? std::malloc(bytes) : nullptr;
}

void *cli_realloc(void *block, size_t bytes) {
  return alloc_allowed() ? std::realloc(block, bytes) : nullptr;
}

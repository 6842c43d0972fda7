// --memory-limit: the process's address space is capped, as minisat's
// -mem-lim does, so that the run ends with a message when the formula and
// its search outgrow it, rather than pushing the machine into swap. A
// header whose variables cannot fit under the cap is refused at once (the
// probe of host_memory.h sees it).
#ifndef TOVRA_CLI_MEMORY_LIMIT_H
#define TOVRA_CLI_MEMORY_LIMIT_H

#include <cstdint>

// Lowers the soft address-space limit to megabytes (10^6 bytes each); a
// lower limit already in force stays. false, with the reason printed, when
// the system refuses.
bool memory_limit_apply(uint64_t megabytes);

#endif

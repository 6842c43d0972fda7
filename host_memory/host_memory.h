// How much memory the process may still allocate, for the hosts of the
// solver: the solver ends the process when an allocation fails, so a host
// refuses work whose memory it can see cannot fit before the solver is
// asked (the command line a DIMACS header, the MEX gateway a matrix). The
// module knows nothing of the solver; the hosts ask the solver what a
// variable costs (SAT_var_bytes_peak).
#ifndef TOVRA_HOST_MEMORY_H
#define TOVRA_HOST_MEMORY_H

#include <cstdint>

// The bytes this process may still allocate, as far as the system says: the
// least of the machine's available memory with its free swap, what each
// memory cgroup from the process's own up to the root leaves (its limit less
// what its members hold beyond page cache, plus the swap it may still use),
// and the address-space and data limits (ulimit -v, ulimit -d) less what the
// process uses of each. Every part errs high, so that a refusal never hits
// work that would have fitted. UINT64_MAX when nothing limits it or the
// system does not say (Windows).
uint64_t host_memory_allocatable_bytes();

// The same with the system's files read below the directory root instead of
// below / (a test builds its own /proc and /sys there); the limits are still
// the process's own.
uint64_t host_memory_allocatable_bytes_under(const char *root);

// The process's resident memory now, in bytes; 0 when unknown.
uint64_t host_memory_resident_bytes();

#endif

// How much memory a formula needs and the process may have, so that a
// header whose formula cannot fit is refused before its variables are
// created, rather than ending in a failed allocation gigabytes later.
#ifndef TOVRA_CLI_MEMORY_BUDGET_H
#define TOVRA_CLI_MEMORY_BUDGET_H

#include <cstdint>

// The least the solver needs for var_n declared variables. It errs low: a
// refusal must never hit a formula that would have fitted.
uint64_t memory_needed_for_variables(uint32_t var_n);

// The most this process may still allocate, as far as the system says: the
// least of physical memory plus swap, the memory cgroup's limit, and the
// address-space and data limits less what is already in use. It errs high
// for the same reason. UINT64_MAX when nothing limits it.
uint64_t memory_budget_bytes();

// Resident memory now, in bytes; 0 when unknown. For progress lines.
uint64_t memory_resident_bytes();

#endif

// Allocation for the command line's own buffers. Every allocation of the
// program outside the solver goes through these two functions, so that one
// seam can make any of them fail in a test. A failure returns null and the
// caller reports it with what it was reading: the program never throws
// std::bad_alloc and never aborts for want of memory.
#ifndef TOVRA_CLI_ALLOC_H
#define TOVRA_CLI_ALLOC_H

#include <cstddef>

// malloc and realloc, or null when the allocator (or the test seam) refuses.
// A zero-byte malloc (the literals of an empty clause) goes straight to the
// allocator and is never counted: null is a valid answer to it. Nothing asks
// cli_realloc for zero bytes.
void *cli_malloc(size_t bytes);
void *cli_realloc(void *block, size_t bytes);

// The test seam, compiled in only with TOVRA_CLI_FAULT_INJECTION (the test
// build tovra-sat-fault): when the environment variable
// TOVRA_CLI_ALLOC_FAIL holds N, the allocation after the first N fails, and
// so does every one after it, as on a machine whose memory has run out.
// Elsewhere it does nothing.
void cli_alloc_fail_arm();

#ifdef TOVRA_CLI_FAULT_INJECTION
// Allocations that still succeed; negative when the seam is off.
extern long cli_alloc_fail_countdown;
#endif

#endif

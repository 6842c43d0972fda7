// The passes of a large load that are bound by memory run on a few threads:
// a core alone keeps only so many misses and page faults in flight. Each
// thread owns a part of the result outright, so what they write is exactly
// what one thread would.
#ifndef TOVRA_SAT_PARALLEL_H
#define TOVRA_SAT_PARALLEL_H

#include <cstdint>

namespace tovra {

// Beyond four threads the passes gain little more on the machines we
// measured, and a host's own threads need the rest.
constexpr uint32_t PARALLEL_PARTS_MAX = 4;

// Below this, the threads would cost more than the faults they share.
constexpr uint64_t POPULATE_BYTES_MIN = uint64_t{1} << 20;

// How many parts a pass over work units should take: 1 below min_work
// (starting a thread costs tens of microseconds), otherwise as many as the
// machine has threads, at most PARALLEL_PARTS_MAX.
uint32_t parallel_parts(uint64_t work, uint64_t min_work);

// A task of a part: part p of parts. It must not throw, allocate through
// the solver, or touch any instance but through what data points to.
using parallel_task = void (*)(void *data, uint32_t part, uint32_t parts);

// Runs task for each part below parts, each once, and returns when all
// have ended. The caller's thread runs part 0, and any part whose thread
// the system refuses.
void parallel_run(uint32_t parts, parallel_task task, void *data);

// Maps in the pages of the bytes at begin, memory that is about to be
// written for the first time, on a few threads: each page's first write
// costs a fault of a few microseconds, which the system serves for several
// threads at once. The contents stay as they are. Does nothing where the
// system offers no such call, or for less than POPULATE_BYTES_MIN bytes.
void memory_populate(void *begin, uint64_t bytes);

} // namespace tovra

#endif

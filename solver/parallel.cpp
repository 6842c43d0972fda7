#include "parallel.h"

#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tovra {

uint32_t parallel_parts(uint64_t work, uint64_t min_work) {
  if (work < min_work)
    return 1;
  const unsigned threads = std::thread::hardware_concurrency();
  if (threads <= 1)
    return 1;
  return threads < PARALLEL_PARTS_MAX ? static_cast<uint32_t>(threads)
                                      : PARALLEL_PARTS_MAX;
}

void parallel_run(uint32_t parts, parallel_task task, void *data) {
  if (parts > PARALLEL_PARTS_MAX)
    parts = PARALLEL_PARTS_MAX;
  std::thread threads[PARALLEL_PARTS_MAX];
  bool started[PARALLEL_PARTS_MAX] = {};
  for (uint32_t p = 1; p < parts; ++p) {
    // A thread the system cannot give (its limit on threads, memory for a
    // stack) only costs time: the caller runs that part below.
    try {
      threads[p] =
          std::thread([task, data, p, parts] { task(data, p, parts); });
      started[p] = true;
    } catch (...) {
    }
  }
  task(data, 0, parts);
  for (uint32_t p = 1; p < parts; ++p) {
    if (started[p])
      threads[p].join();
    else
      task(data, p, parts);
  }
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
namespace {

struct populate_range {
  uintptr_t begin; // page-aligned
  uintptr_t end;
};

void pages_populate(void *data, uint32_t part, uint32_t parts) {
  const populate_range &range = *static_cast<const populate_range *>(data);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t pages = (range.end - range.begin) / page;
  const uintptr_t from = range.begin + pages * part / parts * page;
  const uintptr_t to = range.begin + pages * (part + 1) / parts * page;
  // A page the call cannot map (a system without the advice, memory short)
  // is left to fault at its first write, as any other.
  if (to > from)
    (void)madvise(reinterpret_cast<void *>(from), to - from,
                  MADV_POPULATE_WRITE);
}

} // namespace

void memory_populate(void *begin, uint64_t bytes) {
  if (bytes < POPULATE_BYTES_MIN)
    return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
  // The pages at either end may hold other data, which the advice leaves
  // as it is.
  const uintptr_t last = first + static_cast<uintptr_t>(bytes);
  populate_range range{first / page * page, (last + page - 1) / page * page};
  parallel_run(parallel_parts(bytes, POPULATE_BYTES_MIN), pages_populate,
               &range);
}
#else
void memory_populate(void *, uint64_t) {}
#endif

} // namespace tovra

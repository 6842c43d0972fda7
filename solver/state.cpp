// The module's one solver instance, the growth rule, allocation and the
// fatal-error printer. Every allocation of the solver goes through here, so
// there is one exit path for exhausted memory.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "internal.h"

#ifdef TOVRA_FAULT_INJECTION
#include "checker/checker.h"
#endif

namespace tovra {

// Constant-initialised: loading the module runs no code for the solver.
solver_state solver_module;

#if defined(__GNUC__)
__thread solver_state *solver_current = &solver_module;
#else
thread_local solver_state *solver_current = &solver_module;
#endif

// Decides whether an allocation may go to the allocator. In the checked
// build a failure test arms the countdown to make one fail; the shipped
// library has no seam.
static bool alloc_allowed() {
#ifdef TOVRA_FAULT_INJECTION
  if (alloc_fail_countdown < 0)
    return true;
  if (alloc_fail_countdown == 0)
    return false;
  --alloc_fail_countdown;
#endif
  return true;
}

// The host's handler, per thread, as the instance a thread acts on is.
#if defined(__GNUC__)
static __thread SAT_error_fn error_fn = nullptr;
static __thread void *error_data = nullptr;
#else
static thread_local SAT_error_fn error_fn = nullptr;
static thread_local void *error_data = nullptr;
#endif

// Room for every message the solver gives, the file name of an allocation
// failure included.
constexpr size_t ERROR_MESSAGE_SIZE = 512;

void fatal_error(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (error_fn == nullptr) {
    std::fputs("error : ", stderr);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::exit(1);
  }
  char message[ERROR_MESSAGE_SIZE];
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  // Whatever the failing operation had half built goes with the problem,
  // and a solve it interrupted ends as a stopped one would, its limits
  // spent: the instance is left released, ready for SAT_init.
  control_solve_end(0);
  SAT_done();
  error_fn(error_data, message);
  // A handler must not return; one that does gets the default end.
  std::fputs("error : ", stderr);
  std::fputs(message, stderr);
  std::exit(1);
}

void *mem_alloc(size_t bytes, int line, const char *file) {
  void *const block = alloc_allowed() ? std::malloc(bytes) : nullptr;
  if (block == nullptr && bytes != 0)
    fatal_error("malloc error on line %d in file %s\n", line, file);
  return block;
}

void *mem_alloc_zeroed(size_t count, size_t bytes, int line, const char *file) {
  void *const block = alloc_allowed() ? std::calloc(count, bytes) : nullptr;
  if (block == nullptr && count != 0 && bytes != 0)
    fatal_error("malloc error on line %d in file %s\n", line, file);
  return block;
}

void *mem_resize(void *block, size_t bytes, int line, const char *file) {
  // realloc to 0 bytes is implementation-defined; releasing is what every
  // caller means by it.
  if (bytes == 0) {
    std::free(block);
    return nullptr;
  }
  void *const resized = alloc_allowed() ? std::realloc(block, bytes) : nullptr;
  if (resized == nullptr)
    fatal_error("realloc error on line %d in file %s\n", line, file);
  return resized;
}

// A region is mapped from the system where it can be: growing it then moves
// pages rather than copying them, and releasing it returns them at once. From
// the allocator, a block the size of a region would raise its threshold for
// mapping, after which the doublings of the next region are copied inside
// the heap and leave their old blocks resident there.
void *mem_region_resize(void *block, size_t old_bytes, size_t bytes, int line,
                        const char *file) {
#if defined(__linux__)
  if (bytes == 0) {
    mem_region_free(block, old_bytes);
    return nullptr;
  }
  void *resized = MAP_FAILED;
  if (alloc_allowed())
    resized = block == nullptr
                  ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : mremap(block, old_bytes, bytes, MREMAP_MAYMOVE);
  if (resized == MAP_FAILED)
    fatal_error("realloc error on line %d in file %s\n", line, file);
  return resized;
#else
  void *const resized = mem_resize(block, bytes, line, file);
  if (resized != nullptr && bytes > old_bytes)
    std::memset(static_cast<char *>(resized) + old_bytes, 0, bytes - old_bytes);
  return resized;
#endif
}

void *mem_region_try_grow(void *block, size_t old_bytes, size_t bytes) {
  assert(bytes > old_bytes);
#if defined(__linux__)
  void *const grown = block == nullptr
                          ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                          : mremap(block, old_bytes, bytes, MREMAP_MAYMOVE);
  return grown == MAP_FAILED ? nullptr : grown;
#else
  void *const grown = std::realloc(block, bytes);
  if (grown != nullptr)
    std::memset(static_cast<char *>(grown) + old_bytes, 0, bytes - old_bytes);
  return grown;
#endif
}

void mem_region_free(void *block, size_t bytes) {
#if defined(__linux__)
  if (block != nullptr)
    munmap(block, bytes);
#else
  (void)bytes;
  std::free(block);
#endif
}

uint32_t capacity_grown(uint32_t capacity, uint32_t m) {
  if (capacity >= m)
    return capacity;
  // Computed in 64 bits: doubling past 2^31 must not wrap to a capacity
  // smaller than m.
  uint64_t k = capacity == 0 ? 2 : capacity;
  while (k < m)
    k *= 2;
  if (k > UINT32_MAX)
    k = UINT32_MAX;
  return static_cast<uint32_t>(k);
}

// Hosts built against sat.h alone, C programs among them, call the
// accessors out of line. Taking their addresses makes this file emit the
// out-of-line copies that the library then carries for them.
using accessor_address = const void *;
extern const accessor_address sat_accessors[];
const accessor_address sat_accessors[] = {
    reinterpret_cast<const void *>(&SAT_var_value),
    reinterpret_cast<const void *>(&SAT_var_level),
    reinterpret_cast<const void *>(&SAT_var_reason),
    reinterpret_cast<const void *>(&SAT_var_decide),
    reinterpret_cast<const void *>(&SAT_var_phase),
    reinterpret_cast<const void *>(&SAT_var_seen),
    reinterpret_cast<const void *>(&SAT_var_set_seen),
    reinterpret_cast<const void *>(&SAT_var_clear_seen),
    reinterpret_cast<const void *>(&SAT_lit_value),
    reinterpret_cast<const void *>(&SAT_lit_true),
    reinterpret_cast<const void *>(&SAT_lit_value_undef),
    reinterpret_cast<const void *>(&SAT_lit_level),
    reinterpret_cast<const void *>(&SAT_lit_reason),
    reinterpret_cast<const void *>(&SAT_lit_seen),
    reinterpret_cast<const void *>(&SAT_lit_set_seen),
    reinterpret_cast<const void *>(&SAT_lit_clear_seen),
    reinterpret_cast<const void *>(&SAT_lit_neg),
};

} // namespace tovra

void SAT_error_handler_set(SAT_error_fn fn, void *data) {
  error_fn = fn;
  error_data = fn != nullptr ? data : nullptr;
}

int32_t SAT_status_get(void) { return solver.SAT_status; }
uint32_t SAT_var_n_get(void) { return solver.SAT_stack_var_n; }
uint32_t SAT_level_get(void) { return solver.SAT_level; }
uint32_t SAT_trail_n_get(void) { return solver.stack_lit_n; }
uint32_t SAT_learnts_n_get(void) { return solver.learnts_n; }
const struct solver_stats *SAT_stats_get(void) { return &solver.stats; }

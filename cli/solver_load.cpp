#include "solver_load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "alloc.h"
#include "host_memory.h"
#include "model_check.h"
#include "queries.h"

namespace {

constexpr uint64_t MEGABYTE = 1000 * 1000;

} // namespace

bool solver_load::header(uint32_t var_n, uint64_t, char *message) {
  const uint64_t needed = uint64_t{var_n} * SAT_var_bytes_peak();
  const uint64_t budget = host_memory_allocatable_bytes();
  if (needed > budget) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "%u variables need at least %llu MB, more than the %llu MB "
                  "this process can have",
                  var_n, static_cast<unsigned long long>(needed / MEGABYTE),
                  static_cast<unsigned long long>(budget / MEGABYTE));
    return false;
  }
  var_n_ = var_n;
  SAT_init();
  SAT_var_new_id(var_n);
  return true;
}

bool solver_load::incremental_header(char *message) {
  if (!queries_->start(message))
    return false;
  incremental_ = true;
  SAT_init();
  return true;
}

// The probe reads the system's files, too slow for every new variable: it
// runs when the count reaches twice what it last allowed, so that a literal
// far beyond the others (a typo, garbage) is refused before its variables
// are created, and a formula whose variables come one by one costs a probe
// per doubling.
bool solver_load::vars_cover(uint32_t n, const SAT_lit *lits, char *message) {
  SAT_var top = 0;
  for (uint32_t i = 0; i < n; ++i)
    top = std::max(top, lits[i] >> 1);
  if (top <= var_n_)
    return true;
  if (top / 2 >= var_probed_) {
    const uint64_t needed = uint64_t{top - var_n_} * SAT_var_bytes_peak();
    const uint64_t budget = host_memory_allocatable_bytes();
    if (needed > budget) {
      std::snprintf(message, DIMACS_MESSAGE_SIZE,
                    "%u variables need at least %llu MB more, more than the "
                    "%llu MB this process can have",
                    top, static_cast<unsigned long long>(needed / MEGABYTE),
                    static_cast<unsigned long long>(budget / MEGABYTE));
      return false;
    }
    var_probed_ = top;
  }
  var_n_ = top;
  SAT_var_new_id(top);
  return true;
}

bool solver_load::clause(uint32_t n, const SAT_lit *lits, char *message) {
  if (incremental_ && !vars_cover(n, lits, message))
    return false;
  if (copy_ != nullptr && !copy_->clause_add(n, lits)) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "out of memory keeping the input for --check");
    return false;
  }
  auto *const buffer =
      static_cast<SAT_lit *>(cli_malloc(size_t{n} * sizeof(SAT_lit)));
  if (buffer == nullptr && n != 0) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "out of memory for a clause of %u literals", n);
    return false;
  }
  if (n != 0)
    std::memcpy(buffer, lits, size_t{n} * sizeof(SAT_lit));
  // The encoding 2 * var + polarity sorts by variable, negative first.
  std::sort(buffer, buffer + n);
  SAT_clause_new(n, buffer);
  ++clause_n_;
  return true;
}

dimacs_sink::reply solver_load::assumptions(uint32_t n, const SAT_lit *lits,
                                            char *message) {
  if (!vars_cover(n, lits, message))
    return reply::refuse;
  return queries_->answer(n, lits, clause_n_, message);
}

#include "solver_load.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "host_memory.h"
#include "model_check.h"
#include "queries.h"

namespace {

constexpr uint64_t MEGABYTE = 1000 * 1000;

// A batch of this many literals stays in the first cache levels while the
// solver reads it; a longer clause gets a batch of its own size.
constexpr uint64_t BATCH_LITS = uint64_t{1} << 13;
// A batch also ends at this many clauses, which sizes the array of their
// counts: room for clauses of two literals on average, fewer than most
// formulas have.
constexpr uint32_t BATCH_CLAUSES = 1u << 12;

// A clause of this many literals or more goes to the solver in variable order,
// the negative literal first: the order the solver puts each clause in, which
// it then finds made. It sorts shorter ones by insertion, as fast as
// std::sort here; longer ones with a quicksort through a comparison
// function, several times slower.
constexpr uint32_t SORTED_LITS_MIN = 17;

} // namespace

solver_load::~solver_load() { batch_free(); }

void solver_load::batch_free() {
  std::free(batch_lits_);
  std::free(batch_lit_n_);
  batch_lits_ = nullptr;
  batch_lit_n_ = nullptr;
  batch_lits_size_ = 0;
}

// Whether new_n more variables, var_n in all, fit what the process may still
// allocate; else the refusal in message ("more" when some exist already).
static bool vars_fit(uint32_t var_n, uint32_t new_n, const char *more,
                     char *message) {
  const uint64_t needed = uint64_t{new_n} * SAT_var_bytes_peak();
  const uint64_t budget = host_memory_allocatable_bytes();
  if (needed <= budget)
    return true;
  std::snprintf(message, DIMACS_MESSAGE_SIZE,
                "%u variables need at least %llu MB%s, more than the %llu MB "
                "this process can have",
                var_n, static_cast<unsigned long long>(needed / MEGABYTE), more,
                static_cast<unsigned long long>(budget / MEGABYTE));
  return false;
}

bool solver_load::header(uint32_t var_n, uint64_t clause_n, char *message) {
  if (!vars_fit(var_n, var_n, "", message))
    return false;
  var_n_ = var_n;
  clause_n_declared_ = clause_n;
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
    if (!vars_fit(top, top - var_n_, " more", message))
      return false;
    var_probed_ = top;
  }
  var_n_ = top;
  SAT_var_new_id(top);
  return true;
}

void solver_load::flush() {
  if (batch_clause_n_ != 0)
    SAT_clauses_new(batch_clause_n_, batch_lit_n_, batch_lits_, nullptr);
  batch_clause_n_ = 0;
  batch_lits_n_ = 0;
}

// Room in the batch for a clause of n literals, flushing the batch or
// growing it for a long clause.
bool solver_load::batch_room(uint32_t n) {
  if (batch_clause_n_ == BATCH_CLAUSES || batch_lits_n_ + n > batch_lits_size_)
    flush();
  if (batch_lit_n_ == nullptr) {
    batch_lit_n_ = static_cast<uint32_t *>(
        cli_malloc(size_t{BATCH_CLAUSES} * sizeof(uint32_t)));
    if (batch_lit_n_ == nullptr)
      return false;
  }
  if (n <= batch_lits_size_)
    return true;
  const uint64_t size = n < BATCH_LITS ? BATCH_LITS : n;
  void *const block = cli_realloc(batch_lits_, size * sizeof(SAT_lit));
  if (block == nullptr)
    return false;
  batch_lits_ = static_cast<SAT_lit *>(block);
  batch_lits_size_ = size;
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
  // Without a declared count nothing says which clause is the last, so each
  // goes to the solver at once.
  if (clause_n_declared_ == 0) {
    SAT_clauses_new(1, &n, lits, nullptr);
    ++clause_n_;
    return true;
  }
  if (!batch_room(n)) {
    std::snprintf(message, DIMACS_MESSAGE_SIZE,
                  "out of memory for a clause of %u literals", n);
    return false;
  }
  SAT_lit *const stored = batch_lits_ + batch_lits_n_;
  if (n != 0)
    std::memcpy(stored, lits, size_t{n} * sizeof(SAT_lit));
  if (n >= SORTED_LITS_MIN)
    std::sort(stored, stored + n);
  batch_lits_n_ += n;
  batch_lit_n_[batch_clause_n_++] = n;
  if (++clause_n_ == clause_n_declared_) {
    flush();
    batch_free();
    // The watches of the whole formula, attached within the load.
    SAT_clauses_finish();
  }
  return true;
}

dimacs_sink::reply solver_load::assumptions(uint32_t n, const SAT_lit *lits,
                                            char *message) {
  if (!vars_cover(n, lits, message))
    return reply::refuse;
  return queries_->answer(n, lits, clause_n_, message);
}

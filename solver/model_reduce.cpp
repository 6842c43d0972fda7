// Reduction of a complete assignment to a subset of its literals that still
// satisfies every clause that is not learnt. The marks of removed literals
// live in spare bits of the value array (0x10 removed by the first pass,
// 0x20 dropped by the lemma pass); SAT_lit_value passes them through, and
// every mark is cleared before the call returns.
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace {

constexpr uint8_t MARK_REMOVED = 0x10;
constexpr uint8_t MARK_LEMMA = 0x20;
constexpr uint32_t FLAG_LEMMA_PASS = 1;
constexpr uint32_t FLAG_DECISIONS_ONLY = 2;

// The clauses that hold one literal. Built and freed within one call, so
// the ids sit apart from the count: the compact form of the watch vectors
// saves memory only where vectors outlive the call.
struct occurrence_vector {
  uint32_t n;             // ids held
  uint32_t size;          // capacity
  SAT_clause_id *Pclause; // size ids, owned by the vector
};

void occurrence_push(occurrence_vector &vector, SAT_clause_id k) {
  ARRAY_GROW(vector.Pclause, vector.size, vector.n + 1);
  vector.Pclause[vector.n++] = k;
}

// Offers each literal of the array in order; one is removed when every
// clause containing it keeps another true literal not yet removed.
void removal_pass(const SAT_lit *array, uint32_t count, uint32_t flags,
                  occurrence_vector *occurrences, uint32_t *clauses_counter) {
  for (uint32_t position = 0; position < count; ++position) {
    const SAT_lit lit = array[position];
    if ((flags & FLAG_DECISIONS_ONLY) && SAT_lit_reason(lit) != CLAUSE_UNDEF)
      continue;
    const occurrence_vector *const Pwatch = &occurrences[lit];
    bool needed = false;
    for (uint32_t j = 0; j < Pwatch->n && !needed; ++j) {
      needed = clauses_counter[Pwatch->Pclause[j]] == 1;
      if (!needed)
        assert(clauses_counter[Pwatch->Pclause[j]] != 0);
    }
    if (needed)
      continue;
    solver.assign[lit >> 1] |= MARK_REMOVED;
    for (uint32_t j = 0; j < Pwatch->n; ++j)
      --clauses_counter[Pwatch->Pclause[j]];
  }
}

// From the last literal back: one implied through a lemma clause none of
// whose variables was removed is dropped as well.
void lemma_pass(const SAT_lit *array, uint32_t count) {
  for (uint32_t position = count; position-- > 0;) {
    const SAT_lit lit = array[position];
    const SAT_clause_id r = SAT_lit_reason(lit);
    if (r == CLAUSE_UNDEF)
      continue;
    const SAT_clause &clause = clause_get(r);
    if (!clause.lemma)
      continue;
    bool removed = false;
    for (uint32_t i = 0; i < clause.n && !removed; ++i)
      removed = (SAT_lit_value(clause.lit()[i]) & MARK_REMOVED) != 0;
    if (!removed)
      solver.assign[lit >> 1] |= MARK_LEMMA;
  }
}

} // namespace

namespace tovra {

void model_reduce_scratch_free() {
  auto *const occurrences =
      static_cast<occurrence_vector *>(solver.model_reduce_occurrences);
  if (occurrences != nullptr)
    for (size_t l = 0; l < solver.model_reduce_occurrences_n; ++l)
      std::free(occurrences[l].Pclause);
  std::free(occurrences);
  std::free(solver.model_reduce_counters);
  solver.model_reduce_occurrences = nullptr;
  solver.model_reduce_occurrences_n = 0;
  solver.model_reduce_counters = nullptr;
}

} // namespace tovra

void SAT_model_reduce(SAT_lit **lits, uint32_t *n, uint32_t flags) {
  const uint32_t SAT_stack_var_n = solver.SAT_stack_var_n;
  [[maybe_unused]] const uint32_t SAT_literal_stack_n = solver.stack_lit_n;
  assert(SAT_stack_var_n == SAT_literal_stack_n);

  const size_t literal_slots = 2 * static_cast<size_t>(SAT_stack_var_n) + 2;
  occurrence_vector *const occurrences = static_cast<occurrence_vector *>(
      SAT_CALLOC(literal_slots, sizeof(occurrence_vector)));
  solver.model_reduce_occurrences = occurrences;
  solver.model_reduce_occurrences_n = literal_slots;
  uint32_t *const clauses_counter = static_cast<uint32_t *>(SAT_CALLOC(
      static_cast<size_t>(solver.stack_clause_n) + 1, sizeof(uint32_t)));
  solver.model_reduce_counters = clauses_counter;
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k))
      continue;
    const SAT_clause &clause = clause_get(k);
    if (clause.learnt)
      continue;
    for (uint32_t i = 0; i < clause.n; ++i) {
      occurrence_push(occurrences[clause.lit()[i]], k);
      if (SAT_lit_true(clause.lit()[i]))
        ++clauses_counter[k];
    }
  }

  if (*n == 0) {
    *lits = static_cast<SAT_lit *>(
        SAT_REALLOC(*lits, solver.stack_lit_n * sizeof(SAT_lit)));
    if (solver.stack_lit_n != 0)
      std::memcpy(*lits, solver.stack_lit,
                  solver.stack_lit_n * sizeof(SAT_lit));
  } else {
    assert(*n == SAT_literal_stack_n);
  }
  SAT_lit *const array = *lits;
  const uint32_t count = solver.stack_lit_n;

  removal_pass(array, count, flags, occurrences, clauses_counter);
  model_reduce_scratch_free();

  if (flags & FLAG_LEMMA_PASS)
    lemma_pass(array, count);

  uint32_t k = 0;
  for (uint32_t j = 0; j < count; ++j) {
    const SAT_lit lit = array[j];
    if (SAT_lit_value(lit) & (MARK_REMOVED | MARK_LEMMA)) {
      solver.assign[lit >> 1] &= 3;
      continue;
    }
    array[k++] = lit;
  }
  *n = k;
}

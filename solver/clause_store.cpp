// Clause records, ids and their free list, watch registration, the learnt
// list and clause activities. The store holds no policy: its callers decide
// which clauses exist, and clause-database maintenance purges deleted ids
// from the watch vectors and from learnts before any id is handed out again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "internal.h"

// Literal storage ------------------------------------------------------------
//
// Clauses of up to ARENA_CLAUSE_MAX literals keep them in the blocks of an
// arena, back to back in the order of creation: no allocator header and
// rounding per clause (a 3-literal clause took a 32-byte chunk for its 12
// bytes), and clauses created together lie together for propagation. The
// buffer a clause arrives in is copied and freed. A deleted clause leaves a
// hole, counted in lit_dead_n; once the holes outweigh the live literals the
// arena is compacted, in id order. Longer clauses keep their buffer.

bool lits_in_arena(const SAT_lit *lits) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(lits);
  for (uint32_t b = 0; b < solver.lit_blocks_n; ++b) {
    const lit_block &block = solver.lit_blocks[b];
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block.lit);
    if (address >= begin && address < begin + block.size * sizeof(SAT_lit))
      return true;
  }
  return false;
}

static void lit_block_add(uint32_t size) {
  ARRAY_GROW(solver.lit_blocks, solver.lit_blocks_size,
             solver.lit_blocks_n + 1);
  SAT_lit *const lit = static_cast<SAT_lit *>(
      SAT_MALLOC(static_cast<size_t>(size) * sizeof(SAT_lit)));
  solver.lit_blocks[solver.lit_blocks_n++] = lit_block{lit, 0, size};
}

// n (1 to ARENA_CLAUSE_MAX) consecutive slots of the newest block.
static SAT_lit *arena_take(uint32_t n) {
  if (solver.lit_blocks_n == 0 ||
      solver.lit_blocks[solver.lit_blocks_n - 1].n + n >
          solver.lit_blocks[solver.lit_blocks_n - 1].size) {
    const uint32_t shift = solver.lit_blocks_n < 10 ? solver.lit_blocks_n : 10;
    const uint32_t size = ARENA_BLOCK_FIRST << shift;
    lit_block_add(size < ARENA_BLOCK_LAST ? size : ARENA_BLOCK_LAST);
  }
  lit_block &block = solver.lit_blocks[solver.lit_blocks_n - 1];
  SAT_lit *const lits = block.lit + block.n;
  block.n += n;
  return lits;
}

// Where clause_new keeps n literals given in a malloc'd buffer.
static SAT_lit *lits_store(uint32_t n, SAT_lit *lits) {
  if (n == 0 || n > ARENA_CLAUSE_MAX)
    return lits;
  SAT_lit *const stored = arena_take(n);
  std::memcpy(stored, lits, n * sizeof(SAT_lit));
  std::free(lits);
  return stored;
}

static void lits_release(SAT_lit *lits, uint32_t n) {
  if (lits_in_arena(lits))
    solver.lit_dead_n += n;
  else
    std::free(lits);
}

void clause_lits_shrink(SAT_clause_id k, uint32_t n) {
  SAT_clause &clause = solver.stack_clause[k];
  assert(n <= clause.n);
  if (lits_in_arena(clause.lit))
    solver.lit_dead_n += clause.n - n;
  clause.n = n & (CLAUSE_FIELD_LIMIT - 1);
}

void clause_lits_compact_if_sparse() {
  uint64_t used = 0;
  for (uint32_t b = 0; b < solver.lit_blocks_n; ++b)
    used += solver.lit_blocks[b].n;
  const uint64_t live = used - solver.lit_dead_n;
  if (solver.lit_dead_n <= live)
    return;
  const lit_block *const old_blocks = solver.lit_blocks;
  const uint32_t old_n = solver.lit_blocks_n;
  solver.lit_blocks = nullptr;
  solver.lit_blocks_n = 0;
  solver.lit_blocks_size = 0;
  // The live clauses are taken anew in id order from fresh blocks.
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    SAT_clause &clause = solver.stack_clause[k];
    if (clause.deleted || clause.n == 0)
      continue;
    bool in_old = false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(clause.lit);
    for (uint32_t b = 0; b < old_n && !in_old; ++b) {
      const uintptr_t begin = reinterpret_cast<uintptr_t>(old_blocks[b].lit);
      in_old = address >= begin &&
               address < begin + old_blocks[b].size * sizeof(SAT_lit);
    }
    if (!in_old)
      continue;
    SAT_lit *const moved = arena_take(clause.n);
    std::memcpy(moved, clause.lit, clause.n * sizeof(SAT_lit));
    clause.lit = moved;
  }
  for (uint32_t b = 0; b < old_n; ++b)
    std::free(old_blocks[b].lit);
  std::free(const_cast<lit_block *>(old_blocks));
  solver.lit_dead_n = 0;
}

void clause_lits_free() {
  const uint32_t records =
      solver.stack_clause == nullptr ? 0 : solver.stack_clause_n;
  for (uint32_t k = 1; k <= records; ++k)
    if (!lits_in_arena(solver.stack_clause[k].lit))
      std::free(solver.stack_clause[k].lit);
  for (uint32_t b = 0; b < solver.lit_blocks_n; ++b)
    std::free(solver.lit_blocks[b].lit);
  std::free(solver.lit_blocks);
  solver.lit_blocks = nullptr;
  solver.lit_blocks_n = 0;
  solver.lit_blocks_size = 0;
  solver.lit_dead_n = 0;
}

// Records ---------------------------------------------------------------------

// The records and their activities share one capacity.
static void clause_table_grow(uint32_t m) {
  if (solver.stack_clause_size >= m)
    return;
  const uint32_t k = capacity_grown(solver.stack_clause_size, m);
  solver.stack_clause = static_cast<SAT_clause *>(SAT_REALLOC(
      solver.stack_clause, static_cast<size_t>(k) * sizeof(SAT_clause)));
  solver.clause_activity = static_cast<double *>(SAT_REALLOC(
      solver.clause_activity, static_cast<size_t>(k) * sizeof(double)));
  solver.stack_clause_size = k;
}

// Takes the most recently deleted id, or a fresh one.
static SAT_clause_id clause_id_take(uint32_t n) {
  if (solver.stack_clause_free != 0) {
    // A reused record has no fresh-record limit, but its count must still
    // fit the field; refuse before the list is touched.
    if (n >= CLAUSE_FIELD_LIMIT)
      fatal_error("too many literals in clause\n");
    const SAT_clause_id k = solver.stack_clause_free;
    solver.stack_clause_free = solver.stack_clause[k].n;
    return k;
  }
  ++solver.stack_clause_n;
  if (solver.stack_clause_n == CLAUSE_ID_LIMIT)
    fatal_error("too many clauses\n");
  if (n >= CLAUSE_LITERALS_LIMIT)
    fatal_error("too many literals in clause\n");
  clause_table_grow(solver.stack_clause_n + 1);
  return solver.stack_clause_n;
}

SAT_clause_id clause_new(uint32_t n, SAT_lit *lits, uint8_t learnt,
                         uint8_t watched, uint8_t lemma) {
  const SAT_clause_id k = clause_id_take(n);
  SAT_clause &clause = solver.stack_clause[k];
  clause.n = n & (CLAUSE_FIELD_LIMIT - 1);
  lits = lits_store(n, lits);
  clause.lit = lits;
  clause.learnt = learnt ? 1 : 0;
  if (learnt)
    learnts_push(k);
  clause.deleted = 0;
  solver.clause_activity[k] = 0.0;
  clause.lemma = lemma ? 1 : 0;
  clause.blocker = 0;
  // An input clause may hold literals that a later simplification must
  // strip, and nothing else tells simplify that it has work again.
  if (!learnt)
    solver.simplify_trail_n = SIMPLIFY_DUE;
  const bool registered = watched && n >= 2;
  clause.watched = registered ? 1 : 0;
  if (registered) {
    watch_push(lits[0], k);
    watch_push(lits[1], k);
  }
  return k;
}

void clause_delete(SAT_clause_id k) {
  SAT_clause &clause = solver.stack_clause[k];
  if (clause.deleted)
    return;
  clause.deleted = 1;
  clause.watched = 0;
  lits_release(clause.lit, clause.n);
  // An id beyond the 28-bit link cannot join the free list: it is retired
  // for good rather than linked truncated to some other record.
  if (k < CLAUSE_FIELD_LIMIT) {
    clause.n = solver.stack_clause_free & (CLAUSE_FIELD_LIMIT - 1);
    solver.stack_clause_free = k;
  } else {
    clause.n = 0;
  }
  clause.lit = nullptr;
  clause.learnt = 0;
}

// Watch buffers --------------------------------------------------------------
//
// Loading a formula grows millions of watch vectors from 2 ids by doubling.
// From the allocator each step was a realloc and each buffer a chunk with
// its header and rounding (a 2-id buffer took 32 bytes for 8). Buffers of
// up to WATCH_POOL_SIZE_MAX ids are therefore carved from slabs, exactly
// their size, and a buffer left behind by a doubling goes onto the free
// list of its size for the next vector that reaches it. A buffer is a block
// of its capacity followed by the ids.

// The bytes of the block of a buffer of size ids.
static size_t watch_bytes(uint32_t size) {
  return (size_t{1} + size) * sizeof(SAT_clause_id);
}

static uint32_t watch_pool_class(uint32_t size) {
  uint32_t c = 0;
  while ((1u << c) < size)
    ++c;
  return c;
}

static SAT_clause_id *watch_slab_carve(size_t bytes) {
  if (solver.watch_slab_left < bytes) {
    ARRAY_GROW(solver.watch_slabs, solver.watch_slabs_size,
               solver.watch_slabs_n + 1);
    char *const slab = static_cast<char *>(SAT_MALLOC(WATCH_SLAB_BYTES));
    solver.watch_slabs[solver.watch_slabs_n++] = slab;
    solver.watch_slab_next = slab;
    solver.watch_slab_left = WATCH_SLAB_BYTES;
  }
  SAT_clause_id *const buffer =
      reinterpret_cast<SAT_clause_id *>(solver.watch_slab_next);
  solver.watch_slab_next += bytes;
  solver.watch_slab_left -= bytes;
  return buffer;
}

// The block of a buffer of size ids, size a power of two up to
// WATCH_POOL_SIZE_MAX.
static SAT_clause_id *watch_pool_take(uint32_t size) {
  SAT_clause_id *&head = solver.watch_pool_free[watch_pool_class(size)];
  if (head == nullptr)
    return watch_slab_carve(watch_bytes(size));
  SAT_clause_id *const buffer = head;
  std::memcpy(&head, buffer, sizeof(head));
  return buffer;
}

static void watch_pool_give(SAT_clause_id *buffer, uint32_t size) {
  SAT_clause_id *&head = solver.watch_pool_free[watch_pool_class(size)];
  std::memcpy(buffer, &head, sizeof(head));
  head = buffer;
}

void watch_grow(SAT_watch &vector) {
  const uint32_t old_size = watch_size(vector);
  const uint32_t size = old_size == 0 ? 2 : 2 * old_size;
  SAT_clause_id *const old_block = vector.Pclause - 1;
  SAT_clause_id *block;
  if (old_size > WATCH_POOL_SIZE_MAX) {
    block =
        static_cast<SAT_clause_id *>(SAT_REALLOC(old_block, watch_bytes(size)));
  } else {
    block = size <= WATCH_POOL_SIZE_MAX
                ? watch_pool_take(size)
                : static_cast<SAT_clause_id *>(SAT_MALLOC(watch_bytes(size)));
    if (old_size != 0) {
      std::memcpy(block + 1, vector.Pclause, vector.n * sizeof(SAT_clause_id));
      watch_pool_give(old_block, old_size);
    }
  }
  block[0] = size;
  vector.Pclause = block + 1;
}

void watch_buffers_free() {
  if (solver.watch != nullptr) {
    // The literals of the existing variables; 0 and 1 have no buffer, and
    // the slots beyond were never set up.
    const uint64_t end = 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2;
    for (uint64_t l = 2; l < end; ++l)
      if (watch_size(solver.watch[l]) > WATCH_POOL_SIZE_MAX)
        std::free(solver.watch[l].Pclause - 1);
    std::free(solver.watch);
    solver.watch = nullptr;
  }
  for (uint32_t s = 0; s < solver.watch_slabs_n; ++s)
    std::free(solver.watch_slabs[s]);
  std::free(solver.watch_slabs);
  solver.watch_slabs = nullptr;
  solver.watch_slabs_n = 0;
  solver.watch_slabs_size = 0;
  solver.watch_slab_next = nullptr;
  solver.watch_slab_left = 0;
  for (SAT_clause_id *&head : solver.watch_pool_free)
    head = nullptr;
}

void learnts_push(SAT_clause_id k) {
  ++solver.learnts_n;
  ARRAY_GROW(solver.learnts, solver.learnts_size, solver.learnts_n);
  solver.learnts[solver.learnts_n - 1] = k;
}

void clause_activity_bump(SAT_clause_id k) {
  double *const activity = solver.clause_activity;
  activity[k] += solver.clause_activity_inc;
  if (activity[k] > CLAUSE_ACTIVITY_LIMIT) {
    for (uint32_t i = 0; i < solver.learnts_n; ++i)
      activity[solver.learnts[i]] *= CLAUSE_ACTIVITY_RESCALE;
    solver.clause_activity_inc *= CLAUSE_ACTIVITY_RESCALE;
    // An input clause is not in learnts. Left above the limit it would
    // rescale again at each of its bumps and drive the increment to 0.
    if (!solver.stack_clause[k].learnt)
      activity[k] *= CLAUSE_ACTIVITY_RESCALE;
  }
}

void clause_activity_decay_step() {
  solver.clause_activity_inc /= solver.clause_activity_decay;
}

void check_watches() {
  const SAT_clause *const clauses = solver.stack_clause;
  for (uint64_t l = 2;
       l < 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2; ++l) {
    const SAT_watch &vector = solver.watch[l];
    assert(vector.n <= watch_size(vector));
    for (uint32_t i = 0; i < vector.n; ++i) {
      [[maybe_unused]] const SAT_clause &clause = clauses[vector.Pclause[i]];
      assert(clause.watched && !clause.deleted && clause.n >= 2);
      assert(clause.lit[0] == l || clause.lit[1] == l);
    }
  }
}

// Clause records, ids and their free list, watch registration, the learnt
// list and clause activities. The store holds no policy: its callers decide
// which clauses exist, and clause-database maintenance purges deleted clauses
// from the watch vectors and from learnts before any id is handed out again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "parallel.h"

namespace tovra {

// Clause storage -------------------------------------------------------------
//
// Every clause lies in one arena, its header followed by its literals, back
// to back in the order of creation; watch vectors name clauses by their
// place there, and stack_clause maps an id to it. Propagation so finds the
// blocker, the count and the watched literals in one place, where a record
// table beside separately stored literals cost it two cache misses, and no
// clause has an allocator header. The buffer a clause arrives in is copied
// and freed. A deleted clause leaves a hole, counted in clause_arena_dead;
// each reduction, and a root simplification that leaves the holes
// outweighing the live clauses, compacts the arena in watch order, and the
// watch vectors and reasons follow.

// The size the arena doubles to for needed words, at most the limit.
static uint64_t clause_arena_size_for(uint64_t needed) {
  uint64_t size = solver.clause_arena_size == 0 ? CLAUSE_ARENA_FIRST
                                                : solver.clause_arena_size;
  while (size < needed)
    size *= 2;
  return size > CLAUSE_ARENA_LIMIT ? CLAUSE_ARENA_LIMIT : size;
}

// Room for words more words at the end of the arena; this may move it.
static void clause_arena_reserve(uint64_t words) {
  const uint64_t needed = solver.clause_arena_n + words;
  if (needed <= solver.clause_arena_size)
    return;
  // A reference must stay below CLAUSE_SLOT_FREE: more clause memory than
  // that is as exhausted as memory the allocator refuses.
  if (needed > CLAUSE_ARENA_LIMIT)
    fatal_error("realloc error on line %d in file %s\n", __LINE__, __FILE__);
  const uint64_t size = clause_arena_size_for(needed);
  solver.clause_arena = static_cast<uint32_t *>(mem_region_resize(
      solver.clause_arena, solver.clause_arena_size * sizeof(uint32_t),
      size * sizeof(uint32_t), __LINE__, __FILE__));
  solver.clause_arena_size = size;
}

// Space for a clause of n literals at the end of the arena.
static clause_ref clause_arena_take(uint32_t n) {
  const uint64_t words = CLAUSE_HEADER_WORDS + static_cast<uint64_t>(n);
  clause_arena_reserve(words);
  const clause_ref ref{static_cast<uint32_t>(solver.clause_arena_n)};
  solver.clause_arena_n += words;
  return ref;
}

void clause_lits_shrink(SAT_clause_id k, uint32_t n) {
  SAT_clause &clause = clause_get(k);
  assert(n <= clause.n);
  solver.clause_arena_dead += clause.n - n;
  clause.n = n & (CLAUSE_FIELD_LIMIT - 1);
}

// Copies clause k from the old arena to the end of the arena.
static void clause_move(SAT_clause_id k, const uint32_t *old_arena) {
  const SAT_clause &clause =
      *reinterpret_cast<const SAT_clause *>(old_arena + solver.stack_clause[k]);
  const clause_ref ref = clause_arena_take(clause.n);
  std::memcpy(&clause_at(ref), &clause,
              (CLAUSE_HEADER_WORDS + clause.n) * sizeof(uint32_t));
  solver.stack_clause[k] = ref.offset;
}

// Points every reason code at its clause's new place. A reason is never
// deleted, so each names a clause that has moved.
static void reasons_follow(const uint32_t *old_arena) {
  SAT_var_record *const records = solver.SAT_stack_var;
  for (SAT_var v = 1; v <= solver.SAT_stack_var_n; ++v) {
    const reason_code code = records[v].reason;
    if (!reason_names_clause(code))
      continue;
    const SAT_clause_id k =
        reinterpret_cast<const SAT_clause *>(old_arena + code.code - 1)->id;
    records[v].reason = reason_code_of_ref(clause_ref_of(k));
  }
}

// The clauses move in the order in which the watch vectors name them, each
// where it is first named, and the unwatched ones after them in id order: a
// walk of a vector then finds many of its clauses side by side, in lines the
// previous ones brought in, where creation order scattered them.
void clause_arena_compact() {
  const uint64_t live = solver.clause_arena_n - solver.clause_arena_dead;
  uint32_t *const old_arena = solver.clause_arena;
  const uint64_t old_size = solver.clause_arena_size;
  solver.clause_arena_old = old_arena;
  solver.clause_arena_old_size = old_size;
  solver.clause_arena = nullptr;
  solver.clause_arena_n = 0;
  solver.clause_arena_size = 0;
  solver.clause_arena_dead = 0;
  clause_arena_reserve(live);
  uint8_t *const moved = static_cast<uint8_t *>(
      SAT_CALLOC(static_cast<size_t>(solver.stack_clause_n) + 1, 1));
  const uint64_t end = 2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2;
  for (uint64_t l = 2; l < end; ++l) {
    SAT_watch &vector = solver.watch[l];
    for (uint32_t i = 0; i < vector.n; ++i) {
      const SAT_clause &old = *reinterpret_cast<const SAT_clause *>(
          old_arena + vector.Pclause[i].offset);
      const SAT_clause_id k = old.id;
      assert(old.watched && !clause_deleted(k));
      if (!moved[k]) {
        clause_move(k, old_arena);
        moved[k] = 1;
      }
      vector.Pclause[i] = clause_ref_of(k);
    }
  }
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k)
    if (!clause_deleted(k) && !moved[k])
      clause_move(k, old_arena);
  reasons_follow(old_arena);
  std::free(moved);
  mem_region_free(old_arena, old_size * sizeof(uint32_t));
  solver.clause_arena_old = nullptr;
  solver.clause_arena_old_size = 0;
}

void clause_arena_compact_if_sparse() {
  const uint64_t live = solver.clause_arena_n - solver.clause_arena_dead;
  if (solver.clause_arena_dead > live)
    clause_arena_compact();
}

void clause_arena_free() {
  mem_region_free(solver.clause_arena_old,
                  solver.clause_arena_old_size * sizeof(uint32_t));
  solver.clause_arena_old = nullptr;
  solver.clause_arena_old_size = 0;
  mem_region_free(solver.clause_arena,
                  solver.clause_arena_size * sizeof(uint32_t));
  solver.clause_arena = nullptr;
  solver.clause_arena_n = 0;
  solver.clause_arena_size = 0;
  solver.clause_arena_dead = 0;
}

// Records ---------------------------------------------------------------------

// The slots and the activities share one capacity. The activities lie in
// a region whose growth reads as zero: a fresh id has activity 0 without a
// store, and the pages of clauses never bumped, most input clauses while a
// formula loads, take no memory.
static void clause_table_grow(uint32_t m) {
  if (solver.stack_clause_size >= m)
    return;
  const uint32_t k = capacity_grown(solver.stack_clause_size, m);
  solver.stack_clause = static_cast<uint32_t *>(SAT_REALLOC(
      solver.stack_clause, static_cast<size_t>(k) * sizeof(uint32_t)));
  solver.clause_activity = static_cast<double *>(mem_region_resize(
      solver.clause_activity,
      static_cast<size_t>(solver.stack_clause_size) * sizeof(double),
      static_cast<size_t>(k) * sizeof(double), __LINE__, __FILE__));
  solver.stack_clause_size = k;
}

void clause_store_room(uint64_t words, uint32_t ids) {
  clause_arena_reserve(words);
  clause_table_grow(solver.stack_clause_n + ids + 1);
}

// The clause table grown ahead for ids fresh ids, to the capacity the
// doublings would reach for them, where the system gives the memory: each
// growth on the way would copy the table. The slots the clauses will write
// are mapped in on the threads; the activities, 0 in fresh pages, are not
// written, and stay unmapped.
static void clause_table_reserve(uint64_t ids) {
  const uint64_t m = uint64_t{solver.stack_clause_n} + ids + 1;
  if (m >= CLAUSE_ID_LIMIT || solver.stack_clause_size >= m)
    return;
  const uint32_t k =
      capacity_grown(solver.stack_clause_size, static_cast<uint32_t>(m));
  uint32_t *const table = static_cast<uint32_t *>(
      std::realloc(solver.stack_clause, size_t{k} * sizeof(uint32_t)));
  if (table == nullptr)
    return;
  solver.stack_clause = table;
  void *const activity = mem_region_try_grow(
      solver.clause_activity, size_t{solver.stack_clause_size} * sizeof(double),
      size_t{k} * sizeof(double));
  if (activity == nullptr)
    return;
  solver.clause_activity = static_cast<double *>(activity);
  solver.stack_clause_size = k;
  memory_populate(table + solver.stack_clause_n + 1, ids * sizeof(uint32_t));
}

void clause_room_reserve(uint64_t clause_n, uint64_t lit_n) {
  if (clause_n > CLAUSE_ARENA_LIMIT || lit_n > CLAUSE_ARENA_LIMIT)
    return;
  const uint64_t words = clause_n * CLAUSE_HEADER_WORDS + lit_n;
  const uint64_t needed = solver.clause_arena_n + words;
  if (words * sizeof(uint32_t) < POPULATE_BYTES_MIN ||
      needed > CLAUSE_ARENA_LIMIT)
    return;
  if (needed > solver.clause_arena_size) {
    // Room only hoped for: where the system refuses it, the clauses meet
    // the refusal in their own turn, as they would without the hint.
    const uint64_t size = clause_arena_size_for(needed);
    void *const grown = mem_region_try_grow(
        solver.clause_arena, solver.clause_arena_size * sizeof(uint32_t),
        size * sizeof(uint32_t));
    if (grown == nullptr)
      return;
    solver.clause_arena = static_cast<uint32_t *>(grown);
    solver.clause_arena_size = size;
  }
  memory_populate(solver.clause_arena + solver.clause_arena_n,
                  words * sizeof(uint32_t));
  clause_table_reserve(clause_n);
}

SAT_clause_id clause_id_take(uint32_t n) {
  if (solver.stack_clause_free != 0) {
    // A reused id has no fresh-id limit, but its count must still fit the
    // field; refuse before the list is touched.
    if (n >= CLAUSE_FIELD_LIMIT)
      fatal_error("too many literals in clause\n");
    const SAT_clause_id k = solver.stack_clause_free;
    solver.stack_clause_free = clause_free_link(k);
    solver.clause_activity[k] = 0.0;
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

// The watches of a clause go in at its creation or, for a run of input
// clauses at the root, all together afterwards (clause_watches_attach).
static void clause_watches_push(SAT_clause &clause, clause_ref ref) {
  watch_push(clause.lit()[0], ref);
  watch_push(clause.lit()[1], ref);
}

SAT_clause_id clause_new_copy(uint32_t n, const SAT_lit *lits, uint8_t learnt,
                              uint8_t watched, uint8_t lemma, bool attach) {
  const SAT_clause_id k = clause_id_take(n);
  const clause_ref ref = clause_arena_take(n);
  solver.stack_clause[k] = ref.offset;
  SAT_clause &clause = clause_at(ref);
  clause.blocker = 0;
  clause.n = n & (CLAUSE_FIELD_LIMIT - 1);
  clause.id = k;
  if (n != 0)
    std::memcpy(clause.lit(), lits, n * sizeof(SAT_lit));
  clause.learnt = learnt ? 1 : 0;
  if (learnt)
    learnts_push(k);
  clause.lemma = lemma ? 1 : 0;
  // An input clause may hold literals that a later simplification must
  // strip, and nothing else tells simplify that it has work again.
  if (!learnt)
    solver.simplify_trail_n = SIMPLIFY_DUE;
  const bool registered = watched && n >= 2;
  clause.watched = registered ? 1 : 0;
  if (registered && attach)
    clause_watches_push(clause, ref);
  return k;
}

// The literals are written where clause_arena_take then places them, so
// the clause is stored without the copy of clause_new_copy; the arena does
// not grow, since clause_arena_spare found the room. A fresh id with room
// in the table, below the limits (k is a few dozen literals at most), is
// taken here; any other through clause_id_take.
SAT_clause_id clause_new_in_place(solver_state &state, uint32_t k) {
  assert(k >= 2);
  const bool fresh = state.stack_clause_free == 0 &&
                     state.stack_clause_n + 1 < CLAUSE_ID_LIMIT &&
                     state.stack_clause_n + 2 <= state.stack_clause_size &&
                     k < CLAUSE_LITERALS_LIMIT;
  const SAT_clause_id id = fresh ? ++state.stack_clause_n : clause_id_take(k);
  const clause_ref ref{static_cast<uint32_t>(state.clause_arena_n)};
  assert(state.clause_arena_n + CLAUSE_HEADER_WORDS + k <=
         state.clause_arena_size);
  state.clause_arena_n += CLAUSE_HEADER_WORDS + k;
  state.stack_clause[id] = ref.offset;
  SAT_clause &clause =
      *reinterpret_cast<SAT_clause *>(state.clause_arena + ref.offset);
  clause.blocker = 0;
  clause.n = k & (CLAUSE_FIELD_LIMIT - 1);
  clause.id = id;
  clause.learnt = 0;
  clause.lemma = 0;
  state.simplify_trail_n = SIMPLIFY_DUE;
  clause.watched = 1;
  return id;
}

SAT_clause_id clause_new(uint32_t n, SAT_lit *lits, uint8_t learnt,
                         uint8_t watched, uint8_t lemma) {
  solver.clause_lits_pending = lits;
  const SAT_clause_id k =
      clause_new_copy(n, lits, learnt, watched, lemma, true);
  clause_lits_release(lits);
  return k;
}

// The clause after the one at offset at.
static uint64_t clause_next(const uint32_t *arena, uint64_t at) {
  return at + CLAUSE_HEADER_WORDS +
         reinterpret_cast<const SAT_clause *>(arena + at)->n;
}

// Calls f(lit[0], lit[1], offset) for each watched clause from offset from
// to end, in arena order, with far(lit) called early for the two literals
// of the clause WATCH_ATTACH_AHEAD places ahead and, when near_used,
// near(lit) for those of the clause half as far ahead: the misses of the
// random places f writes to then overlap. Only a watched clause has two
// literals: past a shorter one lie the next header or words no clause
// holds, not literals.
template <bool near_used, typename Far, typename Near, typename F>
static void watched_clauses_walk(const uint32_t *arena, uint64_t from,
                                 uint64_t end, Far far_fetch, Near near_fetch,
                                 F f) {
  uint64_t far = from;
  uint64_t near = from;
  for (uint32_t i = 0; i < WATCH_ATTACH_AHEAD && far < end; ++i) {
    if (i == WATCH_ATTACH_AHEAD / 2)
      near = far;
    far = clause_next(arena, far);
  }
  for (uint64_t at = from; at < end; at = clause_next(arena, at)) {
    if (far < end) {
      const SAT_clause &ahead =
          *reinterpret_cast<const SAT_clause *>(arena + far);
      if (ahead.watched) {
        far_fetch(ahead.lit()[0]);
        far_fetch(ahead.lit()[1]);
      }
      far = clause_next(arena, far);
    }
    if (near_used && near < end) {
      const SAT_clause &ahead =
          *reinterpret_cast<const SAT_clause *>(arena + near);
      if (ahead.watched) {
        near_fetch(ahead.lit()[0]);
        near_fetch(ahead.lit()[1]);
      }
      near = clause_next(arena, near);
    }
    const SAT_clause &clause =
        *reinterpret_cast<const SAT_clause *>(arena + at);
    if (clause.watched)
      f(clause.lit()[0], clause.lit()[1], at);
  }
}

// Each clause pushes its lit[0] watch, then its lit[1] watch, clause after
// clause in arena order, which is the order of creation: every vector gets
// its references, and grows, exactly as if each clause had pushed them when
// it was stored. The pushes go to random places; so that their misses
// overlap, the watch slots of the clause WATCH_ATTACH_AHEAD places ahead
// are fetched early, and the ends of the buffers of the clause half as far
// ahead, whose slots have arrived by then.
void clause_watches_attach(uint64_t from) {
  SAT_watch *const watch = solver.watch;
  watched_clauses_walk<true>(
      solver.clause_arena, from, solver.clause_arena_n,
      [watch](SAT_lit l) { cache_prefetch(&watch[l]); },
      [watch](SAT_lit l) {
        const SAT_watch &vector = watch[l];
        cache_prefetch(vector.Pclause + vector.n);
      },
      [](SAT_lit, SAT_lit, uint64_t at) {
        const clause_ref ref{static_cast<uint32_t>(at)};
        clause_watches_push(clause_at(ref), ref);
      });
}

void clause_delete(SAT_clause_id k) {
  if (clause_deleted(k))
    return;
  SAT_clause &clause = clause_get(k);
  // The header stays in its hole until the arena is compacted: watch_purge
  // reads there that the clause is no longer watched.
  clause.watched = 0;
  clause.learnt = 0;
  solver.clause_arena_dead += CLAUSE_HEADER_WORDS + clause.n;
  // An id beyond the 28-bit link cannot join the free list: it is retired
  // for good rather than linked truncated to some other record.
  if (k < CLAUSE_FIELD_LIMIT) {
    solver.stack_clause[k] = CLAUSE_SLOT_FREE | solver.stack_clause_free;
    solver.stack_clause_free = k;
  } else {
    solver.stack_clause[k] = CLAUSE_SLOT_FREE;
  }
}

// Watch buffers --------------------------------------------------------------
//
// Loading a formula grows millions of watch vectors from 2 references by
// doubling. From the allocator each step would be a realloc and each buffer
// a chunk with its header and rounding (32 bytes for a buffer of 2 references
// in 8). Buffers of up to WATCH_POOL_SIZE_MAX references are therefore
// carved from slabs, exactly their size, and a buffer left behind by a
// doubling goes onto the free list of its size for the next vector that
// reaches it. A buffer is a block of its capacity followed by the
// references.

// The bytes of the block of a buffer of size references.
static size_t watch_bytes(uint32_t size) {
  return (size_t{1} + size) * sizeof(clause_ref);
}

// The smallest c with 2^c >= size.
static uint32_t watch_pool_class(uint32_t size) {
#if defined(__GNUC__)
  return size <= 1 ? 0 : 32u - static_cast<uint32_t>(__builtin_clz(size - 1));
#else
  uint32_t c = 0;
  while ((1u << c) < size)
    ++c;
  return c;
#endif
}

static clause_ref *watch_slab_carve(size_t bytes) {
  if (solver.watch_slab_left < bytes) {
    ARRAY_GROW(solver.watch_slabs, solver.watch_slabs_size,
               solver.watch_slabs_n + 1);
    char *const slab = static_cast<char *>(SAT_MALLOC(WATCH_SLAB_BYTES));
    solver.watch_slabs[solver.watch_slabs_n++] = slab;
    solver.watch_slab_next = slab;
    solver.watch_slab_left = WATCH_SLAB_BYTES;
  }
  clause_ref *const buffer =
      reinterpret_cast<clause_ref *>(solver.watch_slab_next);
  solver.watch_slab_next += bytes;
  solver.watch_slab_left -= bytes;
  return buffer;
}

// The block of a buffer of size references, size a power of two up to
// WATCH_POOL_SIZE_MAX.
static clause_ref *watch_pool_take(uint32_t size) {
  clause_ref *&head = solver.watch_pool_free[watch_pool_class(size)];
  if (head == nullptr)
    return watch_slab_carve(watch_bytes(size));
  clause_ref *const buffer = head;
  // The link lies in the free buffer's first bytes, over its capacity.
  void *const link = buffer;
  std::memcpy(&head, link, sizeof(clause_ref *));
  return buffer;
}

static void watch_pool_give(clause_ref *buffer, uint32_t size) {
  clause_ref *&head = solver.watch_pool_free[watch_pool_class(size)];
  void *const link = buffer;
  std::memcpy(link, &head, sizeof(clause_ref *));
  head = buffer;
}

// Moves the references of vector to a buffer of size references, more
// than its capacity.
static void watch_move(SAT_watch &vector, uint32_t size) {
  const uint32_t old_size = watch_size(vector);
  clause_ref *const old_block = vector.Pclause - 1;
  clause_ref *block;
  if (old_size > WATCH_POOL_SIZE_MAX) {
    block =
        static_cast<clause_ref *>(SAT_REALLOC(old_block, watch_bytes(size)));
  } else {
    block = size <= WATCH_POOL_SIZE_MAX
                ? watch_pool_take(size)
                : static_cast<clause_ref *>(SAT_MALLOC(watch_bytes(size)));
    if (old_size != 0) {
      std::memcpy(block + 1, vector.Pclause, vector.n * sizeof(clause_ref));
      watch_pool_give(old_block, old_size);
    }
  }
  block[0] = clause_ref{size};
  vector.Pclause = block + 1;
}

void watch_grow(SAT_watch &vector) {
  const uint32_t old_size = watch_size(vector);
  watch_move(vector, old_size == 0 ? 2 : 2 * old_size);
}

// The capacity that pushes, doubling from size, reach with total
// references. A literal has at most one watch per clause, so total, and
// the capacity, stay below 2^31.
static uint32_t watch_size_for(uint32_t size, uint32_t total) {
  uint32_t grown = size == 0 ? 2 : size;
  while (grown < total)
    grown *= 2;
  return grown;
}

// The counted attachment on several threads, each over a stretch of the
// clauses. Part p counts the new watches of each literal in its stretch;
// each count then becomes the part's offset among the new watches of that
// literal, after those of the parts before. The stretches follow one
// another in arena order, so every reference lands in the slot that the
// one-thread pass gives it. A count takes two bytes, so that four parts
// need no more memory than that pass's cursors; a literal with more new
// watches than two bytes count leaves the attachment to that pass.
using attach_count = uint16_t;
constexpr uint32_t ATTACH_COUNT_LIMIT = UINT16_MAX;

struct attach_stretches {
  const uint32_t *arena;
  SAT_watch *watch;
  attach_count *count; // part p's from count + p * literals
  uint64_t literals;
  uint32_t parts;
  uint64_t start[PARALLEL_PARTS_MAX + 1]; // part p: start[p] to start[p + 1]
  bool wrapped[PARALLEL_PARTS_MAX];       // a count of the part passed 2^16
  // The slots are set on threads too, range r over the literals from
  // lit_start[r] to lit_start[r + 1].
  uint64_t lit_start[PARALLEL_PARTS_MAX + 1];
  // Whether every literal of the range gains at most ATTACH_COUNT_LIMIT.
  bool counts_fit[PARALLEL_PARTS_MAX];
  // Whether every vector of the range that must grow has no buffer yet and
  // gets one of the pool's sizes: then the range's buffers, bytes[r] of
  // them, come from one block at buffers[r] rather than from watch_move.
  bool fresh_only[PARALLEL_PARTS_MAX];
  uint64_t bytes[PARALLEL_PARTS_MAX];
  char *buffers[PARALLEL_PARTS_MAX];
};

static void attach_part_count(void *data, uint32_t part, uint32_t) {
  attach_stretches &run = *static_cast<attach_stretches *>(data);
  attach_count *const count = run.count + part * run.literals;
  bool wrapped = false;
  watched_clauses_walk<false>(
      run.arena, run.start[part], run.start[part + 1],
      [count](SAT_lit l) { cache_prefetch_write(count + l); }, [](SAT_lit) {},
      [count, &wrapped](SAT_lit first, SAT_lit second, uint64_t) {
        wrapped |= ++count[first] == 0;
        wrapped |= ++count[second] == 0;
      });
  run.wrapped[part] = wrapped;
}

// The watches the parts add to literal l.
static uint32_t attach_added(const attach_stretches &run, uint64_t l) {
  uint32_t added = 0;
  for (uint32_t p = 0; p < run.parts; ++p)
    added += run.count[p * run.literals + l];
  return added;
}

// Turns the parts' counts of literal l into their offsets.
static void attach_offsets_set(const attach_stretches &run, uint64_t l) {
  attach_count next = 0;
  for (uint32_t p = 0; p < run.parts; ++p) {
    attach_count &count = run.count[p * run.literals + l];
    const attach_count part_added = count;
    count = next;
    next = static_cast<attach_count>(next + part_added);
  }
}

static void attach_range_measure(void *data, uint32_t range, uint32_t) {
  attach_stretches &run = *static_cast<attach_stretches *>(data);
  const SAT_watch *const watch = run.watch;
  bool fresh_only = true;
  uint64_t bytes = 0;
  run.counts_fit[range] = false;
  for (uint64_t l = run.lit_start[range]; l < run.lit_start[range + 1]; ++l) {
    const uint32_t added = attach_added(run, l);
    if (added == 0)
      continue;
    if (added > ATTACH_COUNT_LIMIT)
      return;
    const SAT_watch &vector = watch[l];
    const uint32_t size = watch_size(vector);
    const uint32_t total = vector.n + added;
    if (!fresh_only || total <= size)
      continue;
    const uint32_t grown = watch_size_for(size, total);
    if (size != 0 || grown > WATCH_POOL_SIZE_MAX)
      fresh_only = false;
    else
      bytes += watch_bytes(grown);
  }
  run.counts_fit[range] = true;
  run.fresh_only[range] = fresh_only;
  run.bytes[range] = bytes;
}

// The buffers of a range follow one another in literal order, as the
// slabs would give them.
static void attach_range_place(void *data, uint32_t range, uint32_t) {
  const attach_stretches &run = *static_cast<const attach_stretches *>(data);
  SAT_watch *const watch = run.watch;
  char *next = run.buffers[range];
  for (uint64_t l = run.lit_start[range]; l < run.lit_start[range + 1]; ++l) {
    const uint32_t added = attach_added(run, l);
    if (added == 0)
      continue;
    SAT_watch &vector = watch[l];
    const uint32_t size = watch_size(vector);
    if (vector.n + added > size) {
      const uint32_t grown = watch_size_for(size, vector.n + added);
      clause_ref *const block = reinterpret_cast<clause_ref *>(next);
      next += watch_bytes(grown);
      block[0] = clause_ref{grown};
      vector.Pclause = block + 1;
    }
    attach_offsets_set(run, l);
  }
}

// The slots on the caller's thread, each vector grown by watch_move.
static void attach_slots_set(const attach_stretches &run) {
  SAT_watch *const watch = run.watch;
  for (uint64_t l = 2; l < run.literals; ++l) {
    const uint32_t added = attach_added(run, l);
    if (added == 0)
      continue;
    SAT_watch &vector = watch[l];
    const uint32_t total = vector.n + added;
    if (total > watch_size(vector))
      watch_move(vector, watch_size_for(watch_size(vector), total));
    attach_offsets_set(run, l);
  }
}

// Every vector's buffer with room for its new watches, and every count an
// offset: on threads, each over a range of the literals, where every
// vector that grows is new, its buffer then carved from one block, a slab
// of exactly their size; else on the caller's thread.
static void attach_slots_placed(attach_stretches &run) {
  uint64_t bytes = 0;
  for (uint32_t r = 0; r < run.parts; ++r) {
    if (!run.fresh_only[r]) {
      attach_slots_set(run);
      return;
    }
    bytes += run.bytes[r];
  }
  char *next = nullptr;
  if (bytes != 0) {
    ARRAY_GROW(solver.watch_slabs, solver.watch_slabs_size,
               solver.watch_slabs_n + 1);
    next = static_cast<char *>(SAT_MALLOC(static_cast<size_t>(bytes)));
    solver.watch_slabs[solver.watch_slabs_n++] = next;
  }
  for (uint32_t r = 0; r < run.parts; ++r) {
    run.buffers[r] = next;
    next += run.bytes[r];
  }
  parallel_run(run.parts, attach_range_place, &run);
}

// The counts of the vectors stay as they were while the parts write, each
// reference going to its part's offset past them.
static void attach_part_write(void *data, uint32_t part, uint32_t) {
  const attach_stretches &run = *static_cast<const attach_stretches *>(data);
  attach_count *const next = run.count + part * run.literals;
  SAT_watch *const watch = run.watch;
  watched_clauses_walk<true>(
      run.arena, run.start[part], run.start[part + 1],
      [next, watch](SAT_lit l) {
        cache_prefetch_write(next + l);
        cache_prefetch(&watch[l]);
      },
      [next, watch](SAT_lit l) {
        const SAT_watch &vector = watch[l];
        cache_prefetch_write(vector.Pclause + vector.n + next[l]);
      },
      [next, watch](SAT_lit first, SAT_lit second, uint64_t at) {
        const clause_ref ref{static_cast<uint32_t>(at)};
        SAT_watch &first_watch = watch[first];
        first_watch.Pclause[first_watch.n + next[first]++] = ref;
        SAT_watch &second_watch = watch[second];
        second_watch.Pclause[second_watch.n + next[second]++] = ref;
      });
}

// After the writes the last part's offset of each literal has reached the
// literal's new watches.
static void attach_range_counts_add(void *data, uint32_t range, uint32_t) {
  const attach_stretches &run = *static_cast<const attach_stretches *>(data);
  const attach_count *const last = run.count + (run.parts - 1) * run.literals;
  SAT_watch *const watch = run.watch;
  for (uint64_t l = run.lit_start[range]; l < run.lit_start[range + 1]; ++l)
    watch[l].n += last[l];
}

// Splits the clauses from offset from to end into at most parts stretches
// of about equal numbers of ids, at clauses found through the clause
// table: a live id's slot holds the start of its record. Ids handed out in
// order lie in arena order, so the split points follow one another; where
// reused ids break that, fewer stretches are made. How many there are.
static uint32_t attach_stretches_split(attach_stretches &run, uint64_t from,
                                       uint64_t end, uint32_t parts) {
  const SAT_clause_id first =
      clause_at(clause_ref{static_cast<uint32_t>(from)}).id;
  const uint64_t ids = uint64_t{solver.stack_clause_n} + 1 - first;
  uint32_t made = 0;
  run.start[0] = from;
  for (uint32_t p = 1; p < parts; ++p) {
    const SAT_clause_id k = first + static_cast<SAT_clause_id>(ids * p / parts);
    if (k > solver.stack_clause_n || clause_deleted(k))
      continue;
    const uint64_t at = solver.stack_clause[k];
    if (at > run.start[made] && at < end)
      run.start[++made] = at;
  }
  run.start[++made] = end;
  return made;
}

// The counted attachment of the clauses from offset from in parts, where
// they are many, the memory for the counts is given and the counts fit
// their two bytes: whether it was done. Otherwise nothing changed.
static bool watches_attached_in_parts(uint64_t from, uint64_t literals) {
  const uint64_t end = solver.clause_arena_n;
  const uint32_t wanted = parallel_parts(end - from, solver.attach_parts_min);
  if (wanted == 1 || end == from)
    return false;
  attach_stretches run{};
  run.arena = solver.clause_arena;
  run.watch = solver.watch;
  run.literals = literals;
  run.parts = attach_stretches_split(run, from, end, wanted);
  if (run.parts == 1)
    return false;
  run.count = static_cast<attach_count *>(std::calloc(
      static_cast<size_t>(run.parts * literals), sizeof(attach_count)));
  if (run.count == nullptr)
    return false;
  solver.watch_attach_cursor = run.count;
  // A count is read before it is written. On a fresh page that read maps
  // the shared zero page, which the write then replaces with a page of its
  // own; with several threads running, each such replacement stops them
  // all to drop the old mapping. The first call of a process took 15 ms
  // here, against 2 with the pages mapped in by writes first.
  memory_populate(run.count, run.parts * literals * sizeof(attach_count));
  for (uint32_t r = 0; r <= run.parts; ++r)
    run.lit_start[r] = 2 + (literals - 2) * r / run.parts;
  parallel_run(run.parts, attach_part_count, &run);
  bool fit = true;
  for (uint32_t p = 0; p < run.parts; ++p)
    fit = fit && !run.wrapped[p];
  if (fit)
    parallel_run(run.parts, attach_range_measure, &run);
  for (uint32_t r = 0; r < run.parts; ++r)
    fit = fit && run.counts_fit[r];
  if (fit) {
    attach_slots_placed(run);
    parallel_run(run.parts, attach_part_write, &run);
    parallel_run(run.parts, attach_range_counts_add, &run);
  }
  std::free(run.count);
  solver.watch_attach_cursor = nullptr;
  return fit;
}

// A cursor counts the new watches of its literal, then holds the address
// of the slot where the next one goes. The references land in the slots
// that pushes in arena order would give them, after the ones the vector
// held; only the buffers in between, which pushes would have passed
// through on their way to the final capacity, are never made.
void clause_watches_attach_counted(uint64_t from) {
  const uint64_t literals =
      2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2;
  if (watches_attached_in_parts(from, literals))
    return;
  uintptr_t *const cursor = static_cast<uintptr_t *>(
      SAT_CALLOC(static_cast<size_t>(literals), sizeof(uintptr_t)));
  solver.watch_attach_cursor = cursor;
  const uint32_t *const arena = solver.clause_arena;
  const uint64_t end = solver.clause_arena_n;
  const auto cursor_fetch = [cursor](SAT_lit l) { cache_prefetch(cursor + l); };
  watched_clauses_walk<false>(
      arena, from, end, cursor_fetch, [](SAT_lit) {},
      [cursor](SAT_lit first, SAT_lit second, uint64_t) {
        ++cursor[first];
        ++cursor[second];
      });
  SAT_watch *const watch = solver.watch;
  for (uint64_t l = 2; l < literals; ++l) {
    const uintptr_t added = cursor[l];
    if (added == 0)
      continue;
    SAT_watch &vector = watch[l];
    const uint32_t total = vector.n + static_cast<uint32_t>(added);
    if (total > watch_size(vector))
      watch_move(vector, watch_size_for(watch_size(vector), total));
    cursor[l] = reinterpret_cast<uintptr_t>(vector.Pclause + vector.n);
    vector.n = total;
  }
  watched_clauses_walk<true>(
      arena, from, end, cursor_fetch,
      [cursor](SAT_lit l) {
        cache_prefetch_write(reinterpret_cast<const void *>(cursor[l]));
      },
      [cursor](SAT_lit first, SAT_lit second, uint64_t at) {
        const clause_ref ref{static_cast<uint32_t>(at)};
        *reinterpret_cast<clause_ref *>(cursor[first]) = ref;
        cursor[first] += sizeof(clause_ref);
        *reinterpret_cast<clause_ref *>(cursor[second]) = ref;
        cursor[second] += sizeof(clause_ref);
      });
  std::free(cursor);
  solver.watch_attach_cursor = nullptr;
}

void clause_watches_settle_pending() {
  const uint64_t from = solver.clause_attach_from;
  const uint64_t literals =
      2 * static_cast<uint64_t>(solver.SAT_stack_var_n) + 2;
  // Counting walks every literal's cursor once, which pays when the
  // clauses outnumber the literals; the cursors then take no more memory
  // than the clauses themselves.
  if (solver.clause_arena_n - from >= 2 * literals)
    clause_watches_attach_counted(from);
  else
    clause_watches_attach(from);
  solver.clause_attach_from = CLAUSE_ATTACH_NONE;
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
  for (clause_ref *&head : solver.watch_pool_free)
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
    if (!clause_get(k).learnt)
      activity[k] *= CLAUSE_ACTIVITY_RESCALE;
  }
}

void clause_activity_decay_step() {
  solver.clause_activity_inc /= solver.clause_activity_decay;
}

} // namespace tovra

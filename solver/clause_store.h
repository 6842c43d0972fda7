// The clause store's records, the three kinds of clause handle, the watch
// vectors and the store's operations. Included by internal.h, after the
// state struct, whose pointers to these types it completes; include
// internal.h, not this header.
//
// A clause has three handles, each its own type so that one cannot stand
// where another is meant:
// - its id (SAT_clause_id), what the interface, learnts and clause_activity
//   use: stable for the clause's life, reused after deletion;
// - its reference (clause_ref), where it lies in the arena: what watch
//   vectors hold and what propagation follows; it changes when the arena is
//   compacted;
// - its reason code (reason_code), what a variable record holds: one past
//   the reference, so that the sentinels CLAUSE_UNDEF and CLAUSE_LAZY stay
//   free.
#ifndef TOVRA_SAT_CLAUSE_STORE_H
#define TOVRA_SAT_CLAUSE_STORE_H

#include <cstddef>
#include <cstdint>

#include "sat.h"

namespace tovra {

// Handles --------------------------------------------------------------------

// Where a clause lies in the arena: its offset in words.
struct clause_ref {
  uint32_t offset;
};
inline bool operator==(clause_ref a, clause_ref b) {
  return a.offset == b.offset;
}
inline bool operator!=(clause_ref a, clause_ref b) { return !(a == b); }
static_assert(sizeof(clause_ref) == sizeof(uint32_t), "a reference is a word");

// CLAUSE_UNDEF for a decision, CLAUSE_LAZY for an explanation still to
// come, else one past the clause's arena reference.
struct reason_code {
  uint32_t code;
};
inline bool operator==(reason_code a, reason_code b) {
  return a.code == b.code;
}
inline bool operator!=(reason_code a, reason_code b) { return !(a == b); }
// A code compares with an id only to test for the sentinels, which both
// encodings share.
inline bool operator==(reason_code reason, SAT_clause_id sentinel) {
  assert(sentinel == CLAUSE_UNDEF || sentinel == CLAUSE_LAZY);
  return reason.code == sentinel;
}
inline bool operator!=(reason_code reason, SAT_clause_id sentinel) {
  return !(reason == sentinel);
}
constexpr reason_code REASON_DECISION = {CLAUSE_UNDEF};
constexpr reason_code REASON_LAZY = {CLAUSE_LAZY};
// Whether the code names a clause rather than a sentinel.
inline bool reason_names_clause(reason_code reason) {
  return reason.code != CLAUSE_UNDEF && reason.code != CLAUSE_LAZY;
}

// The clause record ----------------------------------------------------------

// A clause lies in the clause arena as this header followed by its n
// literals. The header holds what propagation reads, so that the blocker,
// the count and the watched literals of a clause are usually one cache line
// apart from none. The activity, read by analysis and reduction, lives apart
// in clause_activity, indexed by id.
struct SAT_clause {
  // Tested first by propagation: a true blocker proves the clause satisfied
  // without reading the literals. 0 (never true) until propagation first
  // finds lit[0] true.
  SAT_lit blocker;
  uint32_t n : 28;      // literal count
  uint32_t lemma : 1;   // added as a lemma or lazy explanation
  uint32_t learnt : 1;  // produced by conflict analysis, listed in learnts
  uint32_t watched : 1; // listed in watch[lit[0]] and watch[lit[1]]
  SAT_clause_id id;     // the clause's id, for the watch vectors that name it
  // The n literals that follow the header.
  SAT_lit *lit() { return reinterpret_cast<SAT_lit *>(this + 1); }
  const SAT_lit *lit() const {
    return reinterpret_cast<const SAT_lit *>(this + 1);
  }
};
constexpr uint32_t CLAUSE_HEADER_WORDS = sizeof(SAT_clause) / sizeof(SAT_lit);
static_assert(sizeof(SAT_clause) == 3 * sizeof(SAT_lit),
              "the header is three words, without padding");

// Limits of the encodings ----------------------------------------------------

// A fresh clause id must stay below 2^30.
constexpr uint32_t CLAUSE_ID_LIMIT = SAT_CLAUSE_MAX + 1;
// A fresh record takes fewer than 2^27 literals: half of what the 28-bit
// count could hold.
constexpr uint32_t CLAUSE_LITERALS_LIMIT = SAT_CLAUSE_LIT_MAX + 1;
// The count field doubles as the free-list link, so both a link and a
// count must fit its 28 bits.
constexpr uint32_t CLAUSE_FIELD_LIMIT = 0x10000000u;
// The slot of a deleted id in stack_clause: this bit and the free-list link.
// A live slot holds a reference, which therefore stays below it: the arena
// holds at most 2^31 words.
constexpr uint32_t CLAUSE_SLOT_FREE = 0x80000000u;
constexpr uint64_t CLAUSE_ARENA_LIMIT = CLAUSE_SLOT_FREE;
// The first arena takes this many words; it doubles from there.
constexpr uint64_t CLAUSE_ARENA_FIRST = 4096;

// Watch vectors --------------------------------------------------------------

// Holds arena references: propagation goes from the entry to the clause's
// header without a table lookup. 12 bytes to a literal. The count stays
// here, where propagation tests it without touching the buffer; the
// capacity, which only a push compares, heads the buffer in the slot at
// Pclause[-1]. Every vector without a buffer points just past the one
// WATCH_EMPTY, a capacity of 0, so a variable that no clause uses owns none.
#pragma pack(push, 4)
struct SAT_watch {
  uint32_t n;          // references held
  clause_ref *Pclause; // the references, after the capacity; owned
};
#pragma pack(pop)

// Watch buffers of up to 2^WATCH_POOL_CLASS_MAX references are carved from
// slabs of WATCH_SLAB_BYTES, or of exactly the size of the new buffers of a
// counted attachment in parts, and recycled by size; larger ones come from
// the allocator.
constexpr uint32_t WATCH_POOL_CLASS_MAX = WATCH_POOL_CLASSES - 1;
constexpr uint32_t WATCH_POOL_SIZE_MAX = 1u << WATCH_POOL_CLASS_MAX;
constexpr size_t WATCH_SLAB_BYTES = size_t{1} << 20;
// The capacity slot of every vector without a buffer. It is read only and
// nothing of it follows, so the sanitizers report any use of the references
// of such a vector.
inline constexpr clause_ref WATCH_EMPTY[1] = {{0}};
inline SAT_watch watch_vector_empty() {
  return SAT_watch{0, const_cast<clause_ref *>(WATCH_EMPTY + 1)};
}
inline uint32_t watch_size(const SAT_watch &vector) {
  return vector.Pclause[-1].offset;
}

// Operations (clause_store.cpp) ----------------------------------------------

SAT_clause_id clause_new(uint32_t n, SAT_lit *lits, uint8_t learnt,
                         uint8_t watched, uint8_t lemma);
// clause_new without taking lits: the clause is a copy, and lits stay the
// caller's. With attach false a watched clause is marked watched but not
// yet pushed to its watch vectors, which clause_watches_attach must then do
// before anything reads them.
SAT_clause_id clause_new_copy(uint32_t n, const SAT_lit *lits, uint8_t learnt,
                              uint8_t watched, uint8_t lemma, bool attach);
// The arena words where the literals of a clause of n literals stored next
// would lie, or null when the arena would first have to grow. A caller may
// fill them, and then store the first k of them with clause_new_in_place
// before anything else touches the arena. Both take the instance from the
// caller, which stores many clauses for one look at the thread's current
// instance.
inline SAT_lit *clause_arena_spare(solver_state &state, uint32_t n) {
  const uint64_t words = CLAUSE_HEADER_WORDS + static_cast<uint64_t>(n);
  if (state.clause_arena_n + words > state.clause_arena_size)
    return nullptr;
  return state.clause_arena + state.clause_arena_n + CLAUSE_HEADER_WORDS;
}
// SAT_clauses_reserve: room in the arena for clause_n clauses of lit_n
// literals, its pages mapped in (memory_populate). The clause table, a
// sixth of the arena's size for clauses of three literals, grows as ever.
void clause_room_reserve(uint64_t clause_n, uint64_t lit_n);
// Room at the end of the arena for words more words, and in the clause
// table for ids more fresh ids, as the clauses would grow them one by one.
// This may move the arena.
void clause_store_room(uint64_t words, uint32_t ids);
// clause_new_copy of the k >= 2 literals at clause_arena_spare's place, as
// a watched input clause (not a lemma) not yet attached.
SAT_clause_id clause_new_in_place(solver_state &state, uint32_t k);
// Pushes the watches of every watched clause from arena offset from to the
// end of the arena, in arena order; those clauses were stored with attach
// false, and nothing was deleted, shrunk or compacted since.
void clause_watches_attach(uint64_t from);
// The same result (references, their order, the capacities doubling gives)
// by counting the new watches of each literal first: each vector grows once
// to its final capacity, and the references are then written straight to
// their slots. Many clauses are counted and written in parts on several
// threads, each over a stretch of them (parallel.h).
void clause_watches_attach_counted(uint64_t from);
// How many clauses ahead the attachments fetch watch slots.
constexpr uint32_t WATCH_ATTACH_AHEAD = 16;
// Attaches the clauses from clause_attach_from, by whichever of the two
// ways costs less for their number, and clears clause_attach_from.
void clause_watches_settle_pending();
// Called before anything reads or changes the watch vectors, or stores a
// clause that SAT_clauses_new does not: afterwards every watched clause is
// in its vectors, as if each had been attached when it was stored.
inline void clause_watches_settle() {
  if (solver.clause_attach_from != CLAUSE_ATTACH_NONE)
    clause_watches_settle_pending();
}
void clause_delete(SAT_clause_id k);
// Takes the most recently deleted id, or a fresh one, for a clause of n
// literals: refuses a count beyond the limits before anything is touched.
// The slot is left for the caller to set; the id's activity is 0.
SAT_clause_id clause_id_take(uint32_t n);
inline bool clause_deleted(SAT_clause_id k) {
  return (solver.stack_clause[k] & CLAUSE_SLOT_FREE) != 0;
}
// The free-list link of a deleted id.
inline SAT_clause_id clause_free_link(SAT_clause_id k) {
  return solver.stack_clause[k] & ~CLAUSE_SLOT_FREE;
}
// The reference of a live id.
inline clause_ref clause_ref_of(SAT_clause_id k) {
  assert(!clause_deleted(k));
  return clause_ref{solver.stack_clause[k]};
}
inline SAT_clause &clause_at(clause_ref ref) {
  return *reinterpret_cast<SAT_clause *>(solver.clause_arena + ref.offset);
}
// The clause of a live id. The reference is valid until the next clause is
// stored or the arena compacted, both of which may move the arena.
inline SAT_clause &clause_get(SAT_clause_id k) {
  return clause_at(clause_ref_of(k));
}

// Reason codes. A reference lies below 2^31, so its code is neither
// CLAUSE_UNDEF nor CLAUSE_LAZY.
inline reason_code reason_code_of_ref(clause_ref ref) {
  return reason_code{ref.offset + 1};
}
inline reason_code reason_code_of_id(SAT_clause_id k) {
  if (k == CLAUSE_UNDEF || k == CLAUSE_LAZY)
    return reason_code{k};
  return reason_code_of_ref(clause_ref_of(k));
}
// The clause a code names (reason_names_clause).
inline SAT_clause &reason_clause(reason_code reason) {
  return clause_at(clause_ref{reason.code - 1});
}
// The id behind a code; the sentinels stand for themselves.
inline SAT_clause_id reason_id(reason_code reason) {
  return reason_names_clause(reason) ? reason_clause(reason).id : reason.code;
}

// Sets the count of clause k to n, at most its count, after its first n
// literals were rewritten in place.
void clause_lits_shrink(SAT_clause_id k, uint32_t n);
// Moves the live clauses together, in the order the watch vectors name
// them; every watch vector must name live, watched clauses only.
void clause_arena_compact();
// The same, when holes fill more than half of the arena.
void clause_arena_compact_if_sparse();
// Releases the arena.
void clause_arena_free();
// Moves a full vector to a buffer of twice its capacity.
void watch_grow(SAT_watch &vector);
// Inline so that propagation, which pushes for every replacement watch,
// keeps the common case free of a call; growing is the rare cold path.
inline void watch_push(SAT_watch &vector, clause_ref ref) {
  const uint32_t n = vector.n;
  if (n == watch_size(vector))
    watch_grow(vector);
  vector.Pclause[n] = ref;
  vector.n = n + 1;
}
inline void watch_push(SAT_lit l, clause_ref ref) {
  watch_push(solver.watch[l], ref);
}
// Releases every watch buffer, pooled or not, and the pool's slabs.
void watch_buffers_free();
void learnts_push(SAT_clause_id k);
void clause_activity_bump(SAT_clause_id k);
void clause_activity_decay_step();

} // namespace tovra

#endif

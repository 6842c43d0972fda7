// The table of contents of the solver: its state struct, and every internal
// operation declared under the file that defines it. Only the solver's own
// files, its checker and its tests include this header; hosts use sat.h.
// Everything here lives in namespace tovra, so that no internal name can
// clash with a host's own; the one using-directive at the end lets the
// solver's files and the tests write the names bare.
#ifndef TOVRA_SAT_INTERNAL_H
#define TOVRA_SAT_INTERNAL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../sort/tovra_qsort.h"
#include "sat.h"
#include "stats.h"

// Assertions are part of the solver's contract and stay on in every build,
// whatever the host's build system defines. <cassert> may be included again
// after this point; with NDEBUG undefined it keeps assert active. Only a
// profiling build that measures what they cost (TOVRA_PROFILE_WITHOUT_-
// ASSERTIONS, never shipped) lets NDEBUG through; the locals that exist to
// give an assertion its text are [[maybe_unused]] for it.
#ifndef TOVRA_ALLOW_NDEBUG
#undef NDEBUG
#endif
#include <cassert>

namespace tovra {

// Records of the clause store (clause_store.h); the state holds pointers to
// them.
struct SAT_watch;
struct clause_ref;
struct SAT_var_record;
struct modern_state;

// Search profiles (SAT_profile_set).
constexpr int32_t PROFILE_DEFAULT = 0;
constexpr int32_t PROFILE_MODERN = 1;

// Tuning values ---------------------------------------------------------------

// Below this many clauses, a bulk call stores them on the caller's thread
// alone: starting threads costs tens of microseconds.
constexpr uint32_t BULK_PARTS_MIN = uint32_t{1} << 15;
// Below this many variables, SAT_var_new_id sets up their slots on the
// caller's thread alone.
constexpr uint32_t VAR_PARTS_MIN = uint32_t{1} << 15;
// Below this many arena words (about 2^15 clauses of three literals), a
// counted watch attachment runs on the caller's thread alone.
constexpr uint64_t ATTACH_PARTS_MIN = uint64_t{3} << 16;

// A conflict grows the variable increment by 1/0.95, so recent conflicts
// dominate the decision order within a few dozen conflicts.
constexpr double VAR_ACTIVITY_DECAY = 0.95;
// Rescale before the growing increment could overflow a double.
constexpr double VAR_ACTIVITY_LIMIT = 1e100;
constexpr double VAR_ACTIVITY_RESCALE = 1e-100;
// Clause activities age much more slowly: a reduction should remember the
// usefulness of a clause over thousands of conflicts.
constexpr double CLAUSE_ACTIVITY_DECAY = 0.999;
constexpr double CLAUSE_ACTIVITY_LIMIT = 1e20;
constexpr double CLAUSE_ACTIVITY_RESCALE = 1e-20;
// Restarts follow the Luby sequence in units of this many conflicts.
constexpr int32_t RESTART_FIRST = 128;
constexpr uint32_t RESTART_UNIT_SHIFT = 7;
// The learnt limit starts at a third of the problem and grows by 10% at
// intervals 1.5 times longer each time.
constexpr double LEARNTS_MAX_FACTOR = 0.33;
constexpr double LEARNTS_MAX_GROWTH = 1.1;
constexpr int32_t LEARNTS_ADJUST_FIRST = 100;
constexpr double LEARNTS_ADJUST_GROWTH = 1.5;
// SAT_clauses_new attaches the watches that calls left pending once they
// span this many arena words (about 1.4 million clauses of 3 literals): an
// attachment looks at no stop, and this bounds one to a few tens of
// milliseconds, and its cursors to a few tens of megabytes.
constexpr uint64_t CLAUSE_ATTACH_PENDING_MAX = uint64_t{1} << 23;

// Stop conditions ------------------------------------------------------------

// Bits of the control word. Any bit set means the search has something to
// look at after a conflict, so the unused case costs one test of one word.
constexpr int CONTROL_INTERRUPT = 1; // SAT_interrupt: stop, until used up
constexpr int CONTROL_ARMED = 2;     // this solve has a limit or progress fn
constexpr int CONTROL_STOP = 4;      // the progress fn asked this solve to stop

// The control word is written by signal handlers and other threads, so it
// must be a lock-free atomic. It lives in the state struct like everything
// else; the copy operations let reset_to_load_state assign a fresh state,
// which a bare std::atomic forbids.
struct control_word {
  std::atomic<int> bits{0};
  control_word() = default;
  control_word(const control_word &other) : bits(other.bits.load()) {}
  control_word &operator=(const control_word &other) {
    bits.store(other.bits.load());
    return *this;
  }
};
static_assert(std::atomic<int>::is_always_lock_free,
              "SAT_interrupt must be async-signal-safe");

// A stop request is also looked at every this many decisions, so that a
// search without conflicts cannot ignore it.
constexpr uint32_t POLL_DECISIONS = 4096;

// The watch pool's size classes, buffers of 2^0 to 2^8 references
// (clause_store.h).
constexpr uint32_t WATCH_POOL_CLASSES = 9;

// simplify_trail_n before the first pass: no trail is that long.
constexpr uint32_t SIMPLIFY_DUE = UINT32_MAX;

// clause_attach_from while every watched clause is in its watch vectors.
constexpr uint64_t CLAUSE_ATTACH_NONE = UINT64_MAX;

// State ---------------------------------------------------------------------

struct solver_state {
  // The search schedule. Runs on while the module stays loaded: SAT_init,
  // SAT_done and SAT_reset leave it alone, so the next problem continues it.
  int32_t restart_countdown = RESTART_FIRST; // conflicts left before restart
  uint32_t restart_n = 0;                    // restarts so far
  uint32_t learnts_max = 0;                  // learnt limit; 0 until first set
  int32_t learnts_adjust_countdown = LEARNTS_ADJUST_FIRST; // to next raise
  double learnts_adjust_interval = 100.0; // spacing of the raises
  int32_t simplify_pending = 0;           // simplify at the next root fixpoint
  double clause_activity_inc = 1.0;       // added by a clause bump
  double clause_activity_decay = CLAUSE_ACTIVITY_DECAY; // never changed

  // What the host installed (control.cpp, proof.cpp). Module lifetime, like
  // the schedule: kept across SAT_init and SAT_done until the host changes
  // it.
  control_word control; // CONTROL_ bits
  SAT_progress_fn progress_fn = nullptr;
  void *progress_data = nullptr;
  uint32_t progress_interval = 0;  // conflicts between events; 0 none
  uint32_t progress_poll = 0;      // decisions between POLL events; 0 none
  SAT_proof_fn proof_fn = nullptr; // null: no proof is written
  void *proof_data = nullptr;
  int32_t profile = PROFILE_DEFAULT; // search profile (SAT_profile_set)

  // The control of one solve (control.cpp). The host sets the limits for
  // the next solve; control_solve_begin takes the starting counts and
  // control_solve_end clears all of it, whatever the answer. Limits count
  // from the start of the solve; 0 is no limit.
  uint64_t limit_conflicts = 0;
  uint64_t limit_propagations = 0;
  uint64_t solve_conflicts_start = 0; // counters when it began
  uint64_t solve_propagations_start = 0;
  uint64_t progress_conflicts_due = UINT64_MAX; // next CONFLICTS event
  uint32_t poll_countdown = POLL_DECISIONS;     // decisions to the next poll
  int32_t solve_running = 0; // inside SAT_solve: progress may be called

  // Set by SAT_init (and left by SAT_done).
  int32_t SAT_status = SAT_STATUS_UNDEF;
  uint32_t stack_lit_to_propagate = 0; // trail position of the queue head
  double var_activity_inc = 1.0;       // added by a variable bump
  double var_activity_decay = VAR_ACTIVITY_DECAY;

  // Problem storage: set up by SAT_init and variable creation, released by
  // SAT_done or SAT_reset.
  uint32_t SAT_level = 0; // current level = stack_level entries
  SAT_var_record *SAT_stack_var = nullptr; // slots 0 to SAT_stack_var_n
  uint32_t SAT_stack_var_n = 0;            // number of variables
  uint32_t SAT_stack_var_size = 0;         // slots of SAT_stack_var and assign
  uint8_t *assign = nullptr;               // value codes, one per slot
  double *var_activity = nullptr;          // decision score, one per slot
  // 2 * SAT_stack_var_size vectors; those of existing variables are set up,
  // empty and without a buffer (watch_vector_empty) until the first
  // reference.
  SAT_watch *watch = nullptr;
  // The watch buffer pool: free buffers of 2^c references listed from
  // watch_pool_free[c], linked through their first bytes; the slabs they
  // are carved from, and the unused tail of the newest.
  clause_ref *watch_pool_free[WATCH_POOL_CLASSES] = {};
  char **watch_slabs = nullptr;
  uint32_t watch_slabs_n = 0;
  uint32_t watch_slabs_size = 0;
  char *watch_slab_next = nullptr;
  size_t watch_slab_left = 0;
  SAT_lit *stack_lit = nullptr; // the trail, also the queue
  uint32_t stack_lit_n = 0;
  uint32_t stack_lit_size = 0;
  uint32_t *stack_level = nullptr; // trail length when level L + 1 opened
  uint32_t stack_level_size = 0;
  SAT_var *heap_var = nullptr; // decision heap, slot 0 the most active
  uint32_t heap_var_n = 0;
  uint32_t heap_var_size = 0;
  int32_t *heap_var_pos = nullptr; // heap slot per variable, -1 when absent
  uint32_t heap_var_pos_n = 0;     // slots set: those of existing variables
  uint32_t heap_var_pos_size = 0;
  // Per id from 1 to stack_clause_n: the clause's arena reference, or for a
  // deleted id CLAUSE_SLOT_FREE with the free-list link.
  uint32_t *stack_clause = nullptr;
  uint32_t stack_clause_n = 0;         // highest id handed out
  uint32_t stack_clause_size = 0;      // slots of stack_clause, clause_activity
  double *clause_activity = nullptr;   // reduction rank, one per id
  SAT_clause_id stack_clause_free = 0; // free-list head, last deleted first
  uint32_t *clause_arena = nullptr;    // clause headers and literals
  uint64_t clause_arena_n = 0;         // words in use
  uint64_t clause_arena_size = 0;      // words allocated
  uint64_t clause_arena_dead = 0; // words of deleted clauses, stripped literals
  // Arena offset from which the watched clauses that SAT_clauses_new
  // stored are not yet in their watch vectors, or CLAUSE_ATTACH_NONE. Past
  // it lie input clauses stored at the root alone, in creation order; every
  // reader of the watch vectors first calls clause_watches_settle.
  uint64_t clause_attach_from = CLAUSE_ATTACH_NONE;
  // The fewest clauses of a bulk call that are stored in parts on several
  // threads (clause_add.cpp); the tests lower it to hold small calls to the
  // same result.
  uint32_t bulk_parts_min = BULK_PARTS_MIN;
  // The fewest arena words of a counted watch attachment that are attached
  // in parts on several threads (clause_store.cpp); lowered by the tests
  // as bulk_parts_min is.
  uint64_t attach_parts_min = ATTACH_PARTS_MIN;
  SAT_clause_id *learnts = nullptr; // learnt ids in order of creation
  uint32_t learnts_n = 0;
  uint32_t learnts_size = 0;
  // Root trail length when simplify last ran, or SIMPLIFY_DUE once an input
  // clause has been stored since: simplify has nothing to do while it holds.
  uint32_t simplify_trail_n = SIMPLIFY_DUE;
  // The assumptions of the next solve, in the order given (assume.cpp);
  // the solve takes assumptions[L] as the decision of level L + 1.
  SAT_lit *assumptions = nullptr;
  uint32_t assumptions_n = 0;
  uint32_t assumptions_size = 0;
  // The failed set of the last solve, in the order of the assumptions, and
  // the same literals in lit_cmp order for SAT_failed.
  SAT_lit *failed = nullptr;
  SAT_lit *failed_sorted = nullptr;
  uint32_t failed_n = 0;
  uint32_t failed_size = 0;

  // Scratch of conflict analysis; its contents mean nothing between calls.
  SAT_lit *misc_stack = nullptr;
  uint32_t misc_stack_n = 0;
  uint32_t misc_stack_size = 0;

  // Blocks that an operation owns only while it runs, named here so that
  // the release after an error (fatal_error) frees them too; null between
  // operations. A clause's literals from its arrival to its storage; the
  // arena that a compaction copies from; the cursors of a counted watch
  // attachment; SAT_model_reduce's occurrence lists and counters.
  SAT_lit *clause_lits_pending = nullptr;
  uint32_t *clause_arena_old = nullptr;
  uint64_t clause_arena_old_size = 0;
  void *watch_attach_cursor = nullptr;
  void *model_reduce_occurrences = nullptr;
  size_t model_reduce_occurrences_n = 0;
  uint32_t *model_reduce_counters = nullptr;

  // The modern profile's own state (modern/modern.h): null until its first
  // solve, released with the problem.
  modern_state *modern = nullptr;

  solver_stats stats = {}; // observers only, never read by the search
};

// The module's own instance: every thread's current instance until it
// selects another (state.cpp).
extern solver_state solver_module;

// The calling thread's current instance, which every operation acts on.
// Without dynamic initialisation, so that an access is one thread-pointer
// load and no call to an initialisation wrapper.
#if defined(__GNUC__)
extern __thread solver_state *solver_current;
#else
extern thread_local solver_state *solver_current;
#endif

} // namespace tovra

// The state as the solver's code names it: solver.assign, solver.watch.
#define solver (*::tovra::solver_current)

#include "clause_store.h"

namespace tovra {

// What assignment and analysis read, 12 bytes; the activity, which the heap
// compares, is in var_activity. A declared variable that no clause uses
// costs its record, its value and activity, two empty watch vectors and its
// heap slots: 53 bytes.
struct SAT_var_record {
  uint8_t phase;      // polarity of the latest assignment; the next decision
  uint8_t seen;       // analysis mark; permanent for root-level assignments
  uint8_t decide : 1; // may be picked as a decision
  uint32_t level;     // level of the assignment; 0 while unassigned
  // The forcing clause: REASON_DECISION (CLAUSE_UNDEF) for a decision,
  // REASON_LAZY (CLAUSE_LAZY) for an explanation still to come, else the
  // clause's place, so that analysis reaches it without the id table.
  // SAT_var_reason gives the id.
  reason_code reason;
};

// state.cpp -------------------------------------------------------------------

// Prints "error : " and the message on standard error and exits with 1;
// with a host's error handler (SAT_error_handler_set) releases the problem
// and hands the handler the message instead.
[[noreturn]] void fatal_error(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Allocation with the C allocator; a failure is fatal and names the line of
// the call. mem_resize to 0 bytes releases the block and returns null.
void *mem_alloc(size_t bytes, int line, const char *file);
void *mem_alloc_zeroed(size_t count, size_t bytes, int line, const char *file);
void *mem_resize(void *block, size_t bytes, int line, const char *file);
#define SAT_MALLOC(bytes) mem_alloc((bytes), __LINE__, __FILE__)
#define SAT_CALLOC(count, bytes)                                               \
  mem_alloc_zeroed((count), (bytes), __LINE__, __FILE__)
#define SAT_REALLOC(block, bytes)                                              \
  mem_resize((block), (bytes), __LINE__, __FILE__)
// Resizes a large block that grows by doubling, old_bytes long (null and 0
// for a new one), and releases one; the same failure as mem_resize. The
// bytes past old_bytes read as zero; on Linux they are fresh pages, which
// take no memory until written.
void *mem_region_resize(void *block, size_t old_bytes, size_t bytes, int line,
                        const char *file);
void mem_region_free(void *block, size_t bytes);
// mem_region_resize to more bytes where the growth is only wished for: a
// refusal returns null and leaves the block as it was. Outside the
// allocation seam of the tests, which counts the allocations that must
// succeed.
void *mem_region_try_grow(void *block, size_t old_bytes, size_t bytes);

// The growth rule: capacity 0 becomes 2, then doubles until m fit.
uint32_t capacity_grown(uint32_t capacity, uint32_t m);
template <typename T>
inline void array_grow(T *&array, uint32_t &capacity, uint32_t m, int line,
                       const char *file) {
  if (capacity >= m)
    return;
  const uint32_t k = capacity_grown(capacity, m);
  array = static_cast<T *>(
      mem_resize(array, static_cast<size_t>(k) * sizeof(T), line, file));
  capacity = k;
}
#define ARRAY_GROW(array, capacity, m)                                         \
  array_grow((array), (capacity), (m), __LINE__, __FILE__)

// A hint to the cache; the compilers that cannot give it do without.
inline void cache_prefetch([[maybe_unused]] const void *address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#endif
}

// The same, for a line about to be written.
inline void cache_prefetch_write([[maybe_unused]] const void *address) {
#if defined(__GNUC__)
  __builtin_prefetch(address, 1);
#endif
}

// Accessors: one array access each, plus the assertion. The asserted texts
// are the contract's, hence the local names.
extern "C" inline uint8_t SAT_var_value(SAT_var var) {
  [[maybe_unused]] const uint32_t SAT_stack_var_n = solver.SAT_stack_var_n;
  assert(var <= SAT_stack_var_n);
  return solver.assign[var];
}
extern "C" inline uint32_t SAT_var_level(SAT_var var) {
  return solver.SAT_stack_var[var].level;
}
extern "C" inline SAT_clause_id SAT_var_reason(SAT_var var) {
  [[maybe_unused]] const uint8_t *const assign = solver.assign;
  assert(assign[var] != VAL_UNDEF);
  return reason_id(solver.SAT_stack_var[var].reason);
}
extern "C" inline uint8_t SAT_var_decide(SAT_var var) {
  [[maybe_unused]] const uint32_t SAT_stack_var_n = solver.SAT_stack_var_n;
  assert(var <= SAT_stack_var_n);
  return solver.SAT_stack_var[var].decide;
}
extern "C" inline uint8_t SAT_var_phase(SAT_var var) {
  [[maybe_unused]] const uint32_t SAT_stack_var_n = solver.SAT_stack_var_n;
  assert(var <= SAT_stack_var_n);
  return solver.SAT_stack_var[var].phase;
}
extern "C" inline uint8_t SAT_var_seen(SAT_var var) {
  [[maybe_unused]] const uint32_t SAT_stack_var_n = solver.SAT_stack_var_n;
  assert(var <= SAT_stack_var_n);
  return solver.SAT_stack_var[var].seen;
}
extern "C" inline void SAT_var_set_seen(SAT_var var) {
  [[maybe_unused]] const uint32_t SAT_stack_var_n = solver.SAT_stack_var_n;
  assert(var <= SAT_stack_var_n);
  solver.SAT_stack_var[var].seen = 1;
}
extern "C" inline void SAT_var_clear_seen(SAT_var var) {
  [[maybe_unused]] const uint32_t SAT_stack_var_n = solver.SAT_stack_var_n;
  assert(var <= SAT_stack_var_n);
  solver.SAT_stack_var[var].seen = 0;
}
extern "C" inline uint8_t SAT_lit_value(SAT_lit lit) {
  return static_cast<uint8_t>(SAT_var_value(lit >> 1) ^ (1u - (lit & 1u)));
}
extern "C" inline uint8_t SAT_lit_true(SAT_lit lit) {
  return SAT_var_value(lit >> 1) == (lit & 1u);
}
extern "C" inline uint8_t SAT_lit_value_undef(SAT_lit lit) {
  return SAT_var_value(lit >> 1) == VAL_UNDEF;
}
extern "C" inline uint32_t SAT_lit_level(SAT_lit lit) {
  return SAT_var_level(lit >> 1);
}
extern "C" inline SAT_clause_id SAT_lit_reason(SAT_lit lit) {
  return SAT_var_reason(lit >> 1);
}
extern "C" inline uint8_t SAT_lit_seen(SAT_lit lit) {
  return SAT_var_seen(lit >> 1);
}
extern "C" inline void SAT_lit_set_seen(SAT_lit lit) {
  SAT_var_set_seen(lit >> 1);
}
extern "C" inline void SAT_lit_clear_seen(SAT_lit lit) {
  SAT_var_clear_seen(lit >> 1);
}
extern "C" inline SAT_lit SAT_lit_neg(SAT_lit lit) { return lit ^ 1u; }
inline SAT_lit stack_lit_get(uint32_t position) {
  return solver.stack_lit[position];
}

// lifecycle.cpp: SAT_init, SAT_done, SAT_reset, SAT_var_new, SAT_var_new_id,
// SAT_var_block_decide, SAT_var_unblock_decide (declared in sat.h).

// heap.cpp
// ----------------------------------------------------------------------
int heap_var_in(SAT_var var);
void heap_var_insert_if_decidable(SAT_var var);
void heap_var_insert(SAT_var var);
// Inserts the new variables first to last, as heap_var_insert of each would.
void heap_vars_append(SAT_var first, SAT_var last);
inline int heap_var_empty() { return solver.heap_var_n == 0; }
inline SAT_var heap_var_get_max() { return solver.heap_var[0]; }
SAT_var heap_var_remove_max();
void heap_var_update(SAT_var var);
void heap_var_up(uint32_t i);
void heap_var_down(uint32_t i);
inline uint32_t heap_var_parent(uint32_t i) { return (i - 1) / 2; }
inline uint32_t heap_var_left(uint32_t i) { return 2 * i + 1; }
inline uint32_t heap_var_right(uint32_t i) { return 2 * i + 2; }
inline int heap_var_greater(SAT_var a, SAT_var b) {
  return solver.var_activity[a] > solver.var_activity[b];
}
void var_activity_bump(SAT_var var);
void var_activity_decay_step();
void heap_var_free();

// clause_store.cpp: declared in clause_store.h.

// clause_add.cpp and clause_store.cpp: frees a clause's literals, which are
// then no longer pending.
inline void clause_lits_release(SAT_lit *lits) {
  std::free(lits);
  solver.clause_lits_pending = nullptr;
}

// trail.cpp
// -----------------------------------------------------------------------
void lit_assign(SAT_lit lit, SAT_clause_id reason);
void var_unassign(SAT_var var);
void lit_decide(SAT_lit lit);
// Opens the next level without assigning anything.
void level_open();
void backtrack(uint32_t level);
SAT_clause_id propagate();

// clause_add.cpp --------------------------------------------------------------
SAT_clause_id clause_add(uint32_t n, SAT_lit *lits, uint8_t lemma);
void var_reason_set(SAT_var var, SAT_clause_id k);
int lit_cmp(const void *a, const void *b);
int lit_cmp_watch(const void *a, const void *b);

// analyze.cpp
// ---------------------------------------------------------------------
void analyze_conflict(SAT_clause_id clause);
// Copies misc_stack slots 0 to k - 1 into a fresh array and drops, in
// order, the literals that the others imply; returns the array, its kept
// count in *m.
SAT_lit *learnt_minimised(uint32_t k, uint32_t *m);
// The highest level among lits[1..m), 0 for a unit; its earliest literal
// moves to lits[1], the second watch.
uint32_t learnt_backjump_level(SAT_lit *lits, uint32_t m);
void learnt_assert(SAT_clause_id clause, uint32_t level);
int lit_essential(SAT_lit lit, uint32_t abstract_levels);
int lit_essential_step(SAT_lit lit, uint32_t abstract_levels);

// search.cpp
// ----------------------------------------------------------------------

// decide's answer when the assumption due is false: the solve is
// unsatisfiable under its assumptions.
constexpr int DECIDE_FAILED = 2;
// decide's answer when a stop request or the progress function stopped the
// solve before the decision.
constexpr int DECIDE_STOPPED = 3;

// The formula is refuted for good: the status becomes UNSAT and the proof
// gets its last step, the empty clause. Returns SAT_STATUS_UNSAT.
int status_refuted_set();
int search_propagate();
int decide();
SAT_lit decision_lit_pick();
uint32_t restart_level();
int32_t restart_interval(uint32_t i);
uint32_t luby(uint32_t i);

// reduce.cpp
// ----------------------------------------------------------------------
void simplify();
void reduce_learnts();
void watch_purge();
int clause_locked(SAT_clause_id k);

// learnt_sort.cpp -------------------------------------------------------------
// Orders n learnt ids exactly as Tovra_qsort with learnt_cmp would.
void learnts_sort(SAT_clause_id *ids, uint32_t n);

// model_reduce.cpp: SAT_model_reduce (declared in sat.h).
// Frees the occurrence lists and counters of a reduction, if any.
void model_reduce_scratch_free();

// assume.cpp: SAT_assume, SAT_failed and the failed set (declared in sat.h).
// -----------------------------------------------------------------------------
// A solve with assumptions starts from the root, with an empty failed set.
void assumptions_solve_begin();
// Takes the assumption of level SAT_level + 1: a level of its own, empty
// when it is already true; DECIDE_FAILED, with the failed set found, when
// it is false.
int assumption_decide();
// Every solve ends with its assumptions used up, whatever its answer.
inline void assumptions_solve_end() { solver.assumptions_n = 0; }

// control.cpp -----------------------------------------------------------------

// search_propagate's answer when a stop condition ended the solve; never a
// status.
constexpr int SEARCH_STOPPED = 3;
// SAT_solve's note that an assumption failed; never a status either.
constexpr int SEARCH_FAILED = 4;

// Whether anything asks to be looked at after this conflict: the one test
// the search pays per conflict when stop requests, limits and progress are
// unused. Relaxed: the flag carries no data, and the next conflict sees it.
inline bool control_check_needed() {
  return solver.control.bits.load(std::memory_order_relaxed) != 0;
}
bool control_stop_due(); // after a conflict: reports progress, tests limits
// Every poll_countdown decisions: whether a stop request or a polling
// progress function stops the solve there. Limits count conflicts and
// propagations at conflicts only, and are left to control_stop_due.
bool control_poll_stop();
void control_solve_begin();
void control_solve_end(int stopped);
// At a restart or reduction of a running solve: the progress function sees
// the event and may ask to stop.
void progress_report(int event);

// proof.cpp -------------------------------------------------------------------
// The sink's writers, called only when proof_fn is set.
void proof_add_write(uint32_t n, const SAT_lit *lits);
void proof_delete_write(uint32_t n, const SAT_lit *lits);
void proof_shorten_write(uint32_t n, const SAT_lit *lits);

// The hooks on the paths that derive and drop clauses. Each is the one
// null test of proof_fn, inline, so that without a sink the solver does no
// proof work at all.
inline void proof_add(uint32_t n, const SAT_lit *lits) {
  if (solver.proof_fn != nullptr)
    proof_add_write(n, lits);
}
inline void proof_delete(uint32_t n, const SAT_lit *lits) {
  if (solver.proof_fn != nullptr)
    proof_delete_write(n, lits);
}
inline void proof_delete_clause(SAT_clause_id k) {
  if (solver.proof_fn != nullptr)
    proof_delete_write(clause_get(k).n, clause_get(k).lit());
}
inline void proof_empty_clause() { proof_add(0, nullptr); }
// Before root simplification strips the root-false literals of lit: the
// shortened form as derived, then the original as deleted (nothing when no
// literal is root-false).
inline void proof_shorten(uint32_t n, const SAT_lit *lits) {
  if (solver.proof_fn != nullptr)
    proof_shorten_write(n, lits);
}

} // namespace tovra

using namespace tovra; // NOLINT: the solver's files and its tests

#endif

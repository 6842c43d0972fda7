// Tests of clause records, ids and their free list, watch registration and
// clause activities.
#include "fixture.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

class clause_store : public fresh_solver {
protected:
  void SetUp() override {
    fresh_solver::SetUp();
    SAT_var_new_id(8);
  }
  static SAT_clause_id make(const std::vector<int> &lits, uint8_t learnt,
                            uint8_t watched, uint8_t lemma = 0) {
    return clause_new(static_cast<uint32_t>(lits.size()),
                      lits.empty() ? nullptr : lits_buffer(lits), learnt,
                      watched, lemma);
  }
  static SAT_clause &record(SAT_clause_id k) { return clause_get(k); }
  static bool no_watches() {
    for (SAT_lit l = 2; l < 2 * solver.SAT_stack_var_n + 2; ++l)
      if (solver.watch[l].n != 0)
        return false;
    return true;
  }
  // The ids on the free list, from its head.
  static std::vector<SAT_clause_id> free_list() {
    std::vector<SAT_clause_id> ids;
    for (SAT_clause_id k = solver.stack_clause_free; k != 0;
         k = clause_free_link(k)) {
      ids.push_back(k);
      if (ids.size() > 100)
        break; // a cycle
    }
    return ids;
  }
};

// A clause table mostly made of untouched virtual memory, so that ids near
// the limits can be handed out without gigabytes of slots. It replaces
// the solver's table for its lifetime; ids are taken after start_after.
class sparse_clause_table {
public:
  sparse_clause_table(uint64_t records, uint32_t start_after)
      : bytes_(records * sizeof(uint32_t)),
        activity_bytes_(records * sizeof(double)), saved_(solver.stack_clause),
        saved_activity_(solver.clause_activity),
        saved_n_(solver.stack_clause_n), saved_size_(solver.stack_clause_size),
        saved_free_(solver.stack_clause_free) {
    void *const table =
        mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (table == MAP_FAILED)
      return;
    void *const activity =
        mmap(nullptr, activity_bytes_, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (activity == MAP_FAILED) {
      munmap(table, bytes_);
      return;
    }
    table_ = static_cast<uint32_t *>(table);
    activity_ = static_cast<double *>(activity);
    solver.stack_clause = table_;
    solver.clause_activity = activity_;
    solver.stack_clause_size = static_cast<uint32_t>(records);
    solver.stack_clause_n = start_after;
    solver.stack_clause_free = 0;
  }
  ~sparse_clause_table() {
    if (table_ == nullptr)
      return;
    // The clauses live in the arena, which SAT_done releases.
    munmap(table_, bytes_);
    munmap(activity_, activity_bytes_);
    solver.stack_clause = saved_;
    solver.clause_activity = saved_activity_;
    solver.stack_clause_n = saved_n_;
    solver.stack_clause_size = saved_size_;
    solver.stack_clause_free = saved_free_;
  }
  bool mapped() const { return table_ != nullptr; }

private:
  size_t bytes_, activity_bytes_;
  uint32_t *table_ = nullptr;
  double *activity_ = nullptr;
  uint32_t *saved_;
  double *saved_activity_;
  uint32_t saved_n_, saved_size_;
  SAT_clause_id saved_free_;
};

TEST_F(clause_store, short_or_unwatched_clause_is_registered_nowhere) {
  struct unwatched_case {
    const char *what;
    std::vector<int> lits;
    uint8_t watched;
  };
  const unwatched_case cases[] = {
      {"empty, not to be watched", {}, 0},
      {"empty, to be watched", {}, 1},
      {"unit", {3}, 1},
      {"three literals, not watched", {1, 2, 3}, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const SAT_clause_id k = make(c.lits, 0, c.watched);
    EXPECT_EQ(record(k).n, c.lits.size());
    EXPECT_EQ(record(k).watched, 0u);
    EXPECT_FALSE(clause_deleted(k));
    EXPECT_EQ(clause_lits(k), c.lits);
    EXPECT_TRUE(no_watches());
  }
}

TEST_F(clause_store, watched_clause_is_appended_under_its_first_two_lits) {
  const SAT_clause_id a = make({1, 2}, 0, 1);
  const SAT_clause_id b = make({1, 3}, 0, 1);
  const SAT_clause_id c = make({4, 1, 5}, 0, 1);
  EXPECT_EQ(watch_ids(1), (std::vector<SAT_clause_id>{a, b, c}));
  EXPECT_EQ(watch_ids(2), (std::vector<SAT_clause_id>{a}));
  EXPECT_EQ(watch_ids(3), (std::vector<SAT_clause_id>{b}));
  EXPECT_EQ(watch_ids(4), (std::vector<SAT_clause_id>{c}));
  EXPECT_TRUE(watch_ids(5).empty());
  EXPECT_TRUE(watch_ids(-1).empty());
  EXPECT_EQ(record(c).watched, 1u);
  EXPECT_EQ(record(c).blocker, 0u);
  EXPECT_EQ(solver.clause_activity[c], 0.0);
  EXPECT_EQ(clause_lits(c), (std::vector<int>{4, 1, 5}));
  check_watches();
}

// Clauses are copied into the arena, long ones too; compaction moves the
// survivors together, keeps their literals, and the watch vectors follow.
TEST_F(clause_store, clauses_survive_the_arena_and_its_compaction) {
  std::vector<int> long_lits;
  for (int i = 0; i < 1500; ++i)
    long_lits.push_back(i % 2 == 0 ? i % 8 + 1 : -(i % 8 + 1));
  const SAT_clause_id long_clause = clause_new(
      static_cast<uint32_t>(long_lits.size()), lits_buffer(long_lits), 0, 0, 0);

  std::vector<SAT_clause_id> dropped;
  for (int i = 0; i < 250; ++i)
    dropped.push_back(make({1, -2, 3, -4, 5}, 1, 1));
  const SAT_clause_id kept = make({-6, 7, -8}, 1, 1);
  const SAT_clause_id input = make({2, 4, 6}, 0, 1);
  record(kept).blocker = lit_of(7);
  const uint32_t before = solver.stack_clause[kept];
  for (SAT_clause_id k : dropped)
    clause_delete(k);
  watch_purge();
  clause_arena_compact_if_sparse();
  EXPECT_LT(solver.stack_clause[kept], before);
  EXPECT_EQ(clause_lits(kept), (std::vector<int>{-6, 7, -8}));
  EXPECT_EQ(clause_lits(input), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(clause_lits(long_clause), long_lits);
  EXPECT_EQ(record(kept).id, kept);
  EXPECT_EQ(record(kept).learnt, 1u);
  EXPECT_EQ(record(kept).blocker, lit_of(7));
  EXPECT_EQ(watch_ids(-6), (std::vector<SAT_clause_id>{kept}));
  EXPECT_EQ(watch_ids(2), (std::vector<SAT_clause_id>{input}));
  EXPECT_EQ(solver.clause_arena_dead, 0u);
  EXPECT_EQ(solver.clause_arena_n,
            3 * CLAUSE_HEADER_WORDS + long_lits.size() + 6);
  check_watches();
}

// Compaction places the clauses in the order the watch vectors name them,
// the unwatched ones last, so that a walk meets its clauses side by side.
TEST_F(clause_store, compaction_follows_the_watch_vectors) {
  const SAT_clause_id a = make({3, 4}, 0, 1);
  const SAT_clause_id unwatched = make({5, 6, 7}, 0, 0);
  const SAT_clause_id b = make({1, 5}, 1, 1);
  const SAT_clause_id c = make({1, 2, 6}, 1, 1);
  clause_arena_compact();
  EXPECT_EQ(solver.stack_clause[b], 0u);
  EXPECT_EQ(solver.stack_clause[c], CLAUSE_HEADER_WORDS + 2);
  EXPECT_EQ(solver.stack_clause[a], 2 * CLAUSE_HEADER_WORDS + 5);
  EXPECT_EQ(solver.stack_clause[unwatched], 3 * CLAUSE_HEADER_WORDS + 7);
  EXPECT_EQ(clause_lits(unwatched), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(watch_ids(1), (std::vector<SAT_clause_id>{b, c}));
  EXPECT_EQ(watch_ids(3), (std::vector<SAT_clause_id>{a}));
  check_watches();
}

TEST_F(clause_store, deleted_ids_are_reused_last_deleted_first) {
  for (SAT_clause_id k = 1; k <= 10; ++k)
    ASSERT_EQ(make({1, 2}, 0, 0), k);
  clause_delete(5);
  clause_delete(9);
  EXPECT_EQ(make({3, 4}, 0, 0), 9u);
  EXPECT_EQ(solver.stack_clause_n, 10u);
  EXPECT_EQ(make({3, 4}, 0, 0), 5u);
  EXPECT_EQ(solver.stack_clause_n, 10u);
  EXPECT_EQ(make({3, 4}, 0, 0), 11u);
  EXPECT_EQ(solver.stack_clause_n, 11u);
}

TEST_F(clause_store, delete_frees_the_literals_and_links_the_record_once) {
  const SAT_clause_id k = make({1, 2, 3}, 1, 1, 1);
  make({4, 5}, 1, 0);
  const SAT_clause_id other = make({6, 7}, 0, 0);
  solver.clause_activity[k] = 2.5;
  record(k).blocker = lit_of(2);

  const clause_ref ref = clause_ref_of(k);
  clause_delete(k);
  EXPECT_TRUE(clause_deleted(k));
  EXPECT_EQ(clause_free_link(k), 0u); // the list was empty
  // The header stays in its hole, unwatched, for watch_purge to see.
  EXPECT_EQ(clause_at(ref).watched, 0u);
  EXPECT_EQ(clause_at(ref).learnt, 0u);
  EXPECT_EQ(solver.clause_arena_dead, CLAUSE_HEADER_WORDS + 3);
  EXPECT_EQ(solver.clause_activity[k], 2.5);
  // Purging the watch vectors and learnts is left to the caller.
  EXPECT_EQ(watch_ids(1), (std::vector<SAT_clause_id>{k}));
  EXPECT_EQ(solver.learnts_n, 2u);

  clause_delete(other);
  EXPECT_EQ(clause_free_link(other), k);
  clause_delete(k);
  EXPECT_EQ(free_list(), (std::vector<SAT_clause_id>{other, k}));
}

TEST_F(clause_store, reused_record_starts_clean) {
  struct reuse_case {
    const char *what;
    uint8_t old_learnt, old_lemma, learnt, lemma, watched;
  };
  const reuse_case cases[] = {{"flags dropped", 1, 1, 0, 0, 1},
                              {"flags taken up", 0, 0, 1, 1, 1},
                              {"unwatched again", 1, 0, 1, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const SAT_clause_id old = make({1, 2, 3}, c.old_learnt, 0, c.old_lemma);
    solver.clause_activity[old] = 7.0;
    record(old).blocker = lit_of(3);
    clause_delete(old);
    const uint32_t learnts_before = solver.learnts_n;

    const SAT_clause_id k = make({-4, 5}, c.learnt, c.watched, c.lemma);
    ASSERT_EQ(k, old);
    EXPECT_EQ(record(k).n, 2u);
    EXPECT_EQ(clause_lits(k), (std::vector<int>{-4, 5}));
    EXPECT_EQ(solver.clause_activity[k], 0.0);
    EXPECT_EQ(record(k).blocker, 0u);
    EXPECT_EQ(record(k).id, k);
    EXPECT_EQ(record(k).learnt, c.learnt);
    EXPECT_EQ(record(k).lemma, c.lemma);
    EXPECT_EQ(record(k).watched, c.watched);
    EXPECT_EQ(solver.learnts_n, learnts_before + c.learnt);
    if (c.learnt) {
      EXPECT_EQ(solver.learnts[solver.learnts_n - 1], k);
    }
    for (int l : {-4, 5}) {
      const std::vector<SAT_clause_id> ids = watch_ids(l);
      EXPECT_EQ(std::count(ids.begin(), ids.end(), k), c.watched) << l;
    }
    check_watches();
  }
}

TEST_F(clause_store, watch_push_on_a_full_vector_doubles_it) {
  const SAT_lit l = lit_of(1);
  // No buffer until the first id.
  ASSERT_FALSE(watch_has_buffer(solver.watch[l]));
  watch_push(l, clause_ref{11});
  watch_push(l, clause_ref{12});
  ASSERT_EQ(watch_size(solver.watch[l]), 2u);
  watch_push(l, clause_ref{13});
  EXPECT_EQ(watch_size(solver.watch[l]), 4u);
  EXPECT_EQ(watch_refs(1), (std::vector<uint32_t>{11, 12, 13}));
}

// Two vectors grow in turns, through pooled buffers that the other has just
// given back and on past the pool into allocated and reallocated ones: a
// buffer handed out while still in use, or a capacity word written over
// entries, shows as a lost or foreign entry.
TEST_F(clause_store, watch_vectors_keep_their_entries_through_every_growth) {
  std::vector<uint32_t> expected[2];
  for (uint32_t ref = 1; ref <= 5 * WATCH_POOL_SIZE_MAX; ++ref) {
    const int dimacs = 1 + static_cast<int>(ref % 2);
    watch_push(lit_of(dimacs), clause_ref{ref});
    expected[ref % 2].push_back(ref);
  }
  for (int dimacs : {1, 2}) {
    SCOPED_TRACE(dimacs);
    EXPECT_EQ(watch_refs(dimacs), expected[dimacs - 1]);
    EXPECT_EQ(watch_size(solver.watch[lit_of(dimacs)]),
              4 * WATCH_POOL_SIZE_MAX);
  }
}

TEST_F(clause_store, bump_past_the_limit_rescales_learnts_and_increment) {
  struct bump_case {
    const char *what;
    bool bump_input;
    double start, inc;
    bool rescales;
  };
  const bump_case cases[] = {
      {"learnt, exactly at the limit", false, 0.0, 1e20, false},
      {"learnt, past the limit", false, 1e20, 1e19, true},
      {"input, past the limit", true, 1e20, 1e19, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_to_load_state();
    SAT_init();
    SAT_var_new_id(6);
    const SAT_clause_id learnt = make({1, 2}, 1, 1);
    const SAT_clause_id other_learnt = make({3, 4}, 1, 1);
    const SAT_clause_id input = make({5, 6}, 0, 1);
    const SAT_clause_id bumped = c.bump_input ? input : learnt;
    const SAT_clause_id resting = c.bump_input ? learnt : input;
    solver.clause_activity[other_learnt] = 4.0;
    solver.clause_activity[resting] = 2.0;
    solver.clause_activity[bumped] = c.start;
    solver.clause_activity_inc = c.inc;

    clause_activity_bump(bumped);
    const double factor = c.rescales ? 1e-20 : 1.0;
    EXPECT_EQ(solver.clause_activity[bumped], (c.start + c.inc) * factor);
    EXPECT_EQ(solver.clause_activity[other_learnt], 4.0 * factor);
    EXPECT_EQ(solver.clause_activity[resting],
              c.bump_input ? 2.0 * factor : 2.0);
    EXPECT_EQ(solver.clause_activity_inc, c.inc * factor);
    if (!c.rescales)
      continue;

    // Rescaled below the limit, the clause does not rescale at its next
    // bump, whether it is learnt or not.
    const double bumped_before = solver.clause_activity[bumped];
    const double inc = solver.clause_activity_inc;
    clause_activity_bump(bumped);
    EXPECT_EQ(solver.clause_activity[bumped], bumped_before + inc);
    EXPECT_EQ(solver.clause_activity[other_learnt], 4.0 * factor);
    EXPECT_EQ(solver.clause_activity_inc, inc);
  }
}

TEST_F(clause_store, decay_step_divides_the_increment) {
  solver.clause_activity_inc = 3.0;
  solver.clause_activity_decay = 0.5;
  clause_activity_decay_step();
  EXPECT_EQ(solver.clause_activity_inc, 6.0);
}

TEST_F(clause_store, fresh_id_at_the_limit_is_refused) {
  EXPECT_EXIT(
      {
        solver.stack_clause_n = 0x3FFFFFFF;
        clause_new(0, nullptr, 0, 0, 0);
      },
      ::testing::ExitedWithCode(1), "^error : too many clauses\n$");
}

TEST_F(clause_store, largest_fresh_id_is_handed_out_and_the_next_refused) {
  sparse_clause_table table(0x40000000, 0x3FFFFFFE);
  if (!table.mapped())
    GTEST_SKIP() << "cannot map a sparse table of 2^30 clause records";
  // Literal arrays held only by the mapped table would look leaked to the
  // leak checker when the death test's child exits.
  EXPECT_EQ(clause_new(0, nullptr, 0, 0, 0), 0x3FFFFFFFu);
  EXPECT_EXIT(clause_new(0, nullptr, 0, 0, 0), ::testing::ExitedWithCode(1),
              "^error : too many clauses\n$");
}

// A count is checked when the id is taken, before any literal is copied,
// so the refusals need no buffer of the size they refuse; the counts that
// are accepted are taken as ids without storing that many literals.
TEST_F(clause_store, fresh_id_takes_fewer_than_two_to_the_27_literals) {
  SAT_lit *const one = lits_buffer({1});
  EXPECT_EXIT(clause_new(0x8000000, one, 0, 1, 0), ::testing::ExitedWithCode(1),
              "^error : too many literals in clause\n$");
  EXPECT_EQ(clause_id_take(0x7FFFFFF), solver.stack_clause_n);
  solver.stack_clause[solver.stack_clause_n] = CLAUSE_SLOT_FREE;
  std::free(one);
}

TEST_F(clause_store, reused_id_takes_any_count_that_fits_the_field) {
  for (uint32_t n : {0x8000000u, 0xFFFFFFFu}) {
    SCOPED_TRACE(n);
    clause_delete(make({1, 2}, 0, 0));
    const SAT_clause_id free_head = solver.stack_clause_free;
    EXPECT_EQ(clause_id_take(n), free_head);
    EXPECT_EQ(solver.stack_clause_free, 0u);
  }
  static_assert(CLAUSE_FIELD_LIMIT - 1 == 0xFFFFFFFu,
                "the count field holds every count a reused id takes");
  clause_delete(make({1, 2}, 0, 0));
  SAT_lit *const one = lits_buffer({1});
  // The count is refused before any literal is read; read through a
  // volatile, the buffer's size stays hidden from the optimiser, which
  // would otherwise warn of the copy that never happens.
  SAT_lit *volatile one_hidden = one;
  EXPECT_EXIT(clause_new(0x10000000, one_hidden, 0, 0, 0),
              ::testing::ExitedWithCode(1),
              "^error : too many literals in clause\n$");
  std::free(one);
}

TEST_F(clause_store, deleted_id_beyond_the_link_field_is_retired_unlinked) {
  const uint32_t field_limit = 1u << 28;
  sparse_clause_table table(field_limit + 2, field_limit - 2);
  if (!table.mapped())
    GTEST_SKIP() << "cannot map a sparse table of 2^28 clause records";
  const SAT_clause_id last_linkable = make({1, 2}, 1, 0);
  const SAT_clause_id high = make({3, 4}, 1, 0);
  ASSERT_EQ(high, field_limit);
  clause_delete(last_linkable);
  clause_delete(high);
  EXPECT_TRUE(clause_deleted(high));
  EXPECT_EQ(clause_free_link(high), 0u);
  EXPECT_EQ(free_list(), (std::vector<SAT_clause_id>{last_linkable}));
  clause_delete(high);
  EXPECT_EQ(free_list(), (std::vector<SAT_clause_id>{last_linkable}));

  EXPECT_EQ(make({5, 6}, 0, 0), last_linkable);
  EXPECT_EQ(make({5, 6}, 0, 0), field_limit + 1);
}

} // namespace

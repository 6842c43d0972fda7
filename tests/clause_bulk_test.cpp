// Clauses added in bulk: SAT_clauses_new must leave exactly the state that
// one SAT_clause_new per clause leaves, from states at the root and above
// it. Each case builds its starting state twice from the same seed, adds
// the same random clauses (duplicates, tautologies, units, empty clauses,
// literals fixed at the root) once each way, and compares everything a
// later search could read.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "oracle.h"
#include "structure_check.h"

namespace {

class clause_bulk : public loaded_module {};

// Every proof step, in order: "+" or "-" and the literals.
std::vector<std::string> proof_steps;

void proof_record(void *, int deleted, uint32_t n, const SAT_lit *lits) {
  std::string step = deleted ? "-" : "+";
  for (uint32_t i = 0; i < n; ++i)
    step += " " + std::to_string(dimacs_of(lits[i]));
  proof_steps.push_back(step);
}

// What the search can read of the problem, as one comparable record.
struct solver_snapshot {
  std::vector<SAT_clause_id> returned;
  int32_t status;
  uint32_t level;
  std::vector<int> trail;
  std::vector<uint32_t> trail_levels;
  std::vector<SAT_clause_id> reasons;
  uint32_t queue_head;
  std::vector<std::vector<int>> clauses; // per id; deleted ids empty
  std::vector<uint32_t> clause_flags;    // per id: deleted, watched, learnt
  std::vector<uint32_t> clause_places;   // per id: arena offset; blocker
  std::vector<double> clause_activities; // per id
  uint64_t arena_n, arena_size, arena_dead;
  std::vector<SAT_clause_id> learnts;
  std::vector<std::vector<SAT_clause_id>> watches; // per literal, in order
  std::vector<uint32_t> watch_sizes;               // per literal
  std::vector<std::string> proof;
  uint32_t simplify_trail_n;
};

void expect_same(const solver_snapshot &a, const solver_snapshot &b) {
  EXPECT_EQ(a.returned, b.returned);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.trail, b.trail);
  EXPECT_EQ(a.trail_levels, b.trail_levels);
  EXPECT_EQ(a.reasons, b.reasons);
  EXPECT_EQ(a.queue_head, b.queue_head);
  EXPECT_EQ(a.clauses, b.clauses);
  EXPECT_EQ(a.clause_flags, b.clause_flags);
  EXPECT_EQ(a.clause_places, b.clause_places);
  EXPECT_EQ(a.clause_activities, b.clause_activities);
  EXPECT_EQ(a.arena_n, b.arena_n);
  EXPECT_EQ(a.arena_size, b.arena_size);
  EXPECT_EQ(a.arena_dead, b.arena_dead);
  EXPECT_EQ(a.learnts, b.learnts);
  EXPECT_EQ(a.watches, b.watches);
  EXPECT_EQ(a.watch_sizes, b.watch_sizes);
  EXPECT_EQ(a.proof, b.proof);
  EXPECT_EQ(a.simplify_trail_n, b.simplify_trail_n);
}

solver_snapshot snapshot_take(const std::vector<SAT_clause_id> &returned) {
  solver_snapshot s;
  s.returned = returned;
  s.status = SAT_status_get();
  s.level = SAT_level_get();
  for (uint32_t i = 0; i < SAT_trail_n_get(); ++i) {
    const SAT_lit lit = stack_lit_get(i);
    s.trail.push_back(dimacs_of(lit));
    s.trail_levels.push_back(SAT_lit_level(lit));
    s.reasons.push_back(SAT_lit_reason(lit));
  }
  s.queue_head = solver.stack_lit_to_propagate;
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k)) {
      s.clauses.emplace_back();
      s.clause_flags.push_back(1);
      continue;
    }
    s.clauses.push_back(clause_lits(k));
    const SAT_clause &clause = clause_get(k);
    s.clause_flags.push_back(2 * clause.watched + 4 * clause.learnt +
                             8 * clause.lemma);
    s.clause_places.push_back(solver.stack_clause[k]);
    s.clause_places.push_back(clause.blocker);
    s.clause_activities.push_back(solver.clause_activity[k]);
  }
  s.arena_n = solver.clause_arena_n;
  s.arena_size = solver.clause_arena_size;
  s.arena_dead = solver.clause_arena_dead;
  s.learnts.assign(solver.learnts, solver.learnts + solver.learnts_n);
  for (SAT_lit l = 2; l < 2 * SAT_var_n_get() + 2; ++l) {
    const SAT_watch &vector = solver.watch[l];
    std::vector<SAT_clause_id> ids;
    for (uint32_t i = 0; i < vector.n; ++i)
      ids.push_back(clause_at(vector.Pclause[i]).id);
    s.watches.push_back(ids);
    s.watch_sizes.push_back(watch_size(vector));
  }
  s.proof = proof_steps;
  s.simplify_trail_n = solver.simplify_trail_n;
  return s;
}

// Where the clauses arrive.
enum class start { fresh, root_facts, solved_above_root, refuted };

constexpr int VAR_N = 12;

// The same state for the same seed: a formula, root facts propagated
// (some clauses deleted by simplification, so that ids are reused), or a
// model found and left standing several levels deep, with learnt clauses.
void start_build(start from, uint64_t seed) {
  reset_to_load_state();
  proof_steps.clear();
  SAT_proof_set(proof_record, nullptr);
  SAT_init();
  SAT_var_new_id(VAR_N);
  random_stream rng(seed);
  if (from == start::fresh)
    return;
  if (from == start::refuted) {
    add_clause({});
    return;
  }
  if (from == start::root_facts) {
    add_clauses(random_cnf(rng, VAR_N, 20, 4, 2));
    add_clause({rng.below(2) ? 1 : -1});
    add_clause({rng.below(2) ? 2 : -2});
    SAT_restart();
    return;
  }
  for (;;) {
    add_clauses(random_cnf(rng, VAR_N, 40, 3, 3));
    if (SAT_solve() == SAT_STATUS_SAT && SAT_level_get() >= 2)
      return;
    reset_to_load_state();
    proof_steps.clear();
    SAT_proof_set(proof_record, nullptr);
    SAT_init();
    SAT_var_new_id(VAR_N);
  }
}

// Clauses of 0 to 7 literals over few variables, so that duplicates,
// tautologies, units and clauses falsified by earlier ones abound; now and
// then one of 80 literals, longer than the stack's room in the bulk path,
// and one of 30 already in the order of the literals' encodings, as the
// command line hands over its long clauses.
clause_list bulk_clauses(random_stream &rng) {
  clause_list cnf;
  const int n = rng.between(1, 60);
  for (int i = 0; i < n; ++i) {
    const int kind = rng.below(40);
    const int length = kind == 0   ? 0
                       : kind == 1 ? 80
                       : kind == 2 ? 30
                       : kind < 8  ? 1
                                   : rng.between(2, 7);
    cnf.push_back(random_clause(rng, VAR_N, length));
    if (kind == 2)
      std::sort(cnf.back().begin(), cnf.back().end(),
                [](int a, int b) { return lit_of(a) < lit_of(b); });
  }
  return cnf;
}

std::vector<SAT_clause_id> clauses_add_one_by_one(const clause_list &cnf) {
  std::vector<SAT_clause_id> ids;
  for (const auto &clause : cnf)
    ids.push_back(SAT_clause_new(static_cast<uint32_t>(clause.size()),
                                 lits_buffer(clause)));
  return ids;
}

// The clauses in calls of SAT_clauses_new that end after the clauses
// numbered in ends (and after the last one), as a host's batches do.
std::vector<SAT_clause_id> clauses_add_in_bulk(const clause_list &cnf,
                                               std::vector<size_t> ends = {}) {
  std::vector<uint32_t> lit_n;
  std::vector<SAT_lit> lits;
  for (const auto &clause : cnf) {
    lit_n.push_back(static_cast<uint32_t>(clause.size()));
    for (int x : clause)
      lits.push_back(lit_of(x));
  }
  const std::vector<SAT_lit> given = lits;
  std::vector<SAT_clause_id> ids(cnf.size(), 0xDEADBEEFu);
  ends.push_back(cnf.size());
  size_t first = 0;
  size_t lit_first = 0;
  for (const size_t end : ends) {
    const size_t n = std::min(end, cnf.size()) - std::min(first, end);
    SAT_clauses_new(static_cast<uint32_t>(n), lit_n.data() + first,
                    lits.data() + lit_first, ids.data() + first);
    for (size_t i = first; i < first + n; ++i)
      lit_first += lit_n[i];
    first += n;
  }
  EXPECT_EQ(lits, given) << "the caller's literals are only read";
  return ids;
}

// Ways to attach the watches that the calls left pending. counted_in_parts
// counts on threads however few the clauses are.
enum class attach { finish, pushes, counted, counted_in_parts };

void watches_attach(attach way) {
  if (way == attach::finish) {
    SAT_clauses_finish();
    return;
  }
  const uint64_t from = solver.clause_attach_from;
  if (from == CLAUSE_ATTACH_NONE)
    return;
  if (way == attach::counted_in_parts)
    solver.attach_parts_min = 0;
  if (way == attach::pushes)
    clause_watches_attach(from);
  else
    clause_watches_attach_counted(from);
  solver.clause_attach_from = CLAUSE_ATTACH_NONE;
}

TEST_F(clause_bulk, leaves_exactly_the_state_of_one_call_per_clause) {
  struct start_case {
    const char *what;
    start from;
  };
  const start_case cases[] = {
      {"a fresh problem", start::fresh},
      {"root facts, ids reused", start::root_facts},
      {"a model several levels deep", start::solved_above_root},
      {"a refuted problem", start::refuted},
  };
  // in_parts: every call, however short, is stored in parts on threads
  // where its clauses allow.
  struct attach_case {
    const char *what;
    attach way;
    bool in_parts;
  };
  const attach_case ways[] = {
      {"SAT_clauses_finish", attach::finish, false},
      {"pushes", attach::pushes, false},
      {"counted", attach::counted, false},
      {"counted in parts", attach::counted_in_parts, false},
      {"in parts, SAT_clauses_finish", attach::finish, true}};
  for (const auto &c : cases) {
    for (uint64_t seed = 1; seed <= 150; ++seed) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      random_stream rng(seed * 7919);
      const clause_list cnf = bulk_clauses(rng);
      // Up to three batches, some of them empty.
      std::vector<size_t> ends;
      for (int b = rng.below(4); b > 0; --b)
        ends.push_back(static_cast<size_t>(rng.below(cnf.size() + 1)));
      std::sort(ends.begin(), ends.end());
      start_build(c.from, seed);
      const uint32_t level_before = SAT_level_get();
      const solver_snapshot one_by_one =
          snapshot_take(clauses_add_one_by_one(cnf));
      for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        start_build(c.from, seed);
        ASSERT_EQ(SAT_level_get(), level_before);
        if (w.in_parts)
          solver.bulk_parts_min = 0;
        const std::vector<SAT_clause_id> ids = clauses_add_in_bulk(cnf, ends);
        ASSERT_EQ(structure_fault(), "");
        watches_attach(w.way);
        EXPECT_EQ(solver.clause_attach_from, CLAUSE_ATTACH_NONE);
        expect_same(snapshot_take(ids), one_by_one);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(structure_fault(), "");
      }
      // And the problem goes on to the same answer, the solve attaching
      // what the calls left.
      start_build(c.from, seed);
      clauses_add_in_bulk(cnf, ends);
      if (SAT_status_get() != SAT_STATUS_UNSAT)
        SAT_solve();
      else
        SAT_clauses_finish();
      const solver_snapshot solved = snapshot_take({});
      start_build(c.from, seed);
      clauses_add_one_by_one(cnf);
      if (SAT_status_get() != SAT_STATUS_UNSAT)
        SAT_solve();
      expect_same(solved, snapshot_take({}));
      ASSERT_FALSE(HasFailure());
    }
  }
  SAT_proof_set(nullptr, nullptr);
}

// Room reserved ahead of a load large enough for its pages to be mapped in
// on several threads leaves what the clauses leave without it; only the
// arena and the clause table may end larger, grown for literals and
// clauses that duplicates, tautologies and root facts then took out.
TEST_F(clause_bulk, room_reserved_ahead_leaves_the_same_state) {
  constexpr int var_n = 3000;
  random_stream rng(61);
  clause_list cnf;
  uint64_t lit_n = 0;
  for (int i = 0; i < 60000; ++i) {
    cnf.push_back(random_clause(rng, var_n, rng.between(1, 7)));
    lit_n += cnf.back().size();
  }
  const auto start = [] {
    reset_to_load_state();
    proof_steps.clear();
    SAT_proof_set(proof_record, nullptr);
    SAT_init();
    SAT_var_new_id(var_n);
  };
  start();
  solver_snapshot one_by_one = snapshot_take(clauses_add_one_by_one(cnf));
  start();
  SAT_clauses_reserve(cnf.size(), lit_n);
  ASSERT_GE(solver.clause_arena_size, cnf.size() * CLAUSE_HEADER_WORDS + lit_n);
  ASSERT_GT(solver.stack_clause_size, cnf.size());
  std::vector<size_t> ends;
  for (size_t end = 4096; end < cnf.size(); end += 4096)
    ends.push_back(end);
  const std::vector<SAT_clause_id> ids = clauses_add_in_bulk(cnf, ends);
  SAT_clauses_finish();
  solver_snapshot reserved = snapshot_take(ids);
  EXPECT_GE(reserved.arena_size, one_by_one.arena_size);
  reserved.arena_size = one_by_one.arena_size;
  expect_same(reserved, one_by_one);
  EXPECT_EQ(structure_fault(), "");
  SAT_proof_set(nullptr, nullptr);
}

// A literal watched by more clauses than the parts' two-byte counts hold
// is attached as by one thread, whether one part's count passes the limit
// or only their sum does.
TEST_F(clause_bulk, a_literal_watched_beyond_the_part_counts_attaches_alike) {
  constexpr int var_n = 3000;
  struct crowd_case {
    const char *what;
    int with_first; // clauses {1, a, b}, first in the call
    int others;     // clauses over the other variables, after them
  };
  const crowd_case cases[] = {
      {"one part's count passes 2^16", 70000, 210000},
      {"only the parts' sum passes 2^16", 70000, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    random_stream rng(67);
    const auto other_lit = [&rng] {
      const int var = rng.between(2, var_n);
      return rng.below(2) == 0 ? var : -var;
    };
    clause_list cnf;
    for (int i = 0; i < c.with_first; ++i)
      cnf.push_back({1, other_lit(), other_lit()});
    for (int i = 0; i < c.others; ++i)
      cnf.push_back({other_lit(), other_lit(), other_lit()});
    const auto start = [] {
      reset_to_load_state();
      SAT_init();
      SAT_var_new_id(var_n);
    };
    start();
    const solver_snapshot one_by_one =
        snapshot_take(clauses_add_one_by_one(cnf));
    start();
    solver.attach_parts_min = 0;
    const std::vector<SAT_clause_id> ids = clauses_add_in_bulk(cnf);
    SAT_clauses_finish();
    const uint32_t watching_1 = solver.watch[lit_of(1)].n;
    EXPECT_GT(watching_1, 65535u);
    expect_same(snapshot_take(ids), one_by_one);
    EXPECT_EQ(structure_fault(), "");
  }
}

// Every operation that reads the watch vectors, or stores a clause of its
// own, first attaches what SAT_clauses_new left: without that its result
// differs from the one after one SAT_clause_new per clause.
TEST_F(clause_bulk, operations_after_pending_clauses_see_them_attached) {
  struct operation_case {
    const char *what;
    void (*run)();
  };
  static const std::vector<int> more = {1, -5, 9};
  const operation_case operations[] = {
      {"SAT_solve", [] { SAT_solve(); }},
      {"SAT_solve stopped by SAT_interrupt",
       [] {
         SAT_interrupt();
         SAT_solve();
         SAT_interrupt_clear();
       }},
      {"SAT_restart", [] { SAT_restart(); }},
      {"SAT_clause_new", [] { add_clause(more); }},
      {"SAT_clause_new_lemma",
       [] {
         SAT_clause_new_lemma(static_cast<uint32_t>(more.size()),
                              lits_buffer(more));
       }},
  };
  for (const auto &op : operations) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(std::string(op.what) + ", seed " + std::to_string(seed));
      random_stream rng(seed * 104729);
      const clause_list cnf = random_cnf(rng, VAR_N, 30, 3, 3);
      start_build(start::root_facts, seed);
      clauses_add_one_by_one(cnf);
      op.run();
      const solver_snapshot one_by_one = snapshot_take({});
      start_build(start::root_facts, seed);
      clauses_add_in_bulk(cnf, {cnf.size() / 2});
      ASSERT_NE(solver.clause_attach_from, CLAUSE_ATTACH_NONE);
      op.run();
      expect_same(snapshot_take({}), one_by_one);
      ASSERT_FALSE(HasFailure());
    }
  }
  SAT_proof_set(nullptr, nullptr);
}

// Pending watches are bounded: the call that leaves clauses of
// CLAUSE_ATTACH_PENDING_MAX words waiting attaches them itself.
TEST_F(clause_bulk, a_call_past_the_pending_bound_attaches_the_watches) {
  constexpr uint32_t width = 4096;
  const uint32_t clause_n = static_cast<uint32_t>(
      CLAUSE_ATTACH_PENDING_MAX / (width + CLAUSE_HEADER_WORDS) + 1);
  SAT_init();
  SAT_var_new_id(width);
  const uint32_t half = clause_n - clause_n / 2;
  std::vector<uint32_t> lit_n(half, width);
  std::vector<SAT_lit> lits;
  for (uint32_t i = 0; i < half; ++i)
    for (SAT_var v = 1; v <= width; ++v)
      lits.push_back(2 * v + ((v * 7 + i) % 3 == 0 ? 1 : 0));
  SAT_clauses_new(clause_n / 2, lit_n.data(), lits.data(), nullptr);
  EXPECT_NE(solver.clause_attach_from, CLAUSE_ATTACH_NONE);
  SAT_clauses_new(half, lit_n.data(), lits.data(), nullptr);
  EXPECT_EQ(solver.clause_attach_from, CLAUSE_ATTACH_NONE);
  EXPECT_EQ(structure_fault(), "");
}

TEST_F(clause_bulk, no_clauses_change_nothing) {
  start_build(start::root_facts, 3);
  const solver_snapshot before = snapshot_take({});
  SAT_clauses_new(0, nullptr, nullptr, nullptr);
  expect_same(snapshot_take({}), before);
  SAT_proof_set(nullptr, nullptr);
}

TEST_F(clause_bulk, literal_of_a_missing_variable_fails_the_assertion) {
  const uint32_t lit_n[] = {2};
  const SAT_lit lits[] = {lit_of(1), lit_of(VAR_N + 1)};
  EXPECT_DEATH(
      {
        SAT_init();
        SAT_var_new_id(VAR_N);
        SAT_clauses_new(1, lit_n, lits, nullptr);
      },
      "var <= SAT_stack_var_n");
}

} // namespace

TEST_F(clause_bulk,
       clauses_of_fewer_than_two_literals_read_no_watch_past_them) {
  // What follows a unit in the arena is the next clause's header or, after
  // the last one, room no clause holds yet, which the allocator may have
  // left full of anything: a broken attachment takes such a word for a
  // second literal and reads its watch vector, far outside the array.
  SAT_init();
  SAT_var_new_id(VAR_N);
  const uint32_t first_n[] = {2};
  const SAT_lit first[] = {lit_of(1), lit_of(2)};
  SAT_clauses_new(1, first_n, first, nullptr);
  ASSERT_GT(solver.clause_arena_size, solver.clause_arena_n + 64);
  for (uint64_t i = solver.clause_arena_n; i < solver.clause_arena_size; ++i)
    solver.clause_arena[i] = 0xFFFFFFF0u;
  const uint32_t unit_n[] = {1, 1, 1, 0};
  const SAT_lit units[] = {lit_of(3), lit_of(-4), lit_of(5)};
  SAT_clauses_new(4, unit_n, units, nullptr);
  EXPECT_EQ(SAT_status_get(), SAT_STATUS_UNSAT);
  EXPECT_EQ(SAT_root_trail_n_get(), 3u);
  EXPECT_EQ(structure_fault(), "");
}
